#include "environment_plan.h"

#include <windows.h>

namespace simcam {

EnvironmentPlan ReadEnvironmentPlan() {
    static const wchar_t kVariable[] = L"DIGITACAM_SIM_FAIL";
    EnvironmentPlan plan;
    const DWORD needed = GetEnvironmentVariableW(kVariable, nullptr, 0);
    if (needed == 0) return plan;
    std::wstring value(needed, L'\0');
    const DWORD length = GetEnvironmentVariableW(kVariable, &value[0], needed);
    value.resize(length < needed ? length : 0);
    std::wstring error;
    if (!ParseFailurePlan(value, &plan.failures, &error)) {
        plan.failures.clear();
        plan.error = std::wstring(kVariable) + L"=\"" + value + L"\" is not valid: " + error;
    }
    return plan;
}

}  // namespace simcam

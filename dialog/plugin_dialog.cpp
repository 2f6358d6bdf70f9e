// DCP_ShowPlugInDialog and the dialog's procedure.
#include <windows.h>

#include "dcp_plugin.h"
#include "dialog/companion_launch.h"
#include "dialog/dialog_context.h"
#include "dialog/window_placement.h"
#include "frame/module_state.h"
#include "resource_ids.h"

namespace tessaly {
namespace {

// Only "OK" ends the dialog: Escape, the close button and the system menu's
// Close all arrive as IDCANCEL and are ignored, as is every other command.
INT_PTR CALLBACK PlugInDialogProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM /*lParam*/) {
    if (message == WM_INITDIALOG) SetWindowLongA(dialog, DWL_USER, reinterpret_cast<LONG>(&TheDialogContext()));
    auto* context = reinterpret_cast<DialogContext*>(GetWindowLongA(dialog, DWL_USER));

    switch (message) {
        case WM_INITDIALOG:
            // The host's window is what moves: the dialog stays where the
            // template puts it.
            if (context != nullptr && context->centredFlag != nullptr && *context->centredFlag == 0) {
                CentreWindow(GetParent(dialog));
                *context->centredFlag = 1;
            }
            return TRUE;  // focus to the first tab stop, "Camera Settings"
        case WM_COMMAND:
            switch (LOWORD(wParam)) {
                case IDOK:
                    EndDialog(dialog, IDOK);
                    break;
                case IDC_CAMERA_SETTINGS:
                    LaunchCompanion(dialog);
                    break;
                default:
                    break;
            }
            return FALSE;
        default:
            return FALSE;
    }
}

}  // namespace

DialogContext& TheDialogContext() noexcept {
    static DialogContext context = {};
    return context;
}

}  // namespace tessaly

// dialogMode has no effect beyond its range check.
//
// The dialog is ended with IDOK, so DialogBoxParamA's answer tells a shown
// dialog from one the system never made: -1 when it could not make it, and 0
// when the parent handle is not a window (or the dialog went without "OK",
// destroyed with its owner). Both are reported as DCP_ERROR rather than as a
// successful showing.
extern "C" DCP_Status __stdcall DCP_ShowPlugInDialog(HWND parent, int32_t dialogMode) noexcept {
    using namespace tessaly;
    if (!IsInitialised()) return DCP_ERROR;
    if (dialogMode < -2 || dialogMode > 1) return DCP_BAD_PARAM;

    int32_t centred = 0;
    DialogContext& context = TheDialogContext();
    context = DialogContext{ModuleInstance(), 0, 0, &centred};
    const INT_PTR result =
        DialogBoxParamA(ModuleInstance(), MAKEINTRESOURCEA(IDD_GENERAL), parent, PlugInDialogProcedure, 0);
    // The flag lives in this call's frame; leave no pointer to it behind.
    context.centredFlag = nullptr;
    return result > 0 ? DCP_OK : DCP_ERROR;
}

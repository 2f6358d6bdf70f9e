#include "sim_log.h"

#include <cstdlib>

#include "simcam_control.h"

namespace soak {
namespace {

std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// "Name(a, b, c) -> R"; false for any other shape.
bool ParseLine(const std::string& line, LibraryCall* call) {
    const auto open = line.find('(');
    const auto close = line.rfind(')');
    const auto arrow = line.rfind("-> ");
    if (open == std::string::npos || close == std::string::npos || arrow == std::string::npos || close < open ||
        arrow < close)
        return false;
    call->name = Trim(line.substr(0, open));
    call->args.clear();
    const std::string args = line.substr(open + 1, close - open - 1);
    if (!Trim(args).empty()) {
        std::size_t start = 0;
        for (;;) {
            const auto comma = args.find(',', start);
            call->args.push_back(
                Trim(args.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
    }
    call->result = static_cast<int32_t>(std::strtoll(line.c_str() + arrow + 3, nullptr, 10));
    return !call->name.empty();
}

}  // namespace

uint32_t LibraryCall::Arg(std::size_t i) const {
    if (i >= args.size()) return 0;
    return static_cast<uint32_t>(std::strtoll(args[i].c_str(), nullptr, 10));
}

std::vector<LibraryCall> ReadLibraryLog() {
    std::vector<LibraryCall> calls;
    for (const std::string& line : SimCamLogLines()) {
        LibraryCall call;
        if (ParseLine(line, &call)) calls.push_back(std::move(call));
    }
    return calls;
}

std::vector<LibraryCall> CallsOnly(const std::vector<LibraryCall>& log) {
    std::vector<LibraryCall> calls;
    for (const LibraryCall& call : log)
        if (!call.IsNotification()) calls.push_back(call);
    return calls;
}

const LibraryCall* FirstCall(const std::vector<LibraryCall>& calls, const char* name) {
    for (const LibraryCall& call : calls)
        if (call.name == name) return &call;
    return nullptr;
}

std::vector<const LibraryCall*> AllCalls(const std::vector<LibraryCall>& calls, const char* name) {
    std::vector<const LibraryCall*> found;
    for (const LibraryCall& call : calls)
        if (call.name == name) found.push_back(&call);
    return found;
}

}  // namespace soak

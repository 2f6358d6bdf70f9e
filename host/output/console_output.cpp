#include "console_output.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "system_error_text.h"
#include "text_encoding.h"

namespace {

// The length of `text` without a UTF-8 sequence left incomplete at its end.
size_t WholeCharacters(const std::string& text) {
    size_t start = text.size();
    int continuation = 0;
    while (start > 0 && continuation < 3 && (static_cast<unsigned char>(text[start - 1]) & 0xC0) == 0x80) {
        --start;
        ++continuation;
    }
    if (start == 0) return text.size();
    const unsigned char lead = static_cast<unsigned char>(text[start - 1]);
    const int length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    return length > continuation + 1 ? start - 1 : text.size();
}

struct Stream {
    DWORD which;
    HANDLE handle = nullptr;
    bool console = false;
    bool probed = false;
    std::string pending;

    void Probe() {
        if (probed) return;
        probed = true;
        handle = GetStdHandle(which);
        DWORD mode = 0;
        console = handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
    }

    void Flush() {
        Probe();
        if (pending.empty() || handle == nullptr || handle == INVALID_HANDLE_VALUE) {
            pending.clear();
            return;
        }
        if (console) {
            // A character cut in two by a flush in mid-line waits for its rest.
            const size_t whole = WholeCharacters(pending);
            const std::wstring wide = common::WideFromUtf8(pending.substr(0, whole));
            pending.erase(0, whole);
            size_t done = 0;
            while (done < wide.size()) {
                const DWORD chunk = static_cast<DWORD>(std::min<size_t>(wide.size() - done, 8192));
                DWORD written = 0;
                if (!WriteConsoleW(handle, wide.data() + done, chunk, &written, nullptr) || written == 0) break;
                done += written;
            }
        } else {
            size_t done = 0;
            while (done < pending.size()) {
                DWORD written = 0;
                const DWORD chunk = static_cast<DWORD>(pending.size() - done);
                if (!WriteFile(handle, pending.data() + done, chunk, &written, nullptr) || written == 0) break;
                done += written;
            }
            pending.clear();
        }
    }
};

Stream g_out{STD_OUTPUT_HANDLE, nullptr, false, false, {}};
Stream g_err{STD_ERROR_HANDLE, nullptr, false, false, {}};
// The progress bar may print from the camera library's thread.
struct OutputLock {
    CRITICAL_SECTION section;
    OutputLock() { InitializeCriticalSection(&section); }
} g_lock;

struct Locked {
    Locked() { EnterCriticalSection(&g_lock.section); }
    ~Locked() { LeaveCriticalSection(&g_lock.section); }
};

void Append(std::string* to, const char* format, va_list arguments) {
    char small[512];
    va_list copy;
    va_copy(copy, arguments);
    const int length = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (length < 0) return;
    if (static_cast<size_t>(length) < sizeof small) {
        to->append(small, static_cast<size_t>(length));
        return;
    }
    const size_t start = to->size();
    to->resize(start + static_cast<size_t>(length) + 1);
    std::vsnprintf(&(*to)[start], static_cast<size_t>(length) + 1, format, arguments);
    to->resize(start + static_cast<size_t>(length));
}

}  // namespace

void Out(const char* format, ...) {
    Locked locked;
    va_list arguments;
    va_start(arguments, format);
    Append(&g_out.pending, format, arguments);
    va_end(arguments);
    g_out.Probe();
    // A console shows each line as it comes; elsewhere lines are gathered.
    const bool lineDone = !g_out.pending.empty() && g_out.pending.back() == '\n';
    if ((g_out.console && lineDone) || g_out.pending.size() >= 16384) g_out.Flush();
}

void Err(const char* format, ...) {
    Locked locked;
    g_out.Flush();  // keeps the two streams in order when they share a terminal
    va_list arguments;
    va_start(arguments, format);
    Append(&g_err.pending, format, arguments);
    va_end(arguments);
    g_err.Flush();
}

bool StderrIsConsole() {
    Locked locked;
    g_err.Probe();
    return g_err.console;
}

void FlushOut() {
    Locked locked;
    g_out.Flush();
}

bool StdoutIsConsole() {
    Locked locked;
    g_out.Probe();
    return g_out.console;
}

bool WriteStdoutBytes(const char* data, size_t size, std::string* why) {
    Locked locked;
    g_out.Flush();
    size_t done = 0;
    while (done < size) {
        DWORD written = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(size - done, 1u << 20));
        if (!WriteFile(g_out.handle, data + done, chunk, &written, nullptr) || written == 0) {
            const DWORD error = GetLastError();
            *why = error == ERROR_BROKEN_PIPE || error == ERROR_NO_DATA
                       ? std::string("standard output was closed by its reader")
                       : "cannot write to standard output: " + common::SystemErrorText(error);
            *why += " after " + std::to_string(done) + " of " + std::to_string(size) + " bytes";
            return false;
        }
        done += written;
    }
    return true;
}

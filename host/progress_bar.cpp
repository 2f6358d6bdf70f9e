#include "progress_bar.h"

#include <cstdio>

#include "console_output.h"
#include "interruption.h"

// Redrawing in place only makes sense on a console; into a file or a pipe
// the bar is written once, when it ends.

int32_t __stdcall ProgressBar::Report(uint32_t progressUser, uint32_t percent, uint32_t fullScale) {
    auto* bar = reinterpret_cast<ProgressBar*>(static_cast<uintptr_t>(progressUser));
    if (fullScale != 0 && fullScale != 100) percent = static_cast<uint32_t>(uint64_t{percent} * 100 / fullScale);
    bar->reports_.fetch_add(1);
    bar->last_.store(percent);
    bar->Draw(percent);
    return Interrupted() ? 1 : 0;
}

void ProgressBar::Draw(uint32_t percent) {
    if (!StderrIsConsole()) return;
    constexpr int kWidth = 30;
    const uint32_t shown = percent > 100 ? 100 : percent;
    const int filled = static_cast<int>(shown * kWidth / 100);
    char bar[kWidth + 1];
    for (int i = 0; i < kWidth; ++i) bar[i] = i < filled ? '#' : '.';
    bar[kWidth] = '\0';
    Err("\r%-24.24s [%s] %3u%%", label_.c_str(), bar, static_cast<unsigned>(percent));
    drawn_ = true;
}

void ProgressBar::Finish(const char* word) {
    if (!StderrIsConsole()) {
        Err("%-24.24s %u%% after %d progress reports, %s\n", label_.c_str(), static_cast<unsigned>(last_.load()),
            reports_.load(), word);
        return;
    }
    if (!drawn_) Draw(0);
    Err(" %s\n", word);
}

// Feeds the host tool's progress bar as the plug-in would, for the terminal
// test: percentages 0 to 40, then a pause until GOFILE exists (so the test
// reads the half-drawn line at its leisure), then 50 to 100 and the end.
//   progress_bar_driver PREFIX NAME TOTAL_BYTES GOFILE
#include <windows.h>

#include <cstdlib>
#include <string>

#include "console_output.h"
#include "progress_bar.h"

int main(int argc, char** argv) {
    if (argc != 5) return 2;
    ProgressBar bar(argv[1], argv[2], std::strtoull(argv[3], nullptr, 10));
    for (uint32_t percent = 0; percent <= 40; percent += 10) ProgressBar::Report(bar.UserValue(), percent, 100);
    while (GetFileAttributesA(argv[4]) == INVALID_FILE_ATTRIBUTES) Sleep(20);
    for (uint32_t percent = 50; percent <= 100; percent += 10) ProgressBar::Report(bar.UserValue(), percent, 100);
    bar.Finish("done");
    FlushOut();
    return 0;
}

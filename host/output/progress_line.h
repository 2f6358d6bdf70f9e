// The text of one picture's progress line, made to fit a terminal width:
//   [3/41] Holiday p..o 0024.JPG [#########.........]  45%  1.2/2.6 MiB  3.4 MiB/s  0:01 left
// Names are cut in the middle, so their numbers stay visible. Text is UTF-8
// and measured in characters, not bytes.
#pragma once

#include <cstdint>
#include <string>

struct ProgressFigures {
    uint64_t done = 0;   // bytes
    uint64_t total = 0;  // bytes
    uint32_t elapsedMs = 0;
};

// The characters of UTF-8 text (continuation bytes do not count).
size_t TextColumns(const std::string& text);

// `text` when it fits in `columns`; otherwise its start and end around "..",
// cut on character boundaries.
std::string MiddleCut(const std::string& text, size_t columns);

// The redrawn line while a picture comes in; at most columns - 1 characters,
// so that writing it never wraps. Parts give way in this order as the width
// shrinks: rate and time left, the byte counts, the bar, then the name.
std::string RenderProgressLine(const std::string& prefix, const std::string& name, const ProgressFigures& figures,
                               int columns);

// The one line left for a picture when it ends: "PREFIX NAME  12.0 KiB in
// 0.3 s (40.0 KiB/s), done". `columns` 0: no width limit (not a console).
std::string RenderFinalLine(const std::string& prefix, const std::string& name, const ProgressFigures& figures,
                            const std::string& outcome, int columns);

// The whole run's part of the line: "1.2/1.7 GiB  3.1 MiB/s  9:40 left"
// (bytes done of the run's total, its rate, the time left at that rate).
std::string RenderRunFigures(const ProgressFigures& run);

// "12.0 KiB", "2.6 MiB", "512 bytes".
std::string FormatBytes(uint64_t bytes);

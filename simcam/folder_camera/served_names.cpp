#include "served_names.h"

#include <windows.h>

#include <cwchar>
#include <unordered_map>
#include <unordered_set>

#include "text_encoding.h"

namespace simcam {

namespace {

// A character is held when it comes back unchanged from the code page (a
// round trip, not the converter's default-character flag, which Wine does
// not raise for the private-use characters it shows some Unix names in), and
// a camera's FAT card can hold it in a name: no control character and none
// of \ / : * ? " < > |.
class CodePage {
public:
    std::string Encode(const std::wstring& text) const { return common::AnsiFromWide(text); }
    std::wstring Decode(const std::string& text) const { return common::WideFromAnsi(text); }

    bool Holds(const std::wstring& text) const {
        for (const wchar_t c : text)
            if (c < 0x20 || c == 0x7F || std::wcschr(L"\\/:*?\"<>|", c) != nullptr) return false;
        return Decode(Encode(text)) == text;
    }

    std::size_t Bytes(const std::wstring& text) const { return Encode(text).size(); }
};

bool IsHighSurrogate(wchar_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(wchar_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Every character that is not held becomes one '_' (a surrogate pair is one
// character).
std::wstring Substitute(const CodePage& codePage, const std::wstring& name, bool* substituted) {
    *substituted = !codePage.Holds(name);
    if (!*substituted) return name;
    std::wstring result;
    for (std::size_t i = 0; i < name.size();) {
        const std::size_t width =
            IsHighSurrogate(name[i]) && i + 1 < name.size() && IsLowSurrogate(name[i + 1]) ? 2 : 1;
        const std::wstring character = name.substr(i, width);
        result += codePage.Holds(character) ? character : L"_";
        i += width;
    }
    return result;
}

// The longest start of `stem`, in whole characters, with which stem + tail
// fits (found by halving: names may be long and many).
std::wstring CutToFit(const CodePage& codePage, const std::wstring& stem, const std::wstring& tail) {
    auto fits = [&](std::size_t kept) { return codePage.Bytes(stem.substr(0, kept) + tail) <= kServedNameBytes; };
    if (fits(stem.size())) return stem + tail;
    std::size_t low = 0;             // fits (an empty stem always does: the tail is short)
    std::size_t high = stem.size();  // does not fit
    while (high - low > 1) {
        const std::size_t middle = low + (high - low) / 2;
        (fits(middle) ? low : high) = middle;
    }
    if (low > 0 && IsHighSurrogate(stem[low - 1])) --low;
    return stem.substr(0, low) + tail;
}

std::wstring CaseKey(std::wstring name) {
    if (!name.empty()) CharUpperBuffW(&name[0], static_cast<DWORD>(name.size()));
    return name;
}

}  // namespace

std::vector<ServedName> ServeNames(const std::vector<std::wstring>& fileNames) {
    const CodePage codePage;
    struct Candidate {
        std::wstring stem;
        std::wstring extension;
        bool substituted;
        bool shortened;
    };
    std::vector<Candidate> candidates;
    candidates.reserve(fileNames.size());
    for (const std::wstring& fileName : fileNames) {
        Candidate candidate{};
        const std::wstring held = Substitute(codePage, fileName, &candidate.substituted);
        const std::size_t dot = held.find_last_of(L'.');
        candidate.stem = dot == std::wstring::npos ? held : held.substr(0, dot);
        candidate.extension = dot == std::wstring::npos ? std::wstring() : held.substr(dot);
        candidate.shortened = codePage.Bytes(held) > kServedNameBytes;
        candidates.push_back(std::move(candidate));
    }

    std::vector<ServedName> served(fileNames.size());
    std::vector<bool> settled(fileNames.size(), false);
    std::unordered_set<std::wstring> taken;
    std::unordered_map<std::wstring, unsigned> nextNumber;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const Candidate& c = candidates[i];
        if (c.substituted || c.shortened) continue;
        const std::wstring name = c.stem + c.extension;
        if (taken.insert(CaseKey(name)).second) {
            served[i].name = codePage.Encode(name);
            settled[i] = true;
        }
    }
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (settled[i]) continue;
        const Candidate& c = candidates[i];
        ServedName& out = served[i];
        out.substituted = c.substituted;
        out.shortened = c.shortened;
        std::wstring name = CutToFit(codePage, c.stem, c.extension);
        if (!taken.insert(CaseKey(name)).second) {
            // Numbering resumes where the last clash of this name stopped, so
            // a thousand files of one name cost a thousand tries, not a
            // million.
            unsigned& number = nextNumber.emplace(CaseKey(c.stem + c.extension), 2).first->second;
            do {
                name = CutToFit(codePage, c.stem, L"~" + std::to_wstring(number++) + c.extension);
            } while (!taken.insert(CaseKey(name)).second);
            out.numbered = true;
        }
        out.name = codePage.Encode(name);
    }
    return served;
}

}  // namespace simcam

/*
 * Walks a folder tree and turns its image files into the pictures a camera serves. ScanFolder
 * checks the root and brings it into long form, FolderWalk gathers the files of all levels into
 * one list, and ServeNames then names that whole list at once, its results matched back by index.
 * Each file carries two paths under the root, one for messages and one that opens. A file or
 * subfolder that is left out adds a message and the scan goes on; only trouble with the root makes
 * it fail.
 */
#include "folder_pictures.h"

#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <set>
#include <utility>

#include "unique_owner.h"
#include "picture_info.h"
#include "served_names.h"
#include "system_error_text.h"
#include "text_encoding.h"

namespace simcam {

namespace {

// Deeper than any camera's folders (DCIM\100XXXXX is two levels): a limit
// that only a link leading back up, or a folder nobody meant as a camera,
// reaches.
constexpr int kDeepestFolder = 16;

// Only the part from the last dot counts, in any case: "a.b.JPG" is an image, "photo.jpg.txt" and
// a plain "jpg" are not.
bool IsImageFileName(const wchar_t* name) {
    const wchar_t* dot = std::wcsrchr(name, L'.');
    if (dot == nullptr) return false;
    static const wchar_t* const kExtensions[] = {L".jpg", L".jpeg", L".png", L".bmp", L".tif", L".tiff"};
    return std::any_of(std::begin(kExtensions), std::end(kExtensions),
                       [dot](const wchar_t* extension) { return _wcsicmp(dot, extension) == 0; });
}

bool NameOrder(const std::wstring& a, const std::wstring& b) {
    const int folded = _wcsicmp(a.c_str(), b.c_str());
    // Names that differ only in case compare equal above, so the exact comparison settles them:
    // "A.jpg" comes before "a.jpg" whatever order the file system lists them in.
    return folded != 0 ? folded < 0 : a < b;
}

// Uses the daylight saving rule for the date of the file, not the one in force now. A time that
// cannot be converted comes back as all zeros.
SYSTEMTIME LocalTimeOf(const FILETIME& written) {
    SYSTEMTIME utc{};
    SYSTEMTIME local{};
    if (!FileTimeToSystemTime(&written, &utc) || !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local))
        return SYSTEMTIME{};
    return local;
}

// The folder's full path in the "\\?\" form, which takes any length and
// never reads a name such as "aux.jpg" as a device.
bool LongFormOf(const wchar_t* folder, std::wstring* longForm) {
    const DWORD needed = GetFullPathNameW(folder, 0, nullptr, nullptr);
    if (needed == 0) return false;
    std::wstring full(needed, L'\0');
    const DWORD length = GetFullPathNameW(folder, needed, &full[0], nullptr);
    // The first call counts the terminator and the second does not, so a good length is below
    // `needed`; anything else means the path changed in between, as when the current directory
    // moves.
    if (length == 0 || length >= needed) return false;
    full.resize(length);
    // The prefixed form must be tested first, as it too begins with two backslashes. C:\photos
    // becomes \\?\C:\photos, and \\server\photos becomes \\?\UNC\server\photos.
    if (full.compare(0, 4, L"\\\\?\\") == 0)
        *longForm = full;
    else if (full.compare(0, 2, L"\\\\") == 0)
        *longForm = L"\\\\?\\UNC\\" + full.substr(2);
    else
        *longForm = L"\\\\?\\" + full;
    return true;
}

// Wine shows a Unix file whose name holds a character Windows names cannot
// (such as '?') under that very name, which no call then opens; the short
// name Wine makes up for it does open.
std::wstring OpenableName(const WIN32_FIND_DATAW& found) {
    if (std::wcspbrk(found.cFileName, L"*?\"<>|:") != nullptr && found.cAlternateFileName[0] != L'\0')
        return found.cAlternateFileName;
    return found.cFileName;
}

struct FoundFile {
    std::wstring shown;   // path under the loaded folder
    std::wstring opened;  // the same, in a form that opens
    std::wstring name;
    uint32_t size;
    FILETIME written;
};

class FolderWalk {
public:
    // The message list is borrowed and must outlive the walk. The root must end in a backslash,
    // because paths are joined to it as they are.
    FolderWalk(std::wstring root, std::vector<std::wstring>* messages) : root_(std::move(root)), messages_(messages) {}

    // The folder `under` the root (shown as messages name it, opened as it
    // opens). False when it cannot be listed at all; *error says why.
    bool Walk(const std::wstring& under, const std::wstring& openedUnder, int depth, DWORD* error) {
        WIN32_FIND_DATAW found{};
        // Both `under` paths are empty or end in a backslash, so names go straight on. The search
        // stays open while subfolders are walked, one handle for each level.
        const common::UniqueFindHandle search(FindFirstFileW((root_ + openedUnder + L"*").c_str(), &found));
        if (!search) {
            *error = GetLastError();
            return *error == ERROR_FILE_NOT_FOUND;  // nothing in it at all, not even "." (a drive's root)
        }
        struct Folder {
            std::wstring name;
            std::wstring opened;
        };
        // Subfolders are gathered and entered only after the loop, which lets both lists be sorted
        // and puts a folder's own files ahead of anything below it.
        std::vector<FoundFile> files;
        std::vector<Folder> folders;
        do {
            const std::wstring name = found.cFileName;
            if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
                if (name == L"." || name == L"..") continue;
                // Only folders are tested for this; a hidden image file is still served.
                if ((found.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) != 0)
                    Note(L"the hidden folder " + under + name + L" is left out");
                else
                    folders.push_back({name, OpenableName(found)});
                continue;
            }
            if (!IsImageFileName(found.cFileName)) {
                Note(under + name + L" is left out: it is not an image file (.jpg, .jpeg, .png, .bmp, .tif, .tiff)");
                continue;
            }
            // A high half other than 0 means 4294967296 bytes or more, which the 32-bit size in
            // FoundFile cannot hold.
            if (found.nFileSizeHigh != 0) {
                const uint64_t size = (static_cast<uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
                Note(under + name + L" is left out: it is " + std::to_wstring(size) +
                     L" bytes, and a camera picture's size is a 32-bit count (at most 4294967295 bytes)");
                continue;
            }
            files.push_back(
                {under + name, openedUnder + OpenableName(found), name, found.nFileSizeLow, found.ftLastWriteTime});
        } while (FindNextFileW(search.Get(), &found));

        std::sort(files.begin(), files.end(),
                  [](const FoundFile& a, const FoundFile& b) { return NameOrder(a.name, b.name); });
        std::sort(folders.begin(), folders.end(),
                  [](const Folder& a, const Folder& b) { return NameOrder(a.name, b.name); });
        for (FoundFile& file : files) files_.push_back(std::move(file));
        for (const Folder& folder : folders) {
            const std::wstring& name = folder.name;
            const std::wstring inner = under + name + L"\\";
            const std::wstring openedInner = openedUnder + folder.opened + L"\\";
            // The root is depth 0, so a folder 16 levels down is still walked and one at 17 is
            // not. This comes before FirstVisit so that a folder refused for its depth is not
            // marked as visited and can still be served through a shorter path.
            if (depth + 1 > kDeepestFolder) {
                Note(L"the folder " + under + name + L" is left out: it lies more than " +
                     std::to_wstring(kDeepestFolder) + L" folders deep");
                continue;
            }
            if (!FirstVisit(openedInner)) {
                Note(L"the folder " + under + name + L" is left out: it is a link to a folder already served");
                continue;
            }
            DWORD innerError = 0;
            // Walk fails only before it has added a file, so a subfolder that cannot be read
            // leaves nothing half listed.
            if (!Walk(inner, openedInner, depth + 1, &innerError)) {
                Note(L"the folder " + under + name + L" is left out: it cannot be read: " +
                     common::WideSystemErrorText(innerError));
            }
        }
        return true;
    }

    // Whether the folder is seen for the first time (by its volume and file
    // index, which a link shares with its target). A folder whose identity
    // cannot be learnt counts as new: the depth limit still ends any loop.
    bool FirstVisit(const std::wstring& under) {
        // Backup semantics are what let CreateFileW open a folder at all. The link itself is not
        // asked for, so a link opens its target and yields the target's identity.
        const common::UniqueFileHandle folder(CreateFileW((root_ + under).c_str(), FILE_READ_ATTRIBUTES,
                                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                                          nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        BY_HANDLE_FILE_INFORMATION information{};
        if (!folder || !GetFileInformationByHandle(folder.Get(), &information)) return true;
        const uint64_t index = (static_cast<uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
        // insert reports false in `second` when the pair was there already, so asking also marks
        // the folder; a second question about the same folder gets false.
        return visited_.insert({information.dwVolumeSerialNumber, index}).second;
    }

    void Note(std::wstring text) { messages_->push_back(std::move(text)); }

    std::vector<FoundFile>& files() { return files_; }

private:
    std::wstring root_;
    std::vector<std::wstring>* messages_;
    std::vector<FoundFile> files_;
    std::set<std::pair<DWORD, uint64_t>> visited_;
};

}  // namespace

bool ScanFolder(const wchar_t* folder, std::vector<Picture>* pictures, std::vector<std::wstring>* messages) {
    pictures->clear();
    if (folder == nullptr || *folder == L'\0') {
        messages->push_back(L"no folder was named");
        return false;
    }
    const std::wstring named = folder;
    std::wstring root;
    if (!LongFormOf(folder, &root)) {
        messages->push_back(L"cannot read the folder " + named + L": " + common::WideSystemErrorText(GetLastError()));
        return false;
    }
    const DWORD attributes = GetFileAttributesW(root.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        messages->push_back(L"cannot read the folder " + named + L": " +
                            (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND
                                 ? L"there is no such folder"
                                 : common::WideSystemErrorText(error)));
        return false;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        messages->push_back(L"cannot read the folder " + named + L": it is a file, not a folder");
        return false;
    }

    if (root.back() != L'\\') root += L'\\';
    FolderWalk walk(root, messages);
    // Marks the root as visited before the walk, so that a link inside it leading back to it is
    // left out rather than served a second time.
    walk.FirstVisit(L"");
    DWORD error = 0;
    if (!walk.Walk(L"", L"", 0, &error)) {
        messages->push_back(L"cannot read the folder " + named + L": " + common::WideSystemErrorText(error));
        return false;
    }

    std::vector<FoundFile>& files = walk.files();
    std::vector<std::wstring> names;
    names.reserve(files.size());
    for (const FoundFile& file : files) names.push_back(file.name);
    // Bare names are passed, without their folders, so files of the same name in two subfolders
    // meet here. The result is read by position: served[i] belongs to files[i], and neither list
    // may be reordered from here on.
    const std::vector<ServedName> served = ServeNames(names);

    pictures->reserve(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        FoundFile& file = files[i];
        Picture picture;
        picture.name = served[i].name;
        picture.info = MakePictureInfo(file.size, LocalTimeOf(file.written), 0, 0);
        // The first path is the long form that opens, whatever its length; the second, relative to
        // the loaded folder, is the one fit for messages.
        picture.file = std::make_shared<const FolderFile>(FolderFile{root + file.opened, file.shown});
        pictures->push_back(std::move(picture));
        // One message covers all the reasons, joined by ", and ": a name both shortened and
        // numbered is explained by its 51-character limit and by the other picture that has it.
        if (served[i].substituted || served[i].shortened || served[i].numbered) {
            std::wstring why;
            if (served[i].substituted) why = L"the camera's code page cannot hold every character of its name";
            if (served[i].shortened)
                why += std::wstring(why.empty() ? L"" : L", and ") + L"a camera's name has at most 51 characters";
            if (served[i].numbered)
                why += std::wstring(why.empty() ? L"" : L", and ") + L"another picture has that name";
            messages->push_back(file.shown + L" is served as " + common::WideFromAnsi(served[i].name) + L": " + why);
        }
    }
    return true;
}

}  // namespace simcam

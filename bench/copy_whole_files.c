/* copy_whole_files.exe: the baseline the host tool's pull is measured
 * against. It copies the files of a folder (and of its subfolders, into one
 * destination folder) with the same whole-or-nothing promise the tool makes,
 * and nothing more: each file read whole into memory, written to NAME.part
 * beside its destination (CREATE_NEW), flushed to disk, given the source's
 * modification time, and renamed onto NAME without replacing anything. No
 * names planned, no progress, no camera.
 *
 *   copy_whole_files SOURCE DESTINATION     DESTINATION is made; it may exist
 *   copy_whole_files --help                 (starts and ends: the cost of a
 *                                            program under Wine by itself)
 */
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <wchar.h>

typedef struct {
    BYTE* data;
    DWORD capacity;
    unsigned long files;
    unsigned long long bytes;
} Copying;

static int Fail(const wchar_t* what, const wchar_t* path) {
    fwprintf(stderr, L"copy_whole_files: %ls %ls failed (error %lu)\n", what, path, GetLastError());
    return 0;
}

static int ReadWhole(const wchar_t* path, Copying* copying, DWORD* size, FILETIME* written) {
    HANDLE file =
        CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, NULL);
    if (file == INVALID_HANDLE_VALUE) return Fail(L"opening", path);
    LARGE_INTEGER length;
    DWORD done = 0;
    int ok = GetFileSizeEx(file, &length) && length.QuadPart < 0x7fffffff && GetFileTime(file, NULL, NULL, written);
    if (ok && (DWORD)length.QuadPart > copying->capacity) {
        free(copying->data);
        copying->capacity = (DWORD)length.QuadPart;
        copying->data = (BYTE*)malloc(copying->capacity);
        ok = copying->data != NULL;
    }
    *size = ok ? (DWORD)length.QuadPart : 0;
    if (ok && *size > 0) ok = ReadFile(file, copying->data, *size, &done, NULL) && done == *size;
    CloseHandle(file);
    return ok ? 1 : Fail(L"reading", path);
}

static int WriteWhole(const wchar_t* target, const Copying* copying, DWORD size, const FILETIME* written) {
    wchar_t part[MAX_PATH + 8];
    if (_snwprintf(part, MAX_PATH + 8, L"%ls.part", target) < 0) return Fail(L"naming", target);
    HANDLE file = CreateFileW(part, GENERIC_WRITE, 0, NULL, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE) return Fail(L"creating", part);
    DWORD done = 0;
    int ok = (size == 0 || (WriteFile(file, copying->data, size, &done, NULL) && done == size)) &&
             FlushFileBuffers(file) && SetFileTime(file, NULL, NULL, written);
    CloseHandle(file);
    if (!ok) {
        DeleteFileW(part);
        return Fail(L"writing", part);
    }
    if (!MoveFileExW(part, target, 0)) {
        DeleteFileW(part);
        return Fail(L"renaming onto", target);
    }
    return 1;
}

static int CopyFolder(const wchar_t* source, const wchar_t* destination, Copying* copying) {
    wchar_t pattern[MAX_PATH];
    if (_snwprintf(pattern, MAX_PATH, L"%ls\\*", source) < 0) return Fail(L"naming", source);
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW(pattern, &found);
    if (search == INVALID_HANDLE_VALUE) return Fail(L"reading the folder", source);
    int ok = 1;
    do {
        if (wcscmp(found.cFileName, L".") == 0 || wcscmp(found.cFileName, L"..") == 0) continue;
        wchar_t from[MAX_PATH], to[MAX_PATH];
        if (_snwprintf(from, MAX_PATH, L"%ls\\%ls", source, found.cFileName) < 0 ||
            _snwprintf(to, MAX_PATH, L"%ls\\%ls", destination, found.cFileName) < 0) {
            ok = Fail(L"naming", found.cFileName);
        } else if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            ok = CopyFolder(from, destination, copying);
        } else {
            DWORD size = 0;
            FILETIME written;
            ok = ReadWhole(from, copying, &size, &written) && WriteWhole(to, copying, size, &written);
            if (ok) {
                ++copying->files;
                copying->bytes += size;
            }
        }
    } while (ok && FindNextFileW(search, &found));
    FindClose(search);
    return ok;
}

int wmain(int argc, wchar_t** argv) {
    if (argc == 2 && wcscmp(argv[1], L"--help") == 0) {
        wprintf(L"copy_whole_files SOURCE DESTINATION\n");
        return 0;
    }
    if (argc != 3) {
        fwprintf(stderr, L"usage: copy_whole_files SOURCE DESTINATION\n");
        return 2;
    }
    if (!CreateDirectoryW(argv[2], NULL) && GetLastError() != ERROR_ALREADY_EXISTS) {
        Fail(L"making", argv[2]);
        return 1;
    }
    Copying copying = {NULL, 0, 0, 0};
    const int ok = CopyFolder(argv[1], argv[2], &copying);
    free(copying.data);
    wprintf(L"%lu files, %llu bytes\n", copying.files, copying.bytes);
    return ok ? 0 : 1;
}

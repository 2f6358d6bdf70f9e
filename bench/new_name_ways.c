/* new_name_ways.exe: what each way of putting a file under a name that does
 * not exist yet costs in a big folder, under Wine above all (run it under
 * `strace -f -e trace=getdents64` to count the folder's reads, with the
 * prefix's server and services already up, `wine cmd /c exit` first: strace
 * -f otherwise waits on the services the first program starts). Not shipped.
 *
 *   new_name_ways WAY FOLDER COUNT
 *
 * makes COUNT files FOLDER\way-WAY-N.dat (N from 0) and prints the time per
 * file. The ways that rename or link first write a temporary in
 * FOLDER\~ways\, a folder that stays small, as the host tool does:
 *
 *   none           nothing (the program's own cost)
 *   create         CreateFileW CREATE_NEW of the name
 *   create-posix   the same with FILE_FLAG_POSIX_SEMANTICS
 *   nt-create      NtCreateFile FILE_CREATE, full name, no OBJ_CASE_INSENSITIVE
 *   nt-create-root NtCreateFile FILE_CREATE, RootDirectory = FOLDER, bare name
 *   create-unix    CreateFileW CREATE_NEW of \\?\unix\<FOLDER's Unix path>\name
 *   move           MoveFileExW of the temporary onto the name
 *   move-unix      MoveFileExW onto \\?\unix\<FOLDER's Unix path>\name
 *   rename         NtSetInformationFile FileRenameInformation, full name
 *   rename-root    the same with RootDirectory = FOLDER and a bare name
 *   link-root      FileLinkInformation, RootDirectory = FOLDER, bare name
 *   hardlink       CreateHardLinkW
 *
 * A file FOLDER\WAY-WAY-0.DAT made beforehand (upper case) shows whether a way
 * finds a case-twin: the count published is then COUNT - 1 if it does.
 */
#include <windows.h>
#include <winternl.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

typedef struct {
    BOOLEAN ReplaceIfExists;
    HANDLE RootDirectory;
    ULONG FileNameLength;
    WCHAR FileName[1];
} RenameInformation;

typedef NTSTATUS(NTAPI* SetInformationFile)(HANDLE, PIO_STATUS_BLOCK, PVOID, ULONG, ULONG);
typedef NTSTATUS(NTAPI* NtCreateFileFunction)(PHANDLE, ACCESS_MASK, POBJECT_ATTRIBUTES, PIO_STATUS_BLOCK,
                                              PLARGE_INTEGER, ULONG, ULONG, ULONG, ULONG, PVOID, ULONG);
typedef char*(CDECL* UnixFileName)(LPCWSTR);

enum { kFileRenameInformation = 10, kFileLinkInformation = 11, kFileCreate = 2, kSynchronousIo = 0x20 };

static SetInformationFile setInformation;
static NtCreateFileFunction ntCreate;
static wchar_t folder[MAX_PATH], unixFolder[4 * MAX_PATH];
static HANDLE folderHandle;

static int Is(const wchar_t* way, const wchar_t* name) { return wcscmp(way, name) == 0; }

static HANDLE Temporary(const wchar_t* way, int n, wchar_t* path) {
    _snwprintf(path, 2 * MAX_PATH, L"%ls\\~ways\\%ls-%d.tmp", folder, way, n);
    HANDLE file = CreateFileW(path, GENERIC_READ | GENERIC_WRITE | DELETE, FILE_SHARE_DELETE, NULL, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, NULL);
    DWORD done = 0;
    if (file != INVALID_HANDLE_VALUE) WriteFile(file, "ways", 4, &done, NULL);
    return file;
}

static int RenameOrLink(HANDLE file, HANDLE root, const wchar_t* name, ULONG kind) {
    union {
        RenameInformation information;
        char bytes[4096];
    } buffer;
    IO_STATUS_BLOCK io;
    memset(&buffer, 0, sizeof buffer);
    buffer.information.RootDirectory = root;
    buffer.information.FileNameLength = (ULONG)(wcslen(name) * sizeof(WCHAR));
    memcpy(buffer.information.FileName, name, buffer.information.FileNameLength);
    return setInformation(file, &io, &buffer, sizeof buffer, kind) == 0;
}

static int NtCreate(const wchar_t* name, HANDLE root) {
    UNICODE_STRING text;
    OBJECT_ATTRIBUTES attributes;
    IO_STATUS_BLOCK io;
    HANDLE file;
    text.Buffer = (PWSTR)name;
    text.Length = text.MaximumLength = (USHORT)(wcslen(name) * sizeof(WCHAR));
    InitializeObjectAttributes(&attributes, &text, 0, root, NULL);
    if (ntCreate(&file, GENERIC_WRITE | SYNCHRONIZE, &attributes, &io, NULL, FILE_ATTRIBUTE_NORMAL, 0, kFileCreate,
                 kSynchronousIo, NULL, 0) != 0)
        return 0;
    CloseHandle(file);
    return 1;
}

static int Create(const wchar_t* path, DWORD flags) {
    HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, NULL, CREATE_NEW, FILE_ATTRIBUTE_NORMAL | flags, NULL);
    if (file == INVALID_HANDLE_VALUE) return 0;
    CloseHandle(file);
    return 1;
}

static int Publish(const wchar_t* way, int n) {
    wchar_t name[64], full[2 * MAX_PATH], nt[2 * MAX_PATH], unix[6 * MAX_PATH], temporary[2 * MAX_PATH];
    _snwprintf(name, 64, L"way-%ls-%d.dat", way, n);
    _snwprintf(full, 2 * MAX_PATH, L"%ls\\%ls", folder, name);
    _snwprintf(nt, 2 * MAX_PATH, L"\\??\\%ls", full);
    _snwprintf(unix, 6 * MAX_PATH, L"\\\\?\\unix%ls\\%ls", unixFolder, name);
    if (Is(way, L"none")) return 1;
    if (Is(way, L"create")) return Create(full, 0);
    if (Is(way, L"create-posix")) return Create(full, FILE_FLAG_POSIX_SEMANTICS);
    if (Is(way, L"create-unix")) return Create(unix, 0);
    if (Is(way, L"nt-create")) return NtCreate(nt, NULL);
    if (Is(way, L"nt-create-root")) return NtCreate(name, folderHandle);
    HANDLE file = Temporary(way, n, temporary);
    if (file == INVALID_HANDLE_VALUE) return 0;
    int done = 0, linked = 0;
    if (Is(way, L"move")) done = MoveFileExW(temporary, full, MOVEFILE_WRITE_THROUGH);
    if (Is(way, L"move-unix")) done = MoveFileExW(temporary, unix, MOVEFILE_WRITE_THROUGH);
    if (Is(way, L"rename")) done = RenameOrLink(file, NULL, nt, kFileRenameInformation);
    if (Is(way, L"rename-root")) done = RenameOrLink(file, folderHandle, name, kFileRenameInformation);
    if (Is(way, L"link-root")) done = linked = RenameOrLink(file, folderHandle, name, kFileLinkInformation);
    if (Is(way, L"hardlink")) done = linked = CreateHardLinkW(full, temporary, NULL);
    CloseHandle(file);
    if (linked || !done) DeleteFileW(temporary);
    return done;
}

int wmain(int argc, wchar_t** argv) {
    if (argc != 4 || wcslen(argv[2]) >= MAX_PATH - 64) {
        fwprintf(stderr, L"usage: new_name_ways WAY FOLDER COUNT\n");
        return 2;
    }
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    setInformation = (SetInformationFile)(void (*)(void))GetProcAddress(ntdll, "NtSetInformationFile");
    ntCreate = (NtCreateFileFunction)(void (*)(void))GetProcAddress(ntdll, "NtCreateFile");
    UnixFileName unixFileName =
        (UnixFileName)(void (*)(void))GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name");
    wcscpy(folder, argv[2]);
    if (unixFileName != NULL) {
        char* spelt = unixFileName(folder);
        if (spelt != NULL) {
            MultiByteToWideChar(CP_UTF8, 0, spelt, -1, unixFolder, 4 * MAX_PATH);
            HeapFree(GetProcessHeap(), 0, spelt);
        }
        for (wchar_t* c = unixFolder; *c; ++c)
            if (*c == L'/') *c = L'\\';
    }
    wchar_t temporaries[2 * MAX_PATH];
    _snwprintf(temporaries, 2 * MAX_PATH, L"%ls\\~ways", folder);
    CreateDirectoryW(temporaries, NULL);
    folderHandle = CreateFileW(folder, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                               OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, NULL);
    const int count = _wtoi(argv[3]);
    int done = 0;
    LARGE_INTEGER frequency, start, end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    for (int n = 0; n < count; ++n) done += Publish(argv[1], n);
    QueryPerformanceCounter(&end);
    CloseHandle(folderHandle);
    RemoveDirectoryW(temporaries);
    wprintf(L"%ls: %d of %d made, %.1f us each\n", argv[1], done, count,
            (double)(end.QuadPart - start.QuadPart) * 1e6 / (double)frequency.QuadPart / (count > 0 ? count : 1));
    return done == count ? 0 : 1;
}

/*
 * minimal_host: a complete host of Tessaly.tpx in plain C, to copy from.
 *
 *   minimal_host [--stop-after PERCENT] [INDEX [FILE]]
 *
 * Loads Tessaly.tpx, lists the camera's pictures, reads picture INDEX's
 * record and thumbnail, and downloads the picture into memory, printing the
 * progress; FILE, if given, receives the picture once it is complete. With
 * --stop-after the progress function asks the camera library to stop as
 * soon as the download has passed PERCENT. Every failure is shown with the
 * plug-in's own message, and everything the plug-in hands over is released.
 *
 * Exit status: 0 when the picture was downloaded (and written), 1 when
 * anything failed or the download was stopped, 2 for a wrong command line.
 *
 * Build (mingw-w64; any C89 compiler for 32-bit Windows will do):
 *   i686-w64-mingw32-gcc -std=c89 -pedantic -Wall -O2 -I. minimal_host.c -o minimal_host.exe -lole32
 */
#include <windows.h>
#include <objbase.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "dcp_plugin.h"

/* The exports this host uses, bound by name as any host of the module does. */
struct Plugin {
    HMODULE module;
    DCP_InitFn Init;
    DCP_GetPlugInInfoFn GetPlugInInfo;
    DCP_ConnectFn Connect;
    DCP_DisconnectFn Disconnect;
    DCP_GetDirInfoFn GetDirInfo;
    DCP_FreeDirInfoFn FreeDirInfo;
    DCP_GetFileInfoFn GetFileInfo;
    DCP_FreeFileInfoFn FreeFileInfo;
    DCP_GetFileFn GetFile;
    DCP_GetErrorFn GetError;
};

/* What the progress function sees, through the transfer's progressUser. */
struct Progress {
    UINT32 stopAbove; /* 100 or more: never stop */
    UINT32 lastPercent;
    int stopped;
};

static FARPROC Bind(HMODULE module, const char* name, int* missing)
{
    FARPROC address = GetProcAddress(module, name);
    if (address == NULL) {
        fprintf(stderr, "minimal_host: Tessaly.tpx has no export %s\n", name);
        *missing = 1;
    }
    return address;
}

/* Loads the module from beside this program (or the current folder) by its
 * full file name: LoadLibrary would add ".dll" to a bare "Tessaly". */
static int LoadPlugin(struct Plugin* plugin)
{
    int missing = 0;
    HMODULE module = LoadLibraryA("Tessaly.tpx");
    if (module == NULL) {
        fprintf(stderr, "minimal_host: cannot load Tessaly.tpx (error %lu)\n", (unsigned long)GetLastError());
        return 0;
    }
    plugin->module = module;
    plugin->Init = (DCP_InitFn)Bind(module, "DCP_Init", &missing);
    plugin->GetPlugInInfo = (DCP_GetPlugInInfoFn)Bind(module, "DCP_GetPlugInInfo", &missing);
    plugin->Connect = (DCP_ConnectFn)Bind(module, "DCP_Connect", &missing);
    plugin->Disconnect = (DCP_DisconnectFn)Bind(module, "DCP_Disconnect", &missing);
    plugin->GetDirInfo = (DCP_GetDirInfoFn)Bind(module, "DCP_GetDirInfo", &missing);
    plugin->FreeDirInfo = (DCP_FreeDirInfoFn)Bind(module, "DCP_FreeDirInfo", &missing);
    plugin->GetFileInfo = (DCP_GetFileInfoFn)Bind(module, "DCP_GetFileInfo", &missing);
    plugin->FreeFileInfo = (DCP_FreeFileInfoFn)Bind(module, "DCP_FreeFileInfo", &missing);
    plugin->GetFile = (DCP_GetFileFn)Bind(module, "DCP_GetFile", &missing);
    plugin->GetError = (DCP_GetErrorFn)Bind(module, "DCP_GetError", &missing);
    if (missing) {
        FreeLibrary(module);
        return 0;
    }
    return 1;
}

/* Every status, the plug-in's own and the camera library's, has a message. */
static void Report(const struct Plugin* plugin, const char* call, DCP_Status status)
{
    char message[256];
    plugin->GetError(status, message, (INT32)sizeof message);
    fprintf(stderr, "minimal_host: %s returned %ld: %s\n", call, (long)status, message);
}

/* Called during DCP_GetFile, possibly on a thread of the camera library. The
 * answer goes back to the library: 0 to go on, nonzero to ask it to stop. */
static INT32 __stdcall ShowProgress(UINT32 progressUser, UINT32 percent, UINT32 fullScale)
{
    struct Progress* progress = (struct Progress*)(UINT_PTR)progressUser;
    (void)fullScale; /* always 100 */
    printf(" %lu%%", (unsigned long)percent);
    fflush(stdout);
    progress->lastPercent = percent;
    if (percent > progress->stopAbove) {
        progress->stopped = 1;
        return 1;
    }
    return 0;
}

/* Writes the picture under a temporary name and gives it its own name only
 * once it is complete, so that no half-written file is ever left at FILE.
 * Neither FILE nor the temporary file replaces a file that is there. */
static int WritePicture(const char* path, const void* data, UINT32 size)
{
    char partial[MAX_PATH];
    HANDLE out;
    DWORD written = 0;
    int ok;
    if (strlen(path) + sizeof ".part" > sizeof partial) {
        fprintf(stderr, "minimal_host: %s: the name is too long\n", path);
        return 0;
    }
    sprintf(partial, "%s.part", path);
    out = CreateFileA(partial, GENERIC_WRITE, 0, NULL, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, NULL);
    if (out == INVALID_HANDLE_VALUE) {
        fprintf(stderr, "minimal_host: cannot create %s (error %lu)\n", partial, (unsigned long)GetLastError());
        return 0;
    }
    ok = WriteFile(out, data, size, &written, NULL) && written == size;
    ok = CloseHandle(out) && ok;
    if (!ok)
        fprintf(stderr, "minimal_host: cannot write %s (error %lu)\n", partial, (unsigned long)GetLastError());
    else if (!MoveFileA(partial, path)) {
        fprintf(stderr, "minimal_host: cannot name the picture %s (error %lu)\n", path, (unsigned long)GetLastError());
        ok = 0;
    }
    if (!ok) DeleteFileA(partial);
    return ok;
}

/* Reads picture `index`'s record and downloads it. The record is the host's
 * as soon as the plug-in writes its address, whatever the status, and the
 * thumbnail block it points at is the host's too. */
static int DownloadPicture(const struct Plugin* plugin, DCP_Connection connection, INT32 index, const char* name,
                           UINT32 stopAbove, const char* path)
{
    DCP_FileInfo* record = NULL;
    DCP_FileTransfer transfer;
    struct Progress progress;
    DCP_Status status;
    void* thumbnail;
    UINT32 size;
    void* data;
    int ok = 0;

    status = plugin->GetFileInfo(connection, index, DCP_FLAG_THUMBNAIL, &record);
    if (status != DCP_OK) Report(plugin, "DCP_GetFileInfo", status);
    if (record == NULL) return 0;
    /* DCP_ERROR: the camera gave no information, and the record is all zero.
     * Any other failure is the camera library's own code for a thumbnail it
     * could not read; the rest of the record is filled, so go on. */
    if (status == DCP_ERROR) {
        plugin->FreeFileInfo(record);
        return 0;
    }
    size = record->size;
    thumbnail = record->thumbnail;
    printf("Picture %ld: %s, %lu bytes, %s thumbnail\n", (long)index, name, (unsigned long)size,
           thumbnail != NULL ? "with" : "without");
    /* DCP_FreeFileInfo releases the record and its texts, never the
     * thumbnail: the camera library made that block with the COM task
     * allocator, and it is ours to release. */
    plugin->FreeFileInfo(record);
    if (thumbnail != NULL) CoTaskMemFree(thumbnail);

    /* The record carries no length: the buffer must hold the whole picture. */
    data = malloc(size != 0 ? size : 1);
    if (data == NULL) {
        fprintf(stderr, "minimal_host: no memory for %lu bytes\n", (unsigned long)size);
        return 0;
    }
    progress.stopAbove = stopAbove;
    progress.lastPercent = 0;
    progress.stopped = 0;
    transfer.reserved = 0;
    transfer.destination = data;
    transfer.progressFn = ShowProgress;
    transfer.progressUser = (UINT32)(UINT_PTR)&progress;

    printf("Downloading:");
    fflush(stdout);
    status = plugin->GetFile(connection, index, &transfer);
    printf("\n");
    if (status == DCP_OK) {
        printf("Downloaded picture %ld (%s): %lu bytes.\n", (long)index, name, (unsigned long)size);
        ok = path == NULL || WritePicture(path, data, size);
        if (ok && path != NULL) printf("Written to %s.\n", path);
    } else if (progress.stopped) {
        printf("Download stopped at %lu%%, as asked.\n", (unsigned long)progress.lastPercent);
        Report(plugin, "DCP_GetFile", status);
    } else {
        Report(plugin, "DCP_GetFile", status);
    }
    free(data);
    return ok;
}

/* Lists the pictures and downloads one. The listing is the host's whatever
 * the status, once the plug-in has written its address. */
static int ListAndDownload(const struct Plugin* plugin, DCP_Connection connection, INT32 index, UINT32 stopAbove,
                           const char* path)
{
    DCP_DirInfo* listing = NULL;
    DCP_Status status;
    INT32 i;
    int ok = 0;

    /* dirSpec must not be null; the plug-in reads nothing through it. */
    status = plugin->GetDirInfo(connection, "", &listing);
    if (status != DCP_OK) {
        Report(plugin, "DCP_GetDirInfo", status);
    } else {
        printf("%ld pictures:\n", (long)listing->count);
        for (i = 0; i < listing->count; ++i)
            printf("  %3ld  %s\n", (long)listing->indices[i], listing->entries[i].name);
        if (index < 1 || index > listing->count)
            fprintf(stderr, "minimal_host: there is no picture %ld\n", (long)index);
        else
            ok = DownloadPicture(plugin, connection, index, listing->entries[index - 1].name, stopAbove, path);
    }
    if (listing != NULL) plugin->FreeDirInfo(listing);
    return ok;
}

static int Run(const struct Plugin* plugin, INT32 index, UINT32 stopAbove, const char* path)
{
    DCP_PlugInInfo* info = NULL;
    DCP_ConnectParams params;
    DCP_Connection connection = NULL;
    DCP_Status status;
    int ok;

    plugin->Init(NULL);
    /* The descriptor is the module's own: read in place, never released. */
    if (plugin->GetPlugInInfo(&info) == DCP_OK)
        printf("Plug-in \"%s\", level %ld, %ld camera model(s)\n", info->name, (long)info->level,
               (long)info->modelCount);

    memset(&params, 0, sizeof params);
    params.connectMode = 0;
    status = plugin->Connect(&params, &connection);
    if (status != DCP_OK) {
        Report(plugin, "DCP_Connect", status);
        return 0;
    }
    ok = ListAndDownload(plugin, connection, index, stopAbove, path);
    /* The handle is gone after this call, whatever it returns. */
    status = plugin->Disconnect(connection);
    if (status != DCP_OK) {
        Report(plugin, "DCP_Disconnect", status);
        ok = 0;
    }
    return ok;
}

static int Usage(void)
{
    fprintf(stderr, "Usage: minimal_host [--stop-after PERCENT] [INDEX [FILE]]\n");
    return 2;
}

int main(int argc, char* argv[])
{
    struct Plugin plugin;
    long index = 1;
    long stopAbove = 100;
    const char* path = NULL;
    char* end;
    int arg = 1;
    int ok;

    if (arg + 1 < argc && strcmp(argv[arg], "--stop-after") == 0) {
        stopAbove = strtol(argv[arg + 1], &end, 10);
        if (*end != '\0' || end == argv[arg + 1] || stopAbove < 0 || stopAbove > 100) return Usage();
        arg += 2;
    }
    if (arg < argc) {
        index = strtol(argv[arg], &end, 10);
        if (*end != '\0' || end == argv[arg] || index < 1 || index > 0x7FFFFFFFL) return Usage();
        ++arg;
    }
    if (arg < argc) path = argv[arg++];
    if (arg < argc) return Usage();
    if (path != NULL && GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES) {
        fprintf(stderr, "minimal_host: %s exists; it is not replaced\n", path);
        return 1;
    }

    if (!LoadPlugin(&plugin)) return 1;
    ok = Run(&plugin, (INT32)index, (UINT32)stopAbove, path);
    /* Nothing the plug-in handed over outlives this: it keeps nothing for us. */
    FreeLibrary(plugin.module);
    return ok ? 0 : 1;
}

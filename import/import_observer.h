// How an import tells its caller what it does. The importer has no console
// and no window of its own: the command-line tool draws its progress lines
// and messages from these calls, the picture window its list and bar. Every
// call but PictureProgress comes on the thread that runs the import.
#pragma once

#include <cstdint>
#include <string>

#include "import_report.h"

// One picture of the run, as the calls below name it.
struct PictureEvent {
    size_t position = 0;      // 1-based, in the run's order
    size_t count = 0;         // pictures in the run
    int index = 0;            // the camera's picture index
    std::string name;         // the camera's name (UTF-8)
    std::string fileName;     // the planned file name (UTF-8), without the folder; "" before planning
    std::string file;         // the planned path, folder included
    uint64_t size = 0;        // bytes, from the camera's record; 0 before it is read
    int progressReports = 0;  // the plug-in's progress reports for its download so far
};

// The whole run's figures, for a whole-card progress line.
struct RunFigures {
    size_t picturesDone = 0;  // saved, skipped or failed so far
    size_t pictures = 0;
    uint64_t bytesDone = 0;   // of the bytes to download, including the picture in hand
    uint64_t bytesTotal = 0;  // what the run will download (pictures in place do not count)
    uint32_t elapsedMs = 0;   // since the first download began
};

enum class NoticeKind {
    kFailure,  // something asked for did not happen: always shown
    kNote,     // something a user should know (skipped, kept on the camera)
    kDetail,   // one step with the plug-in; sent only to a verbose run
};

class ImportObserver {
public:
    virtual ~ImportObserver() = default;

    // Polled between steps and on every progress report (from the camera
    // library's thread too): true stops the run at its next safe point; what
    // is half-written goes, what is saved stays.
    virtual bool StopRequested() { return false; }

    // Once the pictures are planned and the free space checked, before the
    // first download.
    virtual void RunPlanned(const RunFigures& run) { (void)run; }
    // A picture's download starts (not called for a picture skipped or
    // failed before it).
    virtual void DownloadStarted(const PictureEvent& picture, const RunFigures& run) {
        (void)picture;
        (void)run;
    }
    // Bytes of the picture in hand so far, as the plug-in reports them. May
    // come on the camera library's own thread; keep it short.
    virtual void DownloadProgress(const PictureEvent& picture, uint64_t bytesDone, const RunFigures& run) {
        (void)picture;
        (void)bytesDone;
        (void)run;
    }
    // The download is over: "done" once the file is saved (so after the
    // write), otherwise "failed", "interrupted", "kept" ... A picture's file
    // is written while the next picture downloads, so this (and FileSaved,
    // and PictureFinished) may come after the next picture's
    // DownloadStarted; each picture's calls keep their order, and the
    // pictures end in theirs.
    virtual void DownloadFinished(const PictureEvent& picture, const char* outcome, const RunFigures& run) {
        (void)picture;
        (void)outcome;
        (void)run;
    }
    // The picture's file is flushed to disk and carries its name, before it
    // is read back (--verify, --delete-after) and before anything is
    // deleted from the camera. Called for every file this run saves.
    virtual void FileSaved(const PictureEvent& picture, const std::string& path) {
        (void)picture;
        (void)path;
    }
    // Each picture ends with exactly one of these, in order, also a picture
    // skipped, failed or not reached.
    virtual void PictureFinished(const PictureEvent& picture, const PictureResult& result) {
        (void)picture;
        (void)result;
    }
    // A line for the user about `picture` (null: about the run).
    virtual void Notice(const PictureEvent* picture, NoticeKind kind, const std::string& text) {
        (void)picture;
        (void)kind;
        (void)text;
    }
};

// One import from the picture window: the options dialog (destination
// folder, name pattern with a live example, dated folders, delete once
// verified), the run on the camera thread through the import library
// (import/picture_import.h: naming, conflicts, times and verification are
// its rules, not the window's), a progress dialog with a bar for the whole
// import and one for the picture in hand, the time left and Cancel, and the
// summary at the end. Everything here but the run lives on the window's
// thread; the run talks to it only through the main window's deliveries and
// the shared progress below.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "camera_connection.h"
#include "window_settings.h"

class MainWindow;
struct ImportReport;

class ImportSession {
public:
    ImportSession(MainWindow& window, std::vector<PictureEntry> pictures);
    ~ImportSession();
    ImportSession(const ImportSession&) = delete;
    ImportSession& operator=(const ImportSession&) = delete;

    // Asks for the options and, unless the user cancels, starts the run.
    // False when nothing was started.
    bool Start();
    // Stops the run: the picture in hand through the plug-in's progress
    // function, and no later picture starts.
    void Cancel();
    // The run is over (its summary may still be up).
    bool Ended() const { return ended_; }
    // Gives the session's modeless dialogs their keyboard messages.
    bool Dialog(MSG* message);

    struct Shared;  // the run's figures, shared with the camera thread

private:
    static INT_PTR CALLBACK OptionsProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    static INT_PTR CALLBACK ProgressProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    static INT_PTR CALLBACK SummaryProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    bool OptionsCommand(HWND dialog, int id, int code);
    void ShowExample(HWND dialog) const;
    bool AcceptOptions(HWND dialog);
    // The import library's pattern for the choices: the user's, inside a
    // folder for each day when asked.
    static std::string Pattern(const ImportChoices& choices);
    static ImportChoices ChoicesIn(HWND dialog);
    void Run();
    void ShowProgress();
    void Finished(const ImportReport& report);
    void ShowSummary(const ImportReport& report);

    MainWindow& window_;
    std::vector<PictureEntry> pictures_;
    ImportChoices choices_;
    std::shared_ptr<Shared> shared_;
    HWND progress_ = nullptr;
    HWND summary_ = nullptr;
    bool ended_ = false;
    bool listAgain_ = false;
    std::wstring folder_;
};

// The main window: menu, accelerators, the grid, a message line for what
// went wrong (with Retry when there is no camera), the status bar, and the
// camera thread that does every camera call the window asks for. Results come
// back as deliveries: functions queued by the camera thread and run on the
// window's thread.
#pragma once

#include <windows.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "camera_connection.h"
#include "camera_worker.h"
#include "import_window.h"
#include "picture_grid.h"
#include "thumbnail_cache.h"
#include "thumbnail_image.h"
#include "window_settings.h"

class ImportSession;

class MainWindow {
public:
    MainWindow(HINSTANCE instance, const ImportWindowOptions& options);
    ~MainWindow();
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    bool Create(int show);
    HWND Handle() const { return window_; }

    // For the import: the camera thread, the connection it holds, results
    // back to the window.
    CameraWorker& Worker() { return worker_; }
    CameraConnection& Connection() { return connection_; }
    void Deliver(std::function<void()> result);
    void ShowMessage(const std::wstring& text, bool offerRetry);
    const std::vector<PictureEntry>& Pictures() const { return pictures_; }
    const WindowSettings& Settings() const { return settings_; }
    const ImportWindowOptions& Options() const { return options_; }
    // After an import that deleted pictures, or when it ends.
    void ImportEnded(bool listAgain);
    void ListAgain();

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
    bool CreateChildren();
    void Layout();
    void UpdateStatus();
    void OnCommand(int command);
    LRESULT OnNotify(NMHDR* header);
    void OnInitMenu(HMENU menu);
    void RunDeliveries();
    bool Idle();

    void StartListing();
    void ListOnWorker();
    void Listed(bool ok, std::vector<PictureEntry> pictures, const std::wstring& why, unsigned generation);
    void LoadThumbnail(int item);
    void ThumbnailLoaded(int item, unsigned generation, const PictureEntry& entry, UniqueBitmap bitmap);
    void DeleteSelected();
    void Capture();
    void CameraSettings();
    void Import();
    void OpenFolder();
    void SetView(bool details);
    void SavePlacement();

    HINSTANCE instance_;
    ImportWindowOptions options_;
    WindowSettings settings_;
    HWND window_ = nullptr;
    HWND message_ = nullptr;
    HWND retry_ = nullptr;
    HWND status_ = nullptr;
    HFONT font_ = nullptr;
    HACCEL accelerators_ = nullptr;
    PictureGrid grid_;
    std::unique_ptr<ThumbnailCache> cache_;
    std::vector<PictureEntry> pictures_;
    unsigned generation_ = 0;  // of the listing shown
    bool connected_ = false;
    bool busy_ = false;  // a listing or a command on the pictures in hand
    std::wstring messageText_;
    std::unique_ptr<ImportSession> import_;
    bool closeAfterImport_ = false;

    // The camera thread's side: its copy of the listing's size and
    // generation, touched only there.
    unsigned workerGeneration_ = 0;
    int workerCount_ = 0;
    CameraConnection connection_;
    CameraWorker worker_;

    CRITICAL_SECTION deliveriesLock_;
    std::deque<std::function<void()>> deliveries_;

    friend int RunImportWindow(HWND window);
};

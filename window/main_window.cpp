/*
 * Keeps the picture list on the window's thread while worker_'s thread talks to the camera. A
 * command sets busy_ and posts a job, and the job sends its outcome back through Deliver. Delete
 * and capture jobs end in a fresh listing, whose Listed replaces pictures_ and clears busy_.
 * Thumbnails are pulled by painting: the list view asks for an item, OnNotify requests what is
 * missing, LoadThumbnail reads it, and ThumbnailLoaded redraws the item, which makes the list view
 * ask again.
 */
#include "main_window.h"

#include <objbase.h>
#include <shellapi.h>

#include "import_session.h"
#include "thumbnail_image.h"
#include "wide_text.h"
#include "window_ids.h"

namespace {

const wchar_t kClassName[] = L"TessalyImportWindow";
const wchar_t kTitle[] = L"Tessaly Import";
// Small enough for a netbook's screen, large enough for two rows of
// thumbnails and the menu on one line.
constexpr int kMinimumWidth = 480, kMinimumHeight = 360;

// Sizes are written for 96 dpi and grow with the screen: at 144 dpi Scaled(160) gives 160 * 144 /
// 96 = 240.
int Scaled(int pixels) {
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    return MulDiv(pixels, dpi, 96);
}

HFONT MessageFont() {
    NONCLIENTMETRICSW metrics = {};
    metrics.cbSize = sizeof metrics;
    if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
        return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    return CreateFontIndirectW(&metrics.lfMessageFont);
}

HWND Child(HWND parent, HINSTANCE instance, const wchar_t* className, DWORD style, int id, const wchar_t* text) {
    return CreateWindowExW(0, className, text, WS_CHILD | style, 0, 0, 0, 0, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
}

}  // namespace

MainWindow::MainWindow(HINSTANCE instance, const ImportWindowOptions& options)
    : instance_(instance), options_(options), settings_(options.settingsKey), connection_(options.camera) {
    InitializeCriticalSection(&deliveriesLock_);
}

MainWindow::~MainWindow() {
    // The camera thread stops first: its jobs use this object, the connection and the deliveries
    // lock, so none of these may go while one still runs.
    worker_.Stop();
    import_.reset();
    DeleteCriticalSection(&deliveriesLock_);
    if (font_ != nullptr && font_ != GetStockObject(DEFAULT_GUI_FONT)) DeleteObject(font_);
    if (accelerators_ != nullptr) DestroyAcceleratorTable(accelerators_);
}

bool MainWindow::Create(int show) {
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &MainWindow::Procedure;
    windowClass.hInstance = instance_;
    windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = kClassName;
    windowClass.lpszMenuName = MAKEINTRESOURCEW(IDR_MAIN_MENU);
    windowClass.hIcon = LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
    RegisterClassExW(&windowClass);  // a second window of the process finds it registered
    accelerators_ = LoadAcceleratorsW(instance_, MAKEINTRESOURCEW(IDR_ACCELERATORS));
    // WM_CREATE is handled inside this call, so the children exist when it returns, and a failure
    // in CreateChildren comes out here as a null window.
    window_ =
        CreateWindowExW(WS_EX_CONTROLPARENT, kClassName, kTitle, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT,
                        CW_USEDEFAULT, Scaled(820), Scaled(600), nullptr, nullptr, instance_, this);
    if (window_ == nullptr) return false;
    WINDOWPLACEMENT placement = {};
    if (settings_.Placement(&placement)) {
        // A plain start takes the saved state, another show value wins: a window closed maximized
        // opens maximized with SW_SHOWNORMAL but stays hidden with SW_HIDE. A minimized state
        // becomes a normal one.
        placement.showCmd = show == SW_SHOWDEFAULT || show == SW_SHOWNORMAL ? placement.showCmd : show;
        if (placement.showCmd == SW_SHOWMINIMIZED || placement.showCmd == SW_MINIMIZE)
            placement.showCmd = SW_SHOWNORMAL;
        SetWindowPlacement(window_, &placement);
    } else {
        ShowWindow(window_, show);
    }
    UpdateWindow(window_);
    // The camera thread gets its own COM apartment. Disconnect comes before CoUninitialize,
    // because any COM objects held must be released while their apartment still stands.
    const bool started = worker_.Start([] { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); },
                                       [this](int item) { LoadThumbnail(item); },
                                       [this] {
                                           connection_.Disconnect();
                                           CoUninitialize();
                                       });
    if (!started) {
        ShowMessage(L"The camera thread could not be started.", false);
        return true;
    }
    StartListing();
    return true;
}

// Runs inside WM_CREATE, where false becomes -1 and ends the creation. The cache comes before the
// grid, since the grid is given the cache's image list, and both get the same pixel size: 240 by
// 180 at 144 dpi.
bool MainWindow::CreateChildren() {
    font_ = MessageFont();
    const int width = Scaled(160), height = Scaled(120);
    cache_ = std::make_unique<ThumbnailCache>(width, height);
    if (!cache_->Create() || !grid_.Create(window_, instance_, cache_->Images(), width, height)) return false;
    message_ = Child(window_, instance_, L"STATIC", SS_LEFT | SS_NOPREFIX, IDC_MESSAGE, L"");
    retry_ = Child(window_, instance_, L"BUTTON", WS_TABSTOP | BS_PUSHBUTTON, IDC_RETRY, L"&Retry");
    status_ = Child(window_, instance_, STATUSCLASSNAMEW, WS_VISIBLE | SBARS_SIZEGRIP, IDC_STATUS, L"");
    for (HWND child : {grid_.Handle(), message_, retry_, status_})
        SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    grid_.ShowDetails(settings_.DetailsView());
    return message_ && retry_ && status_;
}

void MainWindow::Layout() {
    RECT client = {};
    GetClientRect(window_, &client);
    SendMessageW(status_, WM_SIZE, 0, 0);
    RECT statusRect = {};
    GetWindowRect(status_, &statusRect);
    const int statusHeight = statusRect.bottom - statusRect.top;
    const int margin = Scaled(8);
    int top = 0;
    const bool hasMessage = !messageText_.empty();
    if (hasMessage) {
        const bool retry = IsWindowVisible(retry_) != FALSE;
        const int buttonWidth = retry ? Scaled(88) : 0;
        // Three margins: left, between text and button, right. With a client width of 800 at 96
        // dpi and Retry shown, the text gets 800 - 24 - 88 = 688 and ends at 696, and the button
        // starts at 704.
        RECT text = {0, 0, client.right - 3 * margin - buttonWidth, 0};
        HDC dc = GetDC(message_);
        const HGDIOBJ old = SelectObject(dc, font_);
        DrawTextW(dc, messageText_.c_str(), -1, &text, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
        SelectObject(dc, old);
        ReleaseDC(message_, dc);
        const int height = text.bottom > Scaled(24) ? text.bottom : Scaled(24);
        MoveWindow(message_, margin, margin, client.right - 3 * margin - buttonWidth, height, TRUE);
        if (retry) MoveWindow(retry_, client.right - margin - buttonWidth, margin, buttonWidth, Scaled(26), TRUE);
        top = margin * 2 + height;
    }
    MoveWindow(grid_.Handle(), 0, top, client.right, client.bottom - top - statusHeight, TRUE);
}

// An empty text hides the line and Retry and gives their room back to the grid. Retry appears only
// together with a text. Layout comes after the ShowWindow calls because it looks at whether Retry
// is visible.
void MainWindow::ShowMessage(const std::wstring& text, bool offerRetry) {
    messageText_ = text;
    SetWindowTextW(message_, text.c_str());
    ShowWindow(message_, text.empty() ? SW_HIDE : SW_SHOW);
    ShowWindow(retry_, offerRetry && !text.empty() ? SW_SHOW : SW_HIDE);
    Layout();
    if (offerRetry) SetFocus(retry_);
}

void MainWindow::UpdateStatus() {
    std::wstring text;
    if (!connected_) {
        text = busy_ ? L"Looking for the camera..." : L"No camera";
    } else {
        const int count = static_cast<int>(pictures_.size()), selected = grid_.SelectedCount();
        text = Format(count == 1 ? L"%d picture on the camera" : L"%d pictures on the camera", count);
        if (selected > 0) text += Format(L", %d selected", selected);
        if (busy_) text += L" - working...";
    }
    SendMessageW(status_, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

// Only a result that finds the queue empty posts a message: of three queued before the window gets
// to them, the first posts and one RunDeliveries runs them all. The queue must therefore be
// emptied as a whole, or the rest would have no message coming.
void MainWindow::Deliver(std::function<void()> result) {
    EnterCriticalSection(&deliveriesLock_);
    const bool first = deliveries_.empty();
    deliveries_.push_back(std::move(result));
    LeaveCriticalSection(&deliveriesLock_);
    if (first) PostMessageW(window_, WM_IMPORT_WINDOW_DELIVER, 0, 0);
}

void MainWindow::RunDeliveries() {
    // Only what has come so far: what comes meanwhile (a download's progress
    // keeps coming) waits for its own message, so that the window's other
    // messages and its painting are served in between.
    std::deque<std::function<void()>> batch;
    EnterCriticalSection(&deliveriesLock_);
    batch.swap(deliveries_);
    LeaveCriticalSection(&deliveriesLock_);
    // Run in the order queued and outside the lock, so the camera thread can go on delivering
    // while a slow result runs.
    for (auto& result : batch) result();
}

// The high word of GetQueueStatus tells what is in the queue now; the low word would tell only
// what was added since the last call.
bool MainWindow::Idle() {
    // A command posted and not yet taken, or a paint still to come (which
    // asks for the thumbnails in view), is work in hand too.
    if (HIWORD(GetQueueStatus(QS_POSTMESSAGE | QS_PAINT)) != 0) return false;
    EnterCriticalSection(&deliveriesLock_);
    const bool none = deliveries_.empty();
    LeaveCriticalSection(&deliveriesLock_);
    return none && worker_.Idle();
}

// ---- Listing and thumbnails ------------------------------------------------

void MainWindow::ListAgain() { StartListing(); }

void MainWindow::StartListing() {
    busy_ = true;
    UpdateStatus();
    worker_.Post([this] { ListOnWorker(); });
}

// Runs on the camera thread. Besides StartListing's job, the delete and capture jobs call it as
// their last step, so the busy_ they set is cleared by the Listed it delivers, whether the camera
// answers or not.
void MainWindow::ListOnWorker() {
    std::wstring why;
    std::vector<PictureEntry> pictures;
    // A failed listing may mean the camera went away: the next try connects
    // afresh.
    const bool ok = connection_.Connect(&why) && connection_.List(&pictures, &why);
    if (!ok) connection_.Disconnect();
    workerCount_ = static_cast<int>(pictures.size());
    const unsigned generation = ++workerGeneration_;
    // Comes before the Deliver below, so that it cannot drop requests the window makes from the
    // new listing.
    worker_.ForgetThumbnails();
    // A std::function must be copyable with all it holds, so the listing travels behind a shared
    // pointer and is moved out on the window's thread.
    auto shared = std::make_shared<std::vector<PictureEntry>>(std::move(pictures));
    Deliver([this, ok, shared, why, generation] { Listed(ok, std::move(*shared), why, generation); });
}

// Puts a new listing on show, with the reason and Retry when it failed. The old thumbnails go,
// because the cache finds them by item number and a number may now mean another picture.
void MainWindow::Listed(bool ok, std::vector<PictureEntry> pictures, const std::wstring& why, unsigned generation) {
    busy_ = false;
    generation_ = generation;
    connected_ = ok;
    pictures_ = std::move(pictures);
    cache_->Clear();
    grid_.SetCount(static_cast<int>(pictures_.size()));
    if (!ok) {
        ShowMessage(why, true);
    } else if (messageText_.find(L"No camera") == 0 || IsWindowVisible(retry_)) {
        // Only the message about a missing camera is taken away. The list of pictures that could
        // not be deleted is delivered just before this listing and stays readable.
        ShowMessage(L"", false);
        SetFocus(grid_.Handle());
    }
    UpdateStatus();
}

void MainWindow::LoadThumbnail(int item) {
    // On the camera thread.
    if (item >= workerCount_ || !connection_.Connected()) {
        // No result will follow, so the item is reported as done here; for an item that is read,
        // ThumbnailLoaded does it.
        worker_.ThumbnailDelivered(item);
        return;
    }
    PictureEntry entry;
    // Items count from 0, the camera's indices from 1: item 0 is read as index 1.
    entry.index = item + 1;
    ThumbnailBlock block;
    std::wstring why;
    auto bitmap = std::make_shared<UniqueBitmap>();
    if (connection_.ReadRecord(entry.index, &entry, &block, &why)) {
        *bitmap = DecodeThumbnail(block.block.Get(), block.size, cache_->Width(), cache_->Height());
    } else {
        // Remembered in the entry, so that OnNotify shows the no-preview slot and does not ask for
        // this item again at each repaint.
        entry.recordFailed = true;
    }
    const unsigned generation = workerGeneration_;
    Deliver([this, item, generation, entry, bitmap] { ThumbnailLoaded(item, generation, entry, std::move(*bitmap)); });
}

void MainWindow::ThumbnailLoaded(int item, unsigned generation, const PictureEntry& entry, UniqueBitmap bitmap) {
    worker_.ThumbnailDelivered(item);
    // Item numbers mean something only within one listing: item 5 may be another picture in the
    // next, so a result from another generation is thrown away.
    if (generation != generation_ || item < 0 || item >= static_cast<int>(pictures_.size())) return;
    PictureEntry& shown = pictures_[static_cast<std::size_t>(item)];
    shown.hasRecord = entry.hasRecord;
    shown.recordFailed = entry.recordFailed;
    shown.size = entry.size;
    shown.time = entry.time;
    shown.width = entry.width;
    shown.height = entry.height;
    cache_->Store(item, bitmap.Get());
    grid_.Redraw(item);
}

// ---- Commands --------------------------------------------------------------

void MainWindow::DeleteSelected() {
    const std::vector<int> items = grid_.Selected();
    if (items.empty() || busy_) return;
    const std::wstring question =
        items.size() == 1 ? L"Delete " + pictures_[static_cast<std::size_t>(items[0])].name + L" from the camera?"
                          : Format(L"Delete these %d pictures from the camera?", static_cast<int>(items.size()));
    if (MessageBoxW(window_, (question + L"\nThis cannot be undone.").c_str(), L"Delete pictures",
                    MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES)
        return;
    busy_ = true;
    UpdateStatus();
    // The job gets copies, because pictures_ belongs to the window's thread.
    std::vector<PictureEntry> chosen;
    for (int item : items) chosen.push_back(pictures_[static_cast<std::size_t>(item)]);
    worker_.Post([this, chosen] {
        // From the last, so that the indices still to go keep their pictures.
        std::wstring failures;
        int deleted = 0;
        // With indices 2 and 5 chosen, 5 goes first; once 2 had gone, that picture would be found
        // at 4.
        for (auto picture = chosen.rbegin(); picture != chosen.rend(); ++picture) {
            std::wstring why;
            if (connection_.Delete(picture->index, &why))
                ++deleted;
            else
                failures += (failures.empty() ? L"" : L"\n") + picture->name + L": " + why;
        }
        // With one of three refused the line reads "2 deleted; these were not:" and then its name
        // and reason; with none refused the text is empty, which hides the line.
        Deliver([this, failures, deleted] {
            ShowMessage(
                failures.empty() ? std::wstring() : Format(L"%d deleted; these were not:\n", deleted) + failures,
                false);
        });
        ListOnWorker();
    });
}

void MainWindow::Capture() {
    if (busy_ || !connected_) return;
    busy_ = true;
    UpdateStatus();
    worker_.Post([this] {
        std::wstring taken, why;
        const bool ok = connection_.Capture(&taken, &why);
        Deliver([this, ok, taken, why] {
            ShowMessage(ok ? std::wstring() : why, false);
            SendMessageW(status_, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>((L"Took " + taken).c_str()));
        });
        ListOnWorker();
    });
}

void MainWindow::CameraSettings() {
    // The plug-in's dialog is a camera call like any other: it waits its turn
    // on the camera thread, and is modal over this window from there.
    HWND owner = window_;
    worker_.Post([this, owner] {
        std::wstring why;
        if (!connection_.ShowDialog(owner, &why)) Deliver([this, why] { ShowMessage(why, false); });
    });
}

void MainWindow::OpenFolder() {
    const std::wstring folder = settings_.Choices().destination;
    if (folder.empty()) {
        ShowMessage(L"No pictures have been imported yet, so there is no folder to open.", false);
        return;
    }
    const HINSTANCE result = ShellExecuteW(window_, L"open", folder.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    // ShellExecuteW answers with a number above 32 when it worked; 32 or less is an error code,
    // such as 2 for a file not found.
    if (reinterpret_cast<INT_PTR>(result) <= 32)
        ShowMessage(L"The folder " + folder + L" could not be opened (Windows error " +
                        Format(L"%d", static_cast<int>(reinterpret_cast<INT_PTR>(result))) + L").",
                    false);
}

// Hands copies of the selected pictures to a new ImportSession. One that does not start is dropped
// and busy_ stays false; one that does keeps busy_ set until ImportEnded. The session object
// outlives its import, which is why WM_CLOSE asks Ended().
void MainWindow::Import() {
    const std::vector<int> items = grid_.Selected();
    if (busy_ || !connected_) return;
    if (items.empty()) {
        ShowMessage(L"Select the pictures to import first (Ctrl+A selects them all).", false);
        return;
    }
    std::vector<PictureEntry> chosen;
    for (int item : items) chosen.push_back(pictures_[static_cast<std::size_t>(item)]);
    import_ = std::make_unique<ImportSession>(*this, std::move(chosen));
    if (!import_->Start()) {
        import_.reset();
        return;
    }
    busy_ = true;
    UpdateStatus();
}

// When the window is waiting to close, WM_CLOSE is posted and not sent, so the caller returns
// before the window goes, and no listing is started.
void MainWindow::ImportEnded(bool listAgain) {
    busy_ = false;
    if (closeAfterImport_) {
        PostMessageW(window_, WM_CLOSE, 0, 0);
        return;
    }
    if (listAgain) StartListing();
    UpdateStatus();
}

void MainWindow::SetView(bool details) {
    grid_.ShowDetails(details);
    settings_.SaveDetailsView(details);
}

void MainWindow::SavePlacement() {
    WINDOWPLACEMENT placement = {};
    placement.length = sizeof placement;
    if (GetWindowPlacement(window_, &placement)) settings_.SavePlacement(placement);
}

void MainWindow::OnCommand(int command) {
    switch (command) {
        case IDM_IMPORT:
            Import();
            break;
        case IDM_OPEN_FOLDER:
            OpenFolder();
            break;
        case IDM_EXIT:
            PostMessageW(window_, WM_CLOSE, 0, 0);
            break;
        case IDM_SELECT_ALL:
            grid_.SelectAll();
            SetFocus(grid_.Handle());
            break;
        case IDM_DELETE:
            DeleteSelected();
            break;
        case IDM_VIEW_THUMBNAILS:
        case IDM_VIEW_DETAILS:
        case IDM_VIEW_TOGGLE:
            SetView(command == IDM_VIEW_TOGGLE ? !grid_.Details() : command == IDM_VIEW_DETAILS);
            break;
        case IDM_REFRESH:
        case IDM_RETRY:
        case IDC_RETRY:
            if (!busy_) StartListing();
            break;
        case IDM_CAPTURE:
            Capture();
            break;
        case IDM_CAMERA_SETTINGS:
            CameraSettings();
            break;
        default:
            break;
    }
}

LRESULT MainWindow::OnNotify(NMHDR* header) {
    if (header->idFrom != IDC_PICTURES) return 0;
    switch (header->code) {
        case LVN_GETDISPINFOW: {
            auto* info = reinterpret_cast<NMLVDISPINFOW*>(header);
            const int item = info->item.iItem;
            // Listed replaces pictures_ before it tells the grid the new count, so for a moment
            // the list view may know more items than there are.
            if (item < 0 || item >= static_cast<int>(pictures_.size())) return 0;
            const PictureEntry& picture = pictures_[static_cast<std::size_t>(item)];
            int slot = cache_->Find(item);
            // Pictures come into view here: the list view asks only for what
            // it shows.
            const bool wanted = slot < 0 || !picture.hasRecord;
            // Asked for when the thumbnail is not cached or the record has not come, which the
            // details view needs for size and time. A failed record is not tried again until a new
            // listing replaces the entry.
            if (wanted && !picture.recordFailed && connected_) worker_.WantThumbnail(item);
            if (slot < 0) slot = picture.recordFailed ? ThumbnailCache::kNoPreviewSlot : ThumbnailCache::kLoadingSlot;
            grid_.Answer(info, picture, slot);
            return 0;
        }
        case LVN_ITEMCHANGED:
        // A range picked with Shift in a virtual list comes as one LVN_ODSTATECHANGED and not item
        // by item.
        case LVN_ODSTATECHANGED:
            UpdateStatus();
            return 0;
        case NM_DBLCLK:
        case LVN_ITEMACTIVATE:
            Import();
            return 0;
        default:
            return 0;
    }
}

// Each popup is given the whole list of commands as it opens; those it does not hold are passed
// over.
void MainWindow::OnInitMenu(HMENU menu) {
    const bool ready = connected_ && !busy_;
    const bool chosen = ready && grid_.SelectedCount() > 0;
    const auto enable = [menu](int command, bool on) {
        EnableMenuItem(menu, command, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED));
    };
    enable(IDM_IMPORT, chosen);
    enable(IDM_DELETE, chosen);
    enable(IDM_SELECT_ALL, connected_ && !pictures_.empty());
    enable(IDM_CAPTURE, ready);
    enable(IDM_REFRESH, !busy_);
    CheckMenuRadioItem(menu, IDM_VIEW_THUMBNAILS, IDM_VIEW_DETAILS,
                       grid_.Details() ? IDM_VIEW_DETAILS : IDM_VIEW_THUMBNAILS, MF_BYCOMMAND);
}

// Some messages, WM_GETMINMAXINFO among them, come before WM_NCCREATE, while the user data is
// still null, and get the default handling. window_ is set here because CreateChildren needs it
// before CreateWindowExW has returned.
LRESULT CALLBACK MainWindow::Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* self = static_cast<MainWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        self->window_ = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    return self != nullptr ? self->Handle(message, wParam, lParam) : DefWindowProcW(window, message, wParam, lParam);
}

LRESULT MainWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE:
            return CreateChildren() ? 0 : -1;
        case WM_SIZE:
            Layout();
            return 0;
        case WM_GETMINMAXINFO: {
            auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
            limits->ptMinTrackSize.x = Scaled(kMinimumWidth);
            limits->ptMinTrackSize.y = Scaled(kMinimumHeight);
            return 0;
        }
        case WM_SETFOCUS:
            SetFocus(IsWindowVisible(retry_) ? retry_ : grid_.Handle());
            return 0;
        case WM_COMMAND:
            OnCommand(LOWORD(wParam));
            return 0;
        case WM_NOTIFY:
            return OnNotify(reinterpret_cast<NMHDR*>(lParam));
        case WM_INITMENUPOPUP:
            OnInitMenu(reinterpret_cast<HMENU>(wParam));
            return 0;
        case WM_IMPORT_WINDOW_DELIVER:
            RunDeliveries();
            return 0;
        case WM_IMPORT_WINDOW_IDLE:
            RunDeliveries();
            return Idle() ? 1 : 0;
        case WM_CLOSE:
            // Closed while it imports: the import stops as Cancel stops it,
            // and the window closes once it has.
            if (import_ && !import_->Ended()) {
                closeAfterImport_ = true;
                import_->Cancel();
                return 0;
            }
            DestroyWindow(window_);
            return 0;
        case WM_DESTROY:
            SavePlacement();
            PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProcW(window_, message, wParam, lParam);
    }
}

// The control classes must be registered before Create makes the children. On success only the
// window's user data still holds the object, until RunImportWindow takes it over and later frees
// it; on failure it is deleted at once.
HWND CreateImportWindow(HINSTANCE instance, const ImportWindowOptions& options, int show) {
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_LISTVIEW_CLASSES | ICC_BAR_CLASSES | ICC_PROGRESS_CLASS};
    InitCommonControlsEx(&controls);
    auto window = std::make_unique<MainWindow>(instance, options);
    if (!window->Create(show)) return nullptr;
    return window.release()->Handle();
}

int RunImportWindow(HWND handle) {
    // Fetched while the handle is valid and owned until the loop has ended, so the destructor
    // stops the camera thread after WM_QUIT.
    std::unique_ptr<MainWindow> window(reinterpret_cast<MainWindow*>(GetWindowLongPtrW(handle, GWLP_USERDATA)));
    MSG message = {};
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        // The order matters: the import's dialog sees the keys first, then the accelerators, then
        // IsDialogMessageW for Tab between the grid and Retry. IsWindow is asked because messages
        // may still come between the window's end and WM_QUIT.
        if (window->import_ && window->import_->Dialog(&message)) continue;
        if (IsWindow(handle) && TranslateAcceleratorW(handle, window->accelerators_, &message)) continue;
        if (IsWindow(handle) && IsDialogMessageW(handle, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return static_cast<int>(message.wParam);
}

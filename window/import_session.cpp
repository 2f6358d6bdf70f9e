/*
 * Carries one import from the options dialog to the summary. Start runs the modal options dialog,
 * saves what it accepted, opens the progress dialog and posts Run to the camera worker. There a
 * WindowObserver puts the import library's reports into Shared under its lock, and the progress
 * dialog reads a copy on its timer. When the run ends, Finished is delivered to the window, closes
 * the progress dialog and puts up the summary. Cancel goes the other way, as a flag the observer
 * reads.
 */
#include "import_session.h"

#include <commctrl.h>
#include <shellapi.h>
#include <shlobj.h>

#include <functional>

#include "import_observer.h"
#include "main_window.h"
#include "name_pattern.h"
#include "picture_import.h"
#include "text_encoding.h"
#include "unique_owner.h"
#include "wide_text.h"
#include "window_ids.h"

namespace {

// The bars' scale: fine enough for a smooth bar, within what XP's progress
// bar takes (a 16-bit range without PBM_SETRANGE32).
constexpr int kBarScale = 1000;

// The progress dialog's clock: ten updates a second.
constexpr UINT_PTR kProgressTimer = 1;
constexpr UINT kProgressIntervalMs = 100;

// Each day's pictures in a folder of their own, inside the destination.
const char kDatedFolder[] = "%Y-%m-%d/";

std::wstring Wide(const std::string& utf8) { return common::WideFromUtf8(utf8); }
std::string Utf8(const std::wstring& wide) { return common::Utf8FromWide(wide); }

// The buffer has one place more than the text, for the null GetWindowTextW writes, and is then cut
// back: "abc" needs 4 characters and ends as 3.
std::wstring DialogText(HWND dialog, int id) {
    HWND control = GetDlgItem(dialog, id);
    const int length = GetWindowTextLengthW(control);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    GetWindowTextW(control, &text[0], length + 1);
    text.resize(static_cast<std::size_t>(length));
    return text;
}

// A place on the bar from 0 to kBarScale: 300 of 1200 gives 250. A total of 0 gives an empty bar
// instead of a division by zero, and anything at or past the total a full one. The product is
// taken in double, so large byte counts cannot overflow it.
int Fraction(uint64_t done, uint64_t total) {
    if (total == 0) return 0;
    if (done >= total) return kBarScale;
    return static_cast<int>(static_cast<double>(done) * kBarScale / static_cast<double>(total));
}

// Assumes the rest comes at the average speed so far: 30,000,000 of 120,000,000 bytes in 10,000 ms
// leaves 90,000,000, so 30 seconds. The text is empty in the first second and before any byte,
// when there is no speed to go by, and when nothing is left, which also keeps the unsigned
// subtraction from wrapping.
std::wstring TimeLeftText(const RunFigures& run) {
    if (run.bytesDone == 0 || run.elapsedMs < 1000 || run.bytesTotal <= run.bytesDone) return std::wstring();
    const double seconds = static_cast<double>(run.bytesTotal - run.bytesDone) * run.elapsedMs / 1000.0 /
                           static_cast<double>(run.bytesDone);
    const unsigned whole = static_cast<unsigned>(seconds + 0.5);
    // Less than half a second rounds to 0 and is shown as 1. Longer times are split up: 3725
    // seconds reads 1:02:05.
    if (whole < 60) return Format(L"About %u seconds left", whole < 1 ? 1 : whole);
    if (whole < 3600) return Format(L"About %u:%02u left", whole / 60, whole % 60);
    return Format(L"About %u:%02u:%02u left", whole / 3600, whole / 60 % 60, whole % 60);
}

// Owns the item list SHBrowseForFolderW returns, which the caller has to free with the task
// allocator.
struct ItemIdListPolicy {
    using Value = LPITEMIDLIST;
    static Value Invalid() noexcept { return nullptr; }
    void Close(Value list) const noexcept { CoTaskMemFree(list); }
};

// The shell's folder dialog (OLE is set up on the window's thread).
bool BrowseForFolder(HWND owner, const std::wstring&, std::wstring* chosen) {
    BROWSEINFOW browse = {};
    browse.hwndOwner = owner;
    browse.lpszTitle = L"Choose the folder to save the pictures into:";
    browse.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
    const common::UniqueOwner<ItemIdListPolicy> folder(SHBrowseForFolderW(&browse));
    wchar_t path[MAX_PATH] = {};
    // The list is null when the user cancels, and an item without a file system path is refused
    // too; `chosen` is then left as it was.
    if (!folder || !SHGetPathFromIDListW(folder.Get(), path)) return false;
    *chosen = path;
    return true;
}

// Empty when the shell cannot name the folder; the options dialog then opens without a
// destination, and AcceptOptions insists on one.
std::wstring MyPictures() {
    wchar_t path[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_MYPICTURES, nullptr, SHGFP_TYPE_CURRENT, path))) return std::wstring();
    return path;
}

}  // namespace

// What the run on the camera thread (and the camera library's thread, for
// progress) shares with the window: the figures of the picture in hand, the
// failures so far, and the Cancel request.
struct ImportSession::Shared {
    Shared() { InitializeCriticalSection(&lock); }
    ~Shared() { DeleteCriticalSection(&lock); }
    Shared(const Shared&) = delete;
    Shared& operator=(const Shared&) = delete;

    CRITICAL_SECTION lock;
    // Set to 1 by Cancel and never set back. Both threads reach it through interlocked calls, so
    // it needs no lock.
    volatile LONG cancel = 0;
    // Under the lock:
    PictureEvent picture;
    uint64_t pictureBytes = 0;
    RunFigures run;
    std::wstring failures;
};

namespace {

// The import's reports arrive here off the window's thread, so nothing in this class touches a
// window: it only stores figures and text for the dialogs to pick up.
class WindowObserver : public ImportObserver {
public:
    explicit WindowObserver(ImportSession::Shared& shared) : shared_(shared) {}

    // Exchanging 0 for 0 changes nothing and serves as an atomic read.
    bool StopRequested() override { return InterlockedCompareExchange(&shared_.cancel, 0, 0) != 0; }
    // No picture is in hand yet: the null leaves the stored one alone, and only the run's figures
    // count.
    void RunPlanned(const RunFigures& run) override { Store(nullptr, 0, run); }
    void DownloadStarted(const PictureEvent& picture, const RunFigures& run) override { Store(&picture, 0, run); }
    void DownloadProgress(const PictureEvent& picture, uint64_t bytesDone, const RunFigures& run) override {
        Store(&picture, bytesDone, run);
    }
    // The file of a picture is written while the next one downloads, so its
    // download ends after the next has begun: only the run's figures then.
    void DownloadFinished(const PictureEvent& picture, const char*, const RunFigures& run) override {
        EnterCriticalSection(&shared_.lock);
        // With picture 4 on show, the end of picture 3 leaves the name and bytes of 4 in place and
        // updates the run alone. With 3 still on show, its bar is filled to its full size.
        const bool current = shared_.picture.position == picture.position;
        LeaveCriticalSection(&shared_.lock);
        if (current) return Store(&picture, picture.size, run);
        EnterCriticalSection(&shared_.lock);
        shared_.run = run;
        LeaveCriticalSection(&shared_.lock);
    }
    void PictureFinished(const PictureEvent& picture, const PictureResult& result) override {
        // A picture that did not fail is still listed when its result carries an error text.
        if (result.picture != ItemOutcome::kFailed && result.error.empty()) return;
        EnterCriticalSection(&shared_.lock);
        shared_.failures += Wide(picture.name) + L": " + Wide(result.error) + L"\r\n";
        LeaveCriticalSection(&shared_.lock);
    }
    void Notice(const PictureEvent* picture, NoticeKind kind, const std::string& text) override {
        // Only failures of the run as a whole are added here; PictureFinished writes the lines for
        // single pictures.
        if (picture != nullptr || kind != NoticeKind::kFailure) return;
        EnterCriticalSection(&shared_.lock);
        shared_.failures += Wide(text) + L"\r\n";
        LeaveCriticalSection(&shared_.lock);
    }

private:
    // The newest figures only: the dialog shows them on its own clock, so a
    // fast camera's thousands of reports cost no repaint each.
    void Store(const PictureEvent* picture, uint64_t bytes, const RunFigures& run) {
        // Picture, bytes and run change under one hold of the lock, so the dialog cannot pair one
        // picture's name with another's byte count.
        EnterCriticalSection(&shared_.lock);
        if (picture != nullptr) shared_.picture = *picture;
        shared_.pictureBytes = bytes;
        shared_.run = run;
        LeaveCriticalSection(&shared_.lock);
    }

    ImportSession::Shared& shared_;
};

}  // namespace

ImportSession::ImportSession(MainWindow& window, std::vector<PictureEntry> pictures)
    : window_(window), pictures_(std::move(pictures)), shared_(std::make_shared<Shared>()) {}

// The dialogs keep a bare pointer to the session and so must go with it. The posted run and its
// delivered end hold one as well: once started, the session has to live until Ended() is true.
ImportSession::~ImportSession() {
    if (progress_ != nullptr) DestroyWindow(progress_);
    if (summary_ != nullptr) DestroyWindow(summary_);
}

bool ImportSession::Start() {
    choices_ = window_.Settings().Choices();
    if (choices_.destination.empty()) choices_.destination = MyPictures();
    // Modal: the call returns when OptionsCommand ends the dialog. Any result but IDOK, a dialog
    // that could not be created included, leaves the settings unsaved and nothing posted.
    if (DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_IMPORT_OPTIONS), window_.Handle(),
                        &ImportSession::OptionsProcedure, reinterpret_cast<LPARAM>(this)) != IDOK)
        return false;
    window_.Settings().SaveChoices(choices_);
    folder_ = choices_.destination;
    progress_ = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_IMPORT_PROGRESS), window_.Handle(),
                                   &ImportSession::ProgressProcedure, reinterpret_cast<LPARAM>(this));
    // Filled before it is shown, so the dialog does not appear with the texts of its template.
    ShowProgress();
    if (progress_ != nullptr) {
        // A timer's message comes only when nothing else waits, the dialog's
        // painting included.
        SetTimer(progress_, kProgressTimer, kProgressIntervalMs, nullptr);
        ShowWindow(progress_, SW_SHOW);
    }
    // Posted last, as the camera thread may start at once and reads choices_ and folder_ without a
    // lock. The import runs even when the progress dialog could not be created; it is then merely
    // unseen.
    window_.Worker().Post([this] { Run(); });
    return true;
}

// Only asks: the run goes on until the observer is next questioned, and the dialog stays up until
// Finished. The button is disabled as one request is enough, and ShowProgress leaves the time line
// alone once the flag is set, so the text written here stays.
void ImportSession::Cancel() {
    InterlockedExchange(&shared_->cancel, 1);
    if (progress_ == nullptr) return;
    EnableWindow(GetDlgItem(progress_, IDCANCEL), FALSE);
    SetDlgItemTextW(progress_, IDC_TIME_LEFT, L"Stopping after the picture in hand...");
}

// True means a dialog has dealt with the message, and the message loop must not translate or
// dispatch it again.
bool ImportSession::Dialog(MSG* message) {
    for (HWND dialog : {progress_, summary_})
        if (dialog != nullptr && IsDialogMessageW(dialog, message)) return true;
    return false;
}

// Dated folders with an empty pattern give "%Y-%m-%d/%n%e", as the folder part needs a file name
// after it. Without dated folders an empty pattern stays empty, and ShowExample then shows the
// picture's own name.
std::string ImportSession::Pattern(const ImportChoices& choices) {
    const std::string pattern = Utf8(choices.pattern);
    if (!choices.datedFolders) return pattern;
    return kDatedFolder + (pattern.empty() ? std::string("%n%e") : pattern);
}

// Reads the controls without touching choices_, so the example can follow each edit while a
// cancelled dialog changes nothing.
ImportChoices ImportSession::ChoicesIn(HWND dialog) {
    ImportChoices choices;
    choices.destination = DialogText(dialog, IDC_DESTINATION);
    choices.pattern = DialogText(dialog, IDC_PATTERN);
    choices.datedFolders = IsDlgButtonChecked(dialog, IDC_DATED_FOLDERS) == BST_CHECKED;
    choices.deleteAfter = IsDlgButtonChecked(dialog, IDC_DELETE_AFTER) == BST_CHECKED;
    return choices;
}

// ---- The options dialog ------------------------------------------------------

INT_PTR CALLBACK ImportSession::OptionsProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        // Kept with the dialog so that later messages find the session.
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        auto* self = reinterpret_cast<ImportSession*>(lParam);
        const int count = static_cast<int>(self->pictures_.size());
        SetDlgItemTextW(dialog, IDC_IMPORT_COUNT,
                        (count == 1 ? L"Import " + self->pictures_[0].name + L" from the camera."
                                    : Format(L"Import %d pictures from the camera.", count))
                            .c_str());
        SetDlgItemTextW(dialog, IDC_DESTINATION, self->choices_.destination.c_str());
        SetDlgItemTextW(dialog, IDC_PATTERN, self->choices_.pattern.c_str());
        // Dated folders are the import library's to make; offered only where
        // it takes a pattern with folders.
        ImportChoices dated;
        dated.datedFolders = true;
        ImportOptions probe;
        probe.namePattern = Pattern(dated);
        const bool folders = CheckImportOptions(probe).empty();
        EnableWindow(GetDlgItem(dialog, IDC_DATED_FOLDERS), folders ? TRUE : FALSE);
        // Where the probe was refused, the box is cleared as well as disabled; otherwise a saved
        // choice of dated folders would make every pattern unusable with no way to turn it off.
        CheckDlgButton(dialog, IDC_DATED_FOLDERS, folders && self->choices_.datedFolders ? BST_CHECKED : BST_UNCHECKED);
        // Starts unchecked whatever was chosen last time, so deleting from the camera takes a
        // fresh tick for each import.
        CheckDlgButton(dialog, IDC_DELETE_AFTER, BST_UNCHECKED);
        self->ShowExample(dialog);
        return TRUE;
    }
    // Windows sends a dialog some messages, WM_SETFONT among them, before WM_INITDIALOG; no
    // pointer is stored then.
    auto* self = reinterpret_cast<ImportSession*>(GetWindowLongPtrW(dialog, DWLP_USER));
    if (self == nullptr || message != WM_COMMAND) return FALSE;
    return self->OptionsCommand(dialog, LOWORD(wParam), HIWORD(wParam)) ? TRUE : FALSE;
}

bool ImportSession::OptionsCommand(HWND dialog, int id, int code) {
    switch (id) {
        case IDC_PATTERN:
        case IDC_DESTINATION:
            if (code == EN_CHANGE) ShowExample(dialog);
            return true;
        case IDC_DATED_FOLDERS:
            ShowExample(dialog);
            return true;
        case IDC_BROWSE: {
            std::wstring chosen;
            const auto& pick = window_.Options().pickFolder;
            const std::wstring start = DialogText(dialog, IDC_DESTINATION);
            // A picker given in the window's options takes the place of the shell's dialog. When
            // the user backs out of either, the field keeps its text.
            if (pick ? pick(dialog, start, &chosen) : BrowseForFolder(dialog, start, &chosen))
                SetDlgItemTextW(dialog, IDC_DESTINATION, chosen.c_str());
            return true;
        }
        case IDOK:
            // After a refusal the dialog stays open with the entries as typed.
            if (AcceptOptions(dialog)) EndDialog(dialog, IDOK);
            return true;
        case IDCANCEL:
            EndDialog(dialog, IDCANCEL);
            return true;
        default:
            return false;
    }
}

// Puts the pattern through the same check as AcceptOptions, so a fault shows while typing and not
// only on OK.
void ImportSession::ShowExample(HWND dialog) const {
    const ImportChoices choices = ChoicesIn(dialog);
    ImportOptions options;
    options.namePattern = Pattern(choices);
    const std::string fault = CheckImportOptions(options);
    std::wstring text;
    if (!fault.empty()) {
        text = L"This pattern cannot be used: " + Wide(fault);
    } else {
        // A picture whose time the grid has read, where there is one.
        const PictureEntry* example = &pictures_.front();
        // When no record has been read yet, the first picture serves, with a zero time.
        for (const PictureEntry& picture : pictures_)
            if (picture.hasRecord) {
                example = &picture;
                break;
            }
        const PictureEntry& first = *example;
        PictureFacts facts;
        facts.name = common::Utf8FromAnsi(first.cameraName.c_str());
        facts.time = first.time;
        facts.index = first.index;
        std::wstring name =
            options.namePattern.empty() ? first.name : Wide(ExpandNamePattern(options.namePattern, facts));
        // Patterns separate folders with a slash, and the example shows them the Windows way:
        // D:\Photos with day/a.jpg reads D:\Photos\day\a.jpg. A destination already ending in a
        // backslash, such as D:\, gets no second one.
        for (wchar_t& c : name)
            if (c == L'/') c = L'\\';
        std::wstring folder = choices.destination;
        if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
        text = L"For example: " + folder + name;
    }
    SetDlgItemTextW(dialog, IDC_EXAMPLE, text.c_str());
}

// Each check runs only when those before it passed, so the message names the first fault, and
// PrepareFolder is not called for choices already refused. choices_ changes only when all pass,
// which is why Start can save it as it stands.
bool ImportSession::AcceptOptions(HWND dialog) {
    const ImportChoices choices = ChoicesIn(dialog);
    ImportOptions options;
    options.namePattern = Pattern(choices);
    std::string fault = CheckImportOptions(options);
    if (fault.empty() && choices.destination.empty()) fault = "no folder is given: name the folder to save into";
    if (fault.empty()) fault = PrepareFolder(Utf8(choices.destination));
    if (fault.empty()) {
        choices_ = choices;
        return true;
    }
    MessageBoxW(dialog, (L"The pictures cannot be imported: " + Wide(fault)).c_str(), L"Import Pictures",
                MB_OK | MB_ICONERROR);
    return false;
}

// ---- The run -----------------------------------------------------------------

void ImportSession::Run() {
    // On the camera thread.
    CameraConnection& camera = window_.Connection();
    ImportReport report;
    WindowObserver observer(*shared_);
    // A missing connection becomes a refused report and takes the same way out as a finished run,
    // so the progress dialog still closes and the summary gives the cause.
    if (!camera.Connected()) {
        report.refused = "the camera is not connected";
    } else {
        CameraAccess access;
        // Borrowed from the connection for the length of this job. The worker runs one job at a
        // time, so no other command can use or close the connection meanwhile.
        access.exports = &camera.Module().Exports();
        access.connection = camera.Handle();
        ImportOptions options;
        options.namePattern = Pattern(choices_);
        options.deleteAfter = choices_.deleteAfter;
        std::vector<PictureRef> pictures;
        for (const PictureEntry& entry : pictures_)
            pictures.push_back(PictureRef{entry.index, common::Utf8FromAnsi(entry.cameraName.c_str())});
        PictureImport import(access, Utf8(folder_), options, &observer, false);
        report = import.Run(pictures);
    }
    // The report is copied to the heap because this function's locals are gone when the window
    // gets to it. Finished has to run on the window's thread: a window can be destroyed only by
    // the thread that created it.
    auto finished = std::make_shared<ImportReport>(report);
    window_.Deliver([this, finished] { Finished(*finished); });
}

INT_PTR CALLBACK ImportSession::ProgressProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        for (int bar : {IDC_OVERALL_BAR, IDC_PICTURE_BAR})
            SendDlgItemMessageW(dialog, bar, PBM_SETRANGE, 0, MAKELPARAM(0, kBarScale));
        return TRUE;
    }
    auto* self = reinterpret_cast<ImportSession*>(GetWindowLongPtrW(dialog, DWLP_USER));
    // The button, Escape and the close box all arrive as IDCANCEL. None of them closes the dialog,
    // since the picture in hand still has to end.
    if (self != nullptr && message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) {
        self->Cancel();
        return TRUE;
    }
    if (self != nullptr && message == WM_TIMER && wParam == kProgressTimer) {
        self->ShowProgress();
        return TRUE;
    }
    return FALSE;
}

void ImportSession::ShowProgress() {
    if (progress_ == nullptr) return;
    // Copied out first, so the camera's thread is not held at the lock while the controls are
    // updated.
    EnterCriticalSection(&shared_->lock);
    const PictureEvent picture = shared_->picture;
    const uint64_t bytes = shared_->pictureBytes;
    const RunFigures run = shared_->run;
    LeaveCriticalSection(&shared_->lock);
    const std::size_t count = pictures_.size();
    // Positions count from 1; 0 means that no picture has begun, and "Picture 1" is shown while
    // getting ready.
    const std::size_t position = picture.position == 0 ? 1 : picture.position;
    SetDlgItemTextW(
        progress_, IDC_OVERALL_TEXT,
        Format(L"Picture %u of %u (%s of %s)", static_cast<unsigned>(position), static_cast<unsigned>(count),
               SizeText(run.bytesDone).c_str(), SizeText(run.bytesTotal).c_str())
            .c_str());
    // Without a byte total the bar goes by pictures: 3 of 12 done stands at 250 of 1000.
    const uint64_t overallDone = run.bytesTotal != 0 ? run.bytesDone : run.picturesDone;
    const uint64_t overallTotal = run.bytesTotal != 0 ? run.bytesTotal : count;
    SendDlgItemMessageW(progress_, IDC_OVERALL_BAR, PBM_SETPOS, Fraction(overallDone, overallTotal), 0);
    SetDlgItemTextW(progress_, IDC_PICTURE_TEXT,
                    picture.name.empty()
                        ? L"Getting ready..."
                        : (Wide(picture.name) + L": " + SizeText(bytes) + L" of " + SizeText(picture.size)).c_str());
    SendDlgItemMessageW(progress_, IDC_PICTURE_BAR, PBM_SETPOS, Fraction(bytes, picture.size), 0);
    if (InterlockedCompareExchange(&shared_->cancel, 0, 0) == 0)
        SetDlgItemTextW(progress_, IDC_TIME_LEFT, TimeLeftText(run).c_str());
}

// ---- The end -----------------------------------------------------------------

void ImportSession::Finished(const ImportReport& report) {
    ended_ = true;
    // Destroying the dialog ends its timer too. The handle is cleared so that neither Dialog nor
    // the destructor uses it again.
    if (progress_ != nullptr) DestroyWindow(progress_);
    progress_ = nullptr;
    ShowSummary(report);
    // Pictures deleted from the camera leave the grid.
    window_.ImportEnded(report.deleted > 0);
}

void ImportSession::ShowSummary(const ImportReport& report) {
    std::wstring text =
        Format(report.pictures.saved == 1 ? L"%d picture saved into %s." : L"%d pictures saved into %s.",
               report.pictures.saved, folder_.c_str());
    if (report.pictures.skipped > 0) text += Format(L"\n%d skipped: already there.", report.pictures.skipped);
    if (report.pictures.failed > 0) text += Format(L"\n%d failed.", report.pictures.failed);
    if (report.deleted > 0) text += Format(L"\n%d deleted from the camera.", report.deleted);
    if (report.interrupted) text += Format(L"\nCancelled: %d not imported.", report.NotReached());
    if (report.stop.stopped) text += L"\nStopped: " + Wide(report.stop.cause) + L".";
    // A refusal replaces the whole text, as the counts gathered above would say nothing useful.
    if (!report.refused.empty()) text = L"Nothing was imported: " + Wide(report.refused) + L".";
    EnterCriticalSection(&shared_->lock);
    std::wstring failures = shared_->failures;
    LeaveCriticalSection(&shared_->lock);
    // The box answers "not imported, and why": pictures a Cancel or a stop
    // never reached are not imported either, though none of them failed.
    const int notReached = report.NotReached();
    // With six pictures not reached after a Cancel, this adds "6 pictures: cancelled before they
    // were saved."
    if (notReached > 0)
        failures += Format(notReached == 1 ? L"%d picture: %s before it was saved.\r\n"
                                           : L"%d pictures: %s before they were saved.\r\n",
                           notReached, report.interrupted ? L"cancelled" : L"the import stopped");
    if (failures.empty()) failures = L"None.";
    summary_ = CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_IMPORT_SUMMARY), window_.Handle(),
                                  &ImportSession::SummaryProcedure, reinterpret_cast<LPARAM>(this));
    // Without the summary the import still ends properly: Finished goes on to tell the main
    // window.
    if (summary_ == nullptr) return;
    SetDlgItemTextW(summary_, IDC_SUMMARY_TEXT, text.c_str());
    SetDlgItemTextW(summary_, IDC_FAILURES, failures.c_str());
    ShowWindow(summary_, SW_SHOW);
}

INT_PTR CALLBACK ImportSession::SummaryProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        return TRUE;
    }
    auto* self = reinterpret_cast<ImportSession*>(GetWindowLongPtrW(dialog, DWLP_USER));
    if (self == nullptr || message != WM_COMMAND) return FALSE;
    if (LOWORD(wParam) == IDC_OPEN_FOLDER) {
        // folder_ keeps the run's destination for as long as the summary is up.
        ShellExecuteW(dialog, L"open", self->folder_.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
        return TRUE;
    }
    if (LOWORD(wParam) == IDCANCEL) {
        // A modeless dialog is closed with DestroyWindow, not EndDialog. The cleared handle keeps
        // Dialog and the destructor off a window that is gone.
        DestroyWindow(dialog);
        self->summary_ = nullptr;
        return TRUE;
    }
    return FALSE;
}

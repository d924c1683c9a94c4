/*
 * Shows the selected file in place of a pane's list, as decoded text or through the shell preview
 * control, beside a list of the folder's files. ShowFilePreview covers the pane, browses the list
 * and starts a timer that selects the pane's item there; selection changes then go through
 * UpdatePreview, which asks DecidePreview for the kind. HideFilePreview undoes this and carries
 * the selection back. PreviewPrev holds the path on show and decides whether an update or a late
 * text is still wanted, while IsInit shuts out list events during set-up and after leaving.
 */
#include "Zivuvuru/Pane/FilePreview.h"

#include <shlobj.h>

#include <utility>

#include "Common/Logger.h"
#include "Common/XWindow.h"
#include "Fuzzy/Collection.h"
#include "Fuzzy/Menu.h"
#include "Platform/Runtime/Exception.h"
#include "Platform/Runtime/FileNames.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/Shell/Pidl.h"
#include "Platform/ShellView/FilePreviewControl.h"
#include "Platform/Text/TextFile.h"
#include "Platform/Text/TextView.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/Beep.h"
#include "Platform/Ui/Clipboard.h"
#include "Platform/Ui/Label.h"
#include "Platform/Ui/Panel.h"
#include "Platform/Ui/SpeedButton.h"
#include "Platform/Ui/Timer.h"
#include "Platform/Ui/WindowClass.h"
#include "Zivuvuru/Settings/ViewCodes.h"
#include "Zivuvuru/Pane/CoverFormUpdate.h"
#include "Zivuvuru/View/JamExtensions.h"
#include "Zivuvuru/Shell/PaneLaunch.h"
#include "Zivuvuru/Pane/Zivuvuru.h"

namespace
{

// A COLORREF is laid out as 0xBBGGRR, so this is blue FF, green DF, red BF: a light blue.
constexpr COLORREF DividerColor = 0xFFDFBF;
// In milliseconds. With the tick limit below, the search ends after about 50 * 100 ms = 5 seconds.
constexpr unsigned SelectTimerInterval = 100;
// The file list has no event for a finished listing: the timer looks for the item to select for this
// many ticks at most.
constexpr int SelectTimerMaxTicks = 50;
// Before scaling: both the list's width and the divider's position pass it through Scale and must
// stay in step.
constexpr int FileListWidth = 240;
// Replaces the old selection instead of adding to it, and scrolls the row into view.
constexpr UINT SelectOnly = SVSI_SELECT | SVSI_DESELECTOTHERS | SVSI_FOCUSED | SVSI_ENSUREVISIBLE;

// Files that start a program or install something when opened.
// An internet shortcut opens its target, which may be a program on a share or a local path.
constexpr const wchar_t *ProgramExtensions[] = {L".exe", L".com", L".bat", L".cmd", L".pif", L".scr",
                                                L".lnk", L".url", L".msi", L".msp", L".cpl", L".hta"};

// While this is empty, CollectHighlighters takes the default highlighters.
std::function<std::vector<Text::HighlighterFilter>()> highlighterSource;

// The spare form, made at idle so that the first preview opens fast.
Ui::ComponentRef<TfrmFilePreview> spareForm;

// A folder for the preview is a container that is not also a file (an archive the shell browses is a file).
bool IsFolderItem(const Shl::ShellItem &item)
{
    const ULONG attributes = item.Attributes(SFGAO_FOLDER | SFGAO_STREAM);
    return (attributes & SFGAO_FOLDER) && !(attributes & SFGAO_STREAM);
}

// The file list of the preview: the program's own list view, listing files only.
class TPreviewFileList : public TJamSystemShellView
{
  public:
    explicit TPreviewFileList(Ui::TComponent *owner) : TJamSystemShellView(owner)
    {
        OnAdmit = [](const Shl::TAdmitItem &item) {
            return !IsFolderItem(Shl::ShellItem(Shl::Pidl::Copy(item.IdList())));
        };
    }
};

// The call returns 0 when the variable is missing or empty, and the needed size when the buffer is
// too small. Both cases fall back to a fixed list, so that PathLabelOpens still refuses the usual
// script types.
std::wstring PathExtList()
{
    wchar_t buffer[2048] = {};
    DWORD n = GetEnvironmentVariableW(L"PATHEXT", buffer, static_cast<DWORD>(std::size(buffer)));
    if (n == 0 || n >= std::size(buffer))
        return L".COM;.EXE;.BAT;.CMD;.VBS;.VBE;.JS;.JSE;.WSF;.WSH;.MSC";
    return buffer;
}

bool HasFocusIn(Ui::TControl *control)
{
    if (!control || !control->HandleAllocated())
        return false;
    // IsChild is false for the window itself, hence the separate comparison. GetFocus gives null
    // when the focus is in another thread's window.
    HWND focus = GetFocus();
    return focus && (focus == control->Handle() || IsChild(control->Handle(), focus));
}

} // namespace

// Decides from its arguments alone, without touching the disk. An empty path or a folder keeps the
// default decision; otherwise the shell preview is chosen first and gives way to text just when
// the extension is known, the file exists and its size is within the limit (a file of exactly
// MaxTextPreviewBytes still counts).
TPreviewDecision DecidePreview(const std::wstring &path, bool isFolder, bool exists, uint64_t size,
                               const std::map<std::wstring, Text::Language> &highlighters)
{
    TPreviewDecision decision;
    if (path.empty() || isFolder)
        return decision;
    decision.kind = TPreviewKind::Shell;
    std::wstring extension = Rtl::LowerCase(Rtl::ExtractFileExt(path));
    // A name without an extension, such as "README", is looked up as ".", so the map can hold an
    // entry for such files.
    if (extension.empty())
        extension = L".";
    auto found = highlighters.find(extension);
    if (found == highlighters.end() || !exists || size > MaxTextPreviewBytes)
        return decision;
    decision.kind = TPreviewKind::Text;
    decision.language = found->second;
    decision.wordWrap = size < WordWrapBelowBytes;
    return decision;
}

// Says whether a click on the path may open the file: its extension must be neither in
// ProgramExtensions nor in pathext, whatever the letter case. With ".COM;.JS" as pathext, "a.Js"
// is refused and "a.txt" is opened.
bool PathLabelOpens(const std::wstring &path, const std::wstring &pathext)
{
    const std::wstring extension = Rtl::LowerCase(Rtl::ExtractFileExt(path));
    if (extension.empty())
        return true;
    for (const wchar_t *blocked : ProgramExtensions)
        if (extension == blocked)
            return false;
    const std::wstring list = Rtl::LowerCase(pathext);
    size_t start = 0;
    // For ".COM;.EXE" (9 characters) the entries start at 0 and 5; the next start is 10, which
    // ends the loop. A trailing semicolon yields one more, empty entry, which cannot match because
    // the extension is not empty here.
    while (start <= list.size())
    {
        size_t end = list.find(L';', start);
        if (end == std::wstring::npos)
            end = list.size();
        std::wstring entry = Rtl::Trim(list.substr(start, end - start));
        // An entry written without its dot still counts: "js" is compared as ".js".
        if (!entry.empty() && entry[0] != L'.')
            entry.insert(0, 1, L'.');
        if (entry == extension)
            return false;
        start = end + 1;
    }
    return true;
}

// --- the form

TfrmFilePreview::TfrmFilePreview(Ui::TComponent *owner)
    : Ui::TForm(owner), PreviewPrev(PreviewPrevNone), loader_(std::make_unique<Text::TTextLoader>())
{
    UseSegoeUIOnVista();
    CollectHighlighters();
    CreateControls();
}

TfrmFilePreview::~TfrmFilePreview()
{
    BeginDestroy();
    // A read still on its way would hand its text to a view that is going.
    loader_.reset();
}

void TfrmFilePreview::CreateControls()
{
    SetBorderStyle(Ui::TBorderStyle::bsNone);
    SetColor(Ui::clWindow);
    SetVisible(false);

    pnlTop = Ui::CreateControl<Ui::TPanel>(this, this);
    pnlTop->SetAlign(Ui::TAlign::alTop);
    pnlTop->SetBevelOuter(Ui::TBevelCut::bvNone);
    pnlTop->SetDoubleBuffered(true);
    pnlTop->OnClick = [this](Ui::TComponent *) { ActivatePane(); };

    btnClose = Ui::CreateControl<Ui::TSpeedButton>(this, pnlTop);
    btnClose->SetFlat(true);
    btnClose->SetCaption(L"Close");
    btnClose->SetAlign(Ui::TAlign::alLeft);
    btnClose->SetWidth(Scale(60));
    btnClose->OnClick = [this](Ui::TComponent *) { HideFilePreview(ZivuvuruForm); };

    btnCopyPath = Ui::CreateControl<Ui::TSpeedButton>(this, pnlTop);
    btnCopyPath->SetFlat(true);
    btnCopyPath->SetCaption(L"Copy path");
    btnCopyPath->SetAlign(Ui::TAlign::alLeft);
    // One past the Close button's 60, so that this button lies to the right of it.
    btnCopyPath->SetLeft(Scale(61));
    btnCopyPath->SetWidth(Scale(80));
    btnCopyPath->OnClick = [this](Ui::TComponent *) { btnCopyPathClick(); };

    lblPath = Ui::CreateControl<Ui::TLabel>(this, pnlTop);
    lblPath->SetAutoSize(false);
    lblPath->SetAlign(Ui::TAlign::alClient);
    lblPath->SetAlignWithMargins(true);
    lblPath->SetMargins(Scale(8), 0, Scale(4), 0);
    lblPath->SetLayout(Ui::TTextLayout::tlCenter);
    lblPath->SetCursor(Ui::SystemCursor(IDC_HAND));
    lblPath->FontForChange().SetColor(RGB(0, 102, 204));
    lblPath->OnClick = [this](Ui::TComponent *) { lblPathClick(); };

    shvFiles = Ui::CreateControl<TPreviewFileList>(this, this);
    shvFiles->SetName(L"shvFiles");
    shvFiles->SetAlign(Ui::TAlign::alLeft);
    shvFiles->SetWidth(Scale(FileListWidth));
    shvFiles->SetViewMode(FVM_ICON);
    shvFiles->OnSelectionChanged = [this](Ui::TComponent *) { FilesSelectionChanged(); };

    pnlDivider = Ui::CreateControl<Ui::TPanel>(this, this);
    pnlDivider->SetAlign(Ui::TAlign::alLeft);
    pnlDivider->SetBevelOuter(Ui::TBevelCut::bvNone);
    // Starts just past the file list's right edge, so that the line is placed between the list and
    // the preview.
    pnlDivider->SetLeft(Scale(FileListWidth) + 1);
    pnlDivider->SetWidth(1);
    pnlDivider->SetColor(static_cast<Ui::TColor>(DividerColor));
    pnlDivider->SetDoubleBuffered(true);

    // This control and snmMemo both fill the remaining area; ShowShellPreview and ShowText hide
    // one whenever they show the other.
    jfpPreview = Ui::CreateControl<Shl::TFilePreviewControl>(this, this);
    jfpPreview->SetAlign(Ui::TAlign::alClient);
    jfpPreview->OnHandlerMouseDown = [this] { ActivatePane(); };

    snmMemo = Ui::CreateControl<Text::TTextView>(this, this);
    snmMemo->SetAlign(Ui::TAlign::alClient);
    snmMemo->SetVisible(false);
    snmMemo->OnEnter = [this](Ui::TComponent *) { ActivatePane(); };
    // Alt+Tab takes the focus with the Alt still down; the release that comes back with it belongs to
    // another press.
    snmMemo->OnExit = [this](Ui::TComponent *) { IsPureAltMode = false; };

    Timer1 = Ui::Own<Ui::TTimer>(this);
    Timer1->SetEnabled(false);
    Timer1->SetInterval(SelectTimerInterval);
    Timer1->SetOnTimer([this](Ui::TComponent *) { Timer1Timer(); });
}

// Runs once, from the constructor: a form keeps the map it was made with. Problems met while
// building the map are logged and do not stop the form.
void TfrmFilePreview::CollectHighlighters()
{
    Text::HighlighterMap map = Text::BuildHighlighterMap(
        highlighterSource ? highlighterSource() : Text::DefaultHighlighters(), WindowsMajorVersion() < 6);
    for (const Text::HighlighterLogLine &line : map.log)
        XLog::Error(line.where, line.message, line.text);
    Highlighters = std::move(map.byExtension);
}

// Copy, cut and delete are off during a rename, when such commands concern the text being edited
// and not the file. The attributes are those UpdatePreview stored for the file on show.
bool TfrmFilePreview::IsCopyEnabled()
{
    return (AttributesSelection & SFGAO_CANCOPY) && shvFiles && !shvFiles->IsEditMode();
}

bool TfrmFilePreview::IsCutEnabled()
{
    return (AttributesSelection & SFGAO_CANMOVE) && shvFiles && !shvFiles->IsEditMode();
}

bool TfrmFilePreview::IsDeleteEnabled()
{
    return (AttributesSelection & SFGAO_CANDELETE) && shvFiles && !shvFiles->IsEditMode();
}

bool TfrmFilePreview::FilesFocused()
{
    return HasFocusIn(shvFiles);
}

void TfrmFilePreview::BeginUpdate()
{
    BeginCoverFormUpdate(*this, UpdateCount, IsWindowLocked, IsUpdating, L"TfrmFilePreview");
}

void TfrmFilePreview::EndUpdate()
{
    EndCoverFormUpdate(*this, UpdateCount, IsWindowLocked, IsUpdating, L"TfrmFilePreview");
}

// An invalid item, a folder or an item without a file system path all give an empty path, which
// clears the preview. A path equal to PreviewPrev returns at once, so repeated selection events do
// not reload the file; ShowFilePreview sets PreviewPrev to PreviewPrevNone before its own call for
// that reason.
void TfrmFilePreview::UpdatePreview(const Shl::ShellItem &item)
{
    std::wstring path;
    bool isFolder = false;
    if (item.Valid())
    {
        isFolder = IsFolderItem(item);
        if (!isFolder)
            path = item.FileSystemPath();
    }
    if (path == PreviewPrev)
        return;
    // Stored before the work starts, because the loader's answer is compared with it. It also
    // means that a path whose preview failed is not tried again until another one has been shown.
    PreviewPrev = path;
    TContainerUpdate bracket(ZivuvuruForm ? ZivuvuruForm->Container() : nullptr);
    try
    {
        btnCopyPath->SetVisible(!path.empty());
        lblPath->SetVisible(!path.empty());
        lblPath->SetCaption(path);
        // Zero for an empty path turns copy, cut and delete off together.
        AttributesSelection = path.empty() ? 0 : item.Attributes(SFGAO_CANCOPY | SFGAO_CANMOVE | SFGAO_CANDELETE);
        bool exists = false;
        uint64_t size = 0;
        WIN32_FILE_ATTRIBUTE_DATA data{};
        if (!path.empty() && GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data) &&
            !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        {
            exists = true;
            // The cast must come before the shift, since a 32-bit value cannot be shifted by 32. A
            // high part of 1 and a low part of 0 give 4294967296 bytes.
            size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
        }
        const TPreviewDecision decision = DecidePreview(path, isFolder, exists, size, Highlighters);
        // The kind that is neither text nor shell goes to ShowShellPreview with an empty path,
        // which empties the control and hides the text.
        if (decision.kind == TPreviewKind::Text)
            ShowText(path, decision);
        else
            ShowShellPreview(decision.kind == TPreviewKind::Shell ? path : std::wstring());
    }
    catch (...)
    {
        XLog::Error(L"TfrmFilePreview.UpdatePreview", L"Common error", Rtl::ExceptionMessage(std::current_exception()));
    }
    if (jfpPreview->Visible())
        jfpPreview->Invalidate();
}

void TfrmFilePreview::ShowShellPreview(const std::wstring &path)
{
    // Cancelled before the text view is cleared, so that a read still running does not fill it
    // again behind the shell preview.
    loader_->Cancel();
    snmMemo->Hide();
    snmMemo->Clear();
    jfpPreview->SetAlign(Ui::TAlign::alClient);
    jfpPreview->SetPath(path);
    jfpPreview->Show();
    jfpPreview->Invalidate();
}

void TfrmFilePreview::ShowText(const std::wstring &path, const TPreviewDecision &decision)
{
    jfpPreview->Hide();
    // A handler kept loaded behind the text would hold the file and its process for nothing.
    jfpPreview->SetPath(L"");
    snmMemo->SetAlign(Ui::TAlign::alClient);
    snmMemo->SetLanguage(decision.language);
    // Emptied before the read starts: the previous file's text must not stand under the new path,
    // and after a failed read the view stays empty.
    snmMemo->Clear();
    snmMemo->SetWordWrap(decision.wordWrap);
    snmMemo->Show();
    // Reading and decoding up to 20 MB would stall the window: a worker does it, and a newer
    // selection drops this answer.
    loader_->Load(path, MaxTextPreviewBytes,
                  [this](const std::wstring &loaded, bool ok, std::wstring &text, DWORD error) {
                      // The selection may have moved on during the read. If A was requested and B
                      // is now on show, the text of A is dropped here.
                      if (loaded != PreviewPrev)
                          return;
                      if (!ok)
                      {
                          XLog::Error(L"TfrmFilePreview.UpdatePreview", L"Read fail", loaded, error);
                          return;
                      }
                      snmMemo->SetText(std::move(text));
                  });
}

bool TfrmFilePreview::IsLoadingText() const
{
    // The loader is gone once the destructor has reset it, so this and CancelLoading test it
    // first.
    return loader_ && loader_->Busy();
}

void TfrmFilePreview::CancelLoading()
{
    if (loader_)
        loader_->Cancel();
}

// HideFilePreview uses this to carry the selection back to the pane; an empty result means that
// there is nothing to carry.
std::wstring TfrmFilePreview::SelectedFilePath()
{
    if (!shvFiles)
        return {};
    const int row = shvFiles->SelectedIndex();
    if (row < 0)
        return {};
    Shl::ShellItem item(shvFiles->ItemIdList(row));
    return item.Valid() ? item.FileSystemPath() : std::wstring();
}

void TfrmFilePreview::FilesSelectionChanged()
{
    // While ShowFilePreview fills the list, and after HideFilePreview, selection events must not
    // change the preview.
    if (!IsInit)
        return;
    const int row = shvFiles->SelectedIndex();
    UpdatePreview(row >= 0 ? Shl::ShellItem(shvFiles->ItemIdList(row)) : Shl::ShellItem());
}

// Looks once per tick for the row to select and stops itself when it is found, when it cannot
// exist, or at the tick limit. With a valid SelectItem it searches for that file's path; without
// one it takes row 0 as soon as the list has items.
void TfrmFilePreview::Timer1Timer()
{
    ++TimerTicks;
    // The list admits no folders: a folder selected in the pane is never found there.
    if (SelectItem.Valid() && IsFolderItem(SelectItem))
    {
        Timer1->SetEnabled(false);
        return;
    }
    int row = -1;
    // An item without a file system path is not searched for, so the timer just runs out. The
    // first file is not taken instead, as that would replace the preview of the selected item.
    if (SelectItem.Valid())
        row = SelectFile.empty() ? -1 : shvFiles->IndexOf(SelectFile);
    else if (shvFiles->ItemCount() > 0)
        row = 0;
    if (row >= 0)
    {
        Timer1->SetEnabled(false);
        shvFiles->SelectItem(row, SelectOnly);
        return;
    }
    if (TimerTicks >= SelectTimerMaxTicks)
        Timer1->SetEnabled(false);
}

void TfrmFilePreview::ActivatePane()
{
    if (ZivuvuruForm)
        ZivuvuruForm->SetActiveTabs();
}

void TfrmFilePreview::btnCopyPathClick()
{
    ActivatePane();
    // The caption doubles as the stored path: UpdatePreview sets it, and both click handlers read
    // it back.
    if (!Ui::SetClipboardText(lblPath->Caption()))
    {
        XLog::Error(L"TfrmFilePreview.btnCopyPathClick", L"Clipboard fail", L"MessageBeep", GetLastError());
        Ui::ErrorBeep();
    }
}

void TfrmFilePreview::lblPathClick()
{
    ActivatePane();
    const std::wstring path = lblPath->Caption();
    if (path.empty())
        return;
    // The label shows a document; a click never starts a program, not even one previewed here.
    if (!PathLabelOpens(path, PathExtList()))
    {
        Ui::ErrorBeep();
        return;
    }
    PaneLauncher().ShellExecutePlus(path, false, L"", L"", L"", SW_SHOWNORMAL);
}

bool TfrmFilePreview::PreTranslateMessage(MSG &msg)
{
    // True just for the text view's own window; the Alt handling below applies nowhere else.
    const bool inMemo = snmMemo && snmMemo->HandleAllocated() && msg.hwnd == snmMemo->Handle();
    switch (msg.message)
    {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        ActivatePane();
        break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        // An Esc that ends a rename is the rename's; one released here after a press elsewhere (a
        // menu or dialog it closed) is not ours either.
        if (msg.wParam == VK_ESCAPE)
            escapePressed_ = !(shvFiles && shvFiles->IsEditMode());
        // Alt pressed and released alone in the text view opens the command palette. In Alt+F the
        // F arrives as another key press and clears the mode, so the release of Alt does nothing
        // here. Bit 30 of lParam is set when the key was already down.
        if (msg.wParam == VK_MENU && inMemo)
        {
            // The repeats of a held Alt keep the mode; a first press starts it.
            if (!(msg.lParam & (1 << 30)))
                IsPureAltMode = true;
        }
        else
            IsPureAltMode = false;
        break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        // Closes on the release, and only if this form saw the press. The exchange clears the
        // flag, so one press closes the preview at most once.
        if (msg.wParam == VK_ESCAPE && std::exchange(escapePressed_, false))
        {
            HideFilePreview(ZivuvuruForm);
            return true;
        }
        if (msg.wParam == VK_MENU && inMemo && IsPureAltMode)
        {
            IsPureAltMode = false;
            if (TZivuvuruInstance *pane = ZivuvuruForm)
                ShowCommandPalette(pane, pane->Container() ? pane->Container()->Window() : nullptr,
                                   pane->AllowBasicOperations(), L"", true, true);
            return true;
        }
        break;
    default:
        break;
    }
    return Ui::TForm::PreTranslateMessage(msg);
}

void TfrmFilePreview::Resize()
{
    Ui::TForm::Resize();
    if (jfpPreview && jfpPreview->Visible())
        jfpPreview->Invalidate();
}

// --- entering and leaving

bool ShowFilePreview(TZivuvuruInstance *pane)
{
    // False means that the pane lacks a part the preview needs, and nothing was changed. A failure
    // further down is logged and still returns true, as the pane is already in preview mode by
    // then.
    if (!pane || !pane->View() || !pane->controls_.pnlTop)
    {
        XLog::Error(L"ShowFilePreview", L"Pane = nil");
        return false;
    }
    TContainerUpdate bracket(pane ? pane->Container() : nullptr);
    try
    {
        pane->viewMode_ = emPreview;
        if (!pane->FilePreview)
        {
            if (TfrmFilePreview *spare = spareForm.Get())
            {
                // The reference is let go before the pane takes the form over, so that a second
                // pane cannot pick up the same spare.
                spareForm.Reset();
                pane->InsertComponent(spare);
                pane->FilePreview = spare;
            }
            else
                pane->FilePreview = Ui::Own<TfrmFilePreview>(pane);
        }
        TfrmFilePreview *form = pane->FilePreview;
        form->PreviewPrev = PreviewPrevNone;
        // A reused form may still hold state from its last showing. Events stay shut out until the
        // list, the item and the timer are set for this pane.
        form->IsInit = false;
        form->ZivuvuruForm = pane;
        form->shvFiles->SetShowHidden(pane->View()->ShowHidden());
        pane->controls_.pnlTop->Hide();
        pane->View()->Hide();
        form->pnlTop->SetHeight(pane->controls_.pnlTop->Height());
        form->SetBorderStyle(Ui::TBorderStyle::bsNone);
        form->SetAlign(Ui::TAlign::alClient);
        form->SetParent(pane);
        form->Show();
        form->BringToFront();
        // Comes after Show, because the bracket locks the redraw of a visible window only.
        form->BeginUpdate();
        if (pane->View()->IdList())
            form->shvFiles->BrowseTo(pane->View()->IdList());
        const int row = pane->View()->SelectedIndex();
        // The item is kept and not its row number: the preview's list leaves folders out, so the
        // same file can stand at another row there.
        form->SelectItem = row >= 0 ? Shl::ShellItem(pane->View()->ItemIdList(row)) : Shl::ShellItem();
        form->SelectFile = form->SelectItem.Valid() ? form->SelectItem.FileSystemPath() : std::wstring();
        form->TimerTicks = 0;
        // Started also without an item: the first file is selected once the list has one.
        form->Timer1->SetEnabled(true);
        // A hidden window (the command came from elsewhere) takes no focus; the set-up goes on.
        if (form->shvFiles->CanFocus())
            form->shvFiles->SetFocus();
        form->IsInit = true;
        // Shows the pane's item at once, without waiting for the timer to find it in the list.
        // When the list later selects the same file, the path equals PreviewPrev and nothing is
        // loaded twice.
        form->UpdatePreview(form->SelectItem);
        form->EndUpdate();
    }
    catch (...)
    {
        XLog::Error(L"ShowFilePreview", L"Common error", Rtl::ExceptionMessage(std::current_exception()));
        // A bracket left open would keep the form locked and unaligned for every later preview.
        if (pane->FilePreview && pane->FilePreview->IsUpdating)
        {
            // Sets the count so that one EndUpdate closes the bracket however deep it was: from 3
            // it goes to 1, then to 0.
            pane->FilePreview->UpdateCount = 1;
            pane->FilePreview->EndUpdate();
        }
    }
    return true;
}

// Does nothing for a null pane, and copes with a pane that has no preview form or view. The form
// is hidden and not destroyed, so the next ShowFilePreview reuses it.
void HideFilePreview(TZivuvuruInstance *pane)
{
    if (!pane)
        return;
    TContainerUpdate bracket(pane ? pane->Container() : nullptr);
    try
    {
        pane->viewMode_ = emZivuvuru;
        TfrmFilePreview *form = pane->FilePreview;
        std::wstring selected;
        if (form)
        {
            // Read first, while the list still has its selection. Clearing IsInit next keeps later
            // list events from starting a new preview.
            selected = form->SelectedFilePath();
            form->IsInit = false;
            form->Timer1->SetEnabled(false);
            form->CancelLoading();
            form->Hide();
            form->jfpPreview->SetPath(L"");
            // A text that still arrives no longer matches the empty path and is dropped.
            form->PreviewPrev.clear();
        }
        if (pane->controls_.pnlTop)
            pane->controls_.pnlTop->Show();
        if (pane->View())
            pane->View()->Show();
        // Runs after the view is visible again, since a hidden window cannot take the focus.
        pane->SetZivuvuruFocus(false, true, false);
        if (!selected.empty() && pane->View())
        {
            const int row = pane->View()->IndexOf(selected);
            // A file the pane does not list gives a negative row, and the pane then keeps its own
            // selection.
            if (row >= 0)
                pane->View()->SelectItem(row, SelectOnly);
        }
    }
    catch (...)
    {
        XLog::Error(L"HideFilePreview", L"Common error", Rtl::ExceptionMessage(std::current_exception()));
    }
}

void PreviewPaneFolderChanged(TZivuvuruInstance *pane)
{
    // Reacts only in preview mode, when the form and the pane's view both exist.
    if (!pane || pane->ViewMode() != emPreview || !pane->FilePreview || !pane->View())
        return;
    // A refresh of the same folder comes here too, and keeps the preview.
    PCIDLIST_ABSOLUTE shown = pane->View()->IdList();
    PCIDLIST_ABSOLUTE previewed = pane->FilePreview->shvFiles ? pane->FilePreview->shvFiles->IdList() : nullptr;
    // Leaves the preview when the pane has gone to another folder. If either list has no folder
    // yet, there is nothing to compare and the preview stays.
    if (shown && previewed && !Shl::IdListsEqual(shown, previewed))
        HideFilePreview(pane);
}

void PrecreateFilePreview()
{
    // One spare is kept at a time; once a pane has taken it, a later call makes the next.
    if (spareForm.Get())
        return;
    try
    {
        spareForm.Reset(Ui::Own<TfrmFilePreview>(&Ui::Application()));
    }
    catch (...)
    {
        // A failure is only logged, because ShowFilePreview makes a form itself when there is no
        // spare.
        XLog::Error(L"PrecreateFilePreview", L"Common error", Rtl::ExceptionMessage(std::current_exception()));
    }
}

namespace FilePreviewTesting
{

// Affects forms constructed afterwards; an existing form or spare keeps the highlighters it
// collected.
void SetHighlighterSource(std::function<std::vector<Text::HighlighterFilter>()> source)
{
    highlighterSource = std::move(source);
}

} // namespace FilePreviewTesting

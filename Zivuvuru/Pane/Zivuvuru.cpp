#include "Zivuvuru/Pane/Zivuvuru.h"

#include <shlobj.h>

#include <algorithm>
#include <exception>
#include <map>

#include "Common/Globals.h"
#include "Common/Logger.h"
#include "Common/Paths.h"
#include "Common/SpecialFolders.h"
#include "Common/UserRights.h"
#include "Common/XFile.h"
#include "Fuzzy/Collection.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/Runtime/Exception.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/Shell/ShellItem.h"
#include "Platform/ShellView/ShellLink.h"
#include "Platform/Ui/Action.h"
#include "Platform/Ui/ActionList.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/Beep.h"
#include "Platform/Ui/Canvas.h"
#include "Platform/Ui/CustomEdit.h"
#include "Platform/Ui/DelayedCall.h"
#include "Platform/Ui/Edit.h"
#include "Platform/Ui/Label.h"
#include "Platform/Ui/MenuItem.h"
#include "Platform/Ui/Panel.h"
#include "Platform/Ui/PopupMenu.h"
#include "Platform/Ui/SpeedButton.h"
#include "Platform/Ui/Timer.h"
#include "Platform/Ui/WindowClass.h"
#include "Zivuvuru/Settings/Common.h"
#include "Zivuvuru/View/Clipboard.h"
#include "Zivuvuru/Pane/ExPopupList.h"
#include "Zivuvuru/Pane/PaneFreeSchedule.h"
#include "Zivuvuru/Shell/FileOperation.h"
#include "Zivuvuru/Pane/FilePreview.h"
#include "Zivuvuru/Images/Images.h"
#include "Zivuvuru/Pane/GlyphButton.h"
#include "Zivuvuru/Shortcuts/Hotkeys.h"
#include "Zivuvuru/Pane/JamBreadCrumbBar.h"
#include "Zivuvuru/Pane/NonConnected.h"
#include "Zivuvuru/Pane/PanePath.h"
#include "Zivuvuru/Pane/PathProbe.h"

std::vector<TZivuvuruInstance *> ZivuvuruPool;
uint64_t LastZivuvuruActivation = 0;

namespace
{

// How long a network or removable path may take to answer before the page shows.
constexpr uint32_t ProbeTimeoutMs = 5000;
// A probe's answer waits for a timer turn: a quick one would otherwise add the page it brings to
// the stretch of the opening that asked, and the loading look shows meanwhile.
constexpr unsigned ProbeAnswerDelayMs = 1;

// The answers waiting for their turn, one per pane; a pane that goes cancels its own.
std::map<const TZivuvuruInstance *, Ui::TDelayedCall> &PendingProbeAnswers()
{
    static std::map<const TZivuvuruInstance *, Ui::TDelayedCall> m;
    return m;
}

constexpr unsigned FlashMs = 100;
constexpr int ButtonSize = 24;

// A toolbar button of the pane. Its glyph is a short text, and its visibility is the user's button
// setting as well as its action's: the action's updates never show a button the user hid.
// The list view's view of its pane.
class TPaneViewOwner : public IJamViewOwner
{
  public:
    explicit TPaneViewOwner(TZivuvuruInstance &pane) : pane_(pane)
    {
    }
    std::wstring OwnerPath() override
    {
        return pane_.Path();
    }
    bool OwnerIsNonConnected() override
    {
        return pane_.ViewMode() == emNonConnected;
    }
    void OwnerSaveFolderState() override
    {
        pane_.SaveFolderState();
    }
    bool OwnerFileOperationPaste(TJamSystemShellView &view, const void *idListArray, size_t size,
                                 TJamOperationType operation) override
    {
        return ZivuvuruFileOps::FileOperation(&pane_, &view, idListArray, size, 0, operation);
    }
    bool OwnerFileOperationDelete(TJamSystemShellView &view, Ui::TShiftState shift) override
    {
        return ZivuvuruFileOps::FileOperation(&pane_, &view, &view, shift, otDelete);
    }

  private:
    TZivuvuruInstance &pane_;
};

TPaletteSystem RunningPaletteSystem()
{
    TPaletteSystem system;
    system.VistaOrLater = Ui::IsWindowsVistaOrLater();
    system.UAC = system.VistaOrLater && XSystem::IsUAC();
    system.Elevated = XSystem::IsElevated();
    system.StyleSupported = [](TZivuvuruViewStyle style) { return IsViewStyleSupporting(style); };
    return system;
}

// The last component of a path, for a tab caption: after the last "\" or ":".
std::wstring LastComponent(const std::wstring &path)
{
    std::wstring p = path;
    while (p.size() > 3 && p.back() == L'\\')
        p.pop_back();
    size_t at = p.find_last_of(L"\\:");
    return at == std::wstring::npos ? p : p.substr(at + 1);
}

// Every pane has its own strip: its buttons are painted parts of the strip's one window.
TGlyphButton *AddButton(TZivuvuruInstance *pane, Ui::TControl *parent, const std::wstring &name,
                        const std::wstring &glyph, Ui::TAlign align)
{
    return AddGlyphButton(pane, parent, name, glyph, align, ButtonSize, true);
}

void ShowButton(Ui::TSpeedButton *button, bool shown)
{
    if (auto *b = dynamic_cast<TGlyphButton *>(button))
        b->SetShown(shown);
}

} // namespace

// The list the clipboard and delete commands act on: the preview's file list in preview mode.
TJamSystemShellView *TZivuvuruInstance::ActiveList(TZivuvuruInstance &pane)
{
    if (pane.ViewMode() == emPreview)
        return pane.FilePreview ? pane.FilePreview->shvFiles : nullptr;
    return pane.View();
}

// Cut or copy of the pane's selection to the clipboard; nothing selected gives the error beep.
void TZivuvuruInstance::CutOrCopySelection(TZivuvuruInstance &pane, bool cut)
{
    TJamSystemShellView *list = ActiveList(pane);
    if (!pane.AllowBasicOperations() || !list)
        return;
    if (list->SelCount() == 0)
    {
        MessageBeep(MB_ICONERROR);
        return;
    }
    if (cut)
        list->ItemCut();
    else
        list->ItemCopy();
    if (pane.ViewMode() != emPreview)
        pane.SetActiveTabs();
}

// Cut and copy are enabled while the selection's attributes allow them and no rename is open.
void TZivuvuruInstance::UpdateCutOrCopy(TZivuvuruInstance &pane, Ui::TAction *action, uint32_t attribute)
{
    if (pane.ViewMode() == emPreview)
    {
        TfrmFilePreview *preview = pane.FilePreview;
        bool enabled = false;
        if (preview)
            enabled = attribute == SFGAO_CANCOPY   ? preview->IsCopyEnabled()
                      : attribute == SFGAO_CANMOVE ? preview->IsCutEnabled()
                                                   : preview->IsDeleteEnabled();
        action->SetEnabled(enabled);
        return;
    }
    action->SetEnabled(pane.View() && (pane.selection_.AttributesSelection & attribute) != 0 &&
                       !pane.View()->IsEditMode());
}

// Paste: the tab set becomes active first, then the list pastes (its own file operations, or the
// shell's paste while those take no work).
void TZivuvuruInstance::PasteIntoFolder(TZivuvuruInstance &pane)
{
    if (!pane.AllowBasicOperations() || !pane.View())
        return;
    pane.SetActiveTabs();
    pane.View()->ItemPaste();
}

// Paste is enabled where the folder takes items, no rename is open and the clipboard holds
// something to paste.
void TZivuvuruInstance::UpdatePaste(TZivuvuruInstance &pane, Ui::TAction *action)
{
    action->SetEnabled(pane.View() && pane.View()->AllowPaste() && !pane.View()->IsEditMode() &&
                       CanPasteNonFile(false));
}

void TZivuvuruInstance::DeleteSelection(TZivuvuruInstance &pane, Ui::TShiftState shift)
{
    TJamSystemShellView *list = ActiveList(pane);
    if (!pane.AllowBasicOperations() || !list)
        return;
    if (list->SelCount() == 0)
    {
        Ui::ErrorBeep();
        return;
    }
    auto alive = pane.AliveToken();
    const bool preview = pane.ViewMode() == emPreview;
    list->DeleteSelectedItems(shift);
    if (*alive && !preview)
        pane.SetActiveTabs();
}

void PaneDeleteSelection(TZivuvuruInstance &pane, Ui::TShiftState shift)
{
    TZivuvuruInstance::DeleteSelection(pane, shift);
}

// --- creation

TZivuvuruInstance::TZivuvuruInstance(Ui::TComponent *owner, bool createComponents, TTabZivuvuruBrige *brige)
    : Ui::TForm(owner)
{
    brige_ = brige;
    CreateForm();
    SetIsPopulated(false);
    viewMode_ = emZivuvuru;
    if (createComponents)
        CreateAllComponents();
    else
        SetVisible(false);
    ShowButton(controls_.btnCopy, Buttons.Copy);
    ShowButton(controls_.btnCut, Buttons.Cut);
    ShowButton(controls_.btnPaste, Buttons.Paste);
    ShowButton(controls_.btnDelete, Buttons.Delete);
    ShowButton(controls_.btnUp, Buttons.Up);
    ShowButton(controls_.btnRefresh, Buttons.Refresh);
    ShowButton(controls_.btnMore, Buttons.More);
    ShowButton(controls_.btnFilter, Buttons.Filters);
    ShowButton(controls_.btnBack, Buttons.Back);
    ShowButton(controls_.btnForward, Buttons.Forward);
    ShowButton(controls_.btnListView, Buttons.ListView);
    IndividualSettingsPath = NotInitYetPath;
}

void TZivuvuruInstance::CreateForm()
{
    SetName(L"ZivuvuruInstance");
    SetBorderStyle(Ui::TBorderStyle::bsNone);
    SetClientWidth(976);
    SetClientHeight(577);
    SetColor(Ui::clBtnFace);
    SetDoubleBuffered(true);
    SetKeyPreview(true);
    SetShowHint(true);
    UseSegoeUIOnVista();
    formReady_ = true;
    OnShow = [this](Ui::TComponent *sender) { FormShow(sender); };

    aclActions = Ui::Own<Ui::TActionList>(this);
    aclActions->SetName(L"aclActions");
    // The commands' names, texts, shortcuts, pictures and routines are the table's, for every pane.
    aclActions->AddRows(CommandTable());
    aclActionsDynamic = Ui::Own<Ui::TActionList>(this);
    aclActionsDynamic->SetName(L"aclActionsDynamic");
    controls_.actUp = aclActions->FindAction(L"actUp");
    controls_.actBack = aclActions->FindAction(L"actBack");
    controls_.actForward = aclActions->FindAction(L"actForward");
    controls_.actCopy = aclActions->FindAction(L"actCopy");
    controls_.actCut = aclActions->FindAction(L"actCut");
    controls_.actPaste = aclActions->FindAction(L"actPaste");
    controls_.actDelete = aclActions->FindAction(L"actDelete");
    controls_.actRefresh = aclActions->FindAction(L"actRefresh");
    controls_.actListView = aclActions->FindAction(L"actListView");
    // The toolbar's buttons and the palette's rows show the pictures of the data form's icons.
    aclActions->SetImages(SmallIconList());
    for (Ui::TAction *a : {controls_.actBack, controls_.actForward, controls_.actCopy, controls_.actCut,
                           controls_.actPaste, controls_.actDelete})
        a->SetEnabled(false);

    auto newMenu = [this](const wchar_t *name) {
        auto *m = Ui::Own<Ui::TPopupMenu>(this);
        m->SetName(name);
        m->SetItemsBuilder([this, m] { BuildMenuItems(m); });
        return m;
    };
    controls_.pmnFilters = newMenu(L"pmnFilters");
    controls_.pmnIndivSettings = newMenu(L"pmnIndivSettings");
    controls_.pmnIndivSettings->OnPopup = [this](Ui::TComponent *) { ApplyMenuShortcuts(controls_.pmnIndivSettings); };
    controls_.pmnMore = newMenu(L"pmnMore");
    controls_.pmnCopy = newMenu(L"pmnCopy");
    controls_.pmnDelete = newMenu(L"pmnDelete");
    controls_.pmnMove = newMenu(L"pmnMove");
    controls_.pmnListView = newMenu(L"pmnListView");
    controls_.pmnNavigation = newMenu(L"pmnNavigation");
    // The two items of their own are made now, as the commands and their tests reach them by name.
    controls_.mitNewfolder = Ui::Own<Ui::TMenuItem>(this);
    controls_.mitNewfolder->SetName(L"mitNewfolder");
    controls_.mitNewfolder->SetCaption(NewFolderCaption);
    controls_.mitNewfolder->OnClick = [this](Ui::TComponent *) {
        if (Ui::TAction *a = aclActions->FindAction(L"actNewFolder"))
            a->Execute();
    };
    controls_.mitNewfolder->SetShortCut(Ui::scShift | Ui::scCtrl | 'N');

    controls_.pnlTop = Ui::Own<Ui::TPanel>(this);
    controls_.pnlTop->SetName(L"pnlTop");
    controls_.pnlTop->SetBevelOuter(Ui::TBevelCut::bvNone);
    controls_.pnlTop->SetHeight(ButtonSize + 2);
    // A button's hover look repaints its part of the strip in one step.
    controls_.pnlTop->SetDoubleBuffered(true);
    controls_.pnlTop->SetAlign(Ui::TAlign::alTop);
    controls_.pnlTop->SetParent(this);
    controls_.pnlTop->OnDragOver = [this](Ui::TComponent *s, Ui::TComponent *src, int x, int y, Ui::TDragState,
                                          bool &accept) { pnlTopDragOver(s, src, x, y, accept); };
    controls_.pnlTop->OnDragDrop = [this](Ui::TComponent *s, Ui::TComponent *src, int x, int y) {
        pnlTopDragDrop(s, src, x, y);
    };
    controls_.pnlTop->OnResize = [this](Ui::TComponent *) { FitStatusLabel(); };

    const Ui::TAlign left = Ui::TAlign::alLeft, right = Ui::TAlign::alRight;
    controls_.btnUp = AddButton(this, controls_.pnlTop, L"btnUp", L"\x2191", left);
    controls_.btnUp->SetAction(controls_.actUp);
    controls_.btnUp->SetPopupMenu(controls_.pmnNavigation);
    controls_.btnBack = AddButton(this, controls_.pnlTop, L"btnBack", L"\x2190", left);
    controls_.btnBack->SetAction(controls_.actBack);
    controls_.btnBack->SetPopupMenu(controls_.pmnNavigation);
    controls_.btnForward = AddButton(this, controls_.pnlTop, L"btnForward", L"\x2192", left);
    controls_.btnForward->SetAction(controls_.actForward);
    controls_.btnForward->SetPopupMenu(controls_.pmnNavigation);
    controls_.btnCopy = AddButton(this, controls_.pnlTop, L"btnCopy", L"C", left);
    controls_.btnCopy->SetAction(controls_.actCopy);
    controls_.btnCopy->SetPopupMenu(controls_.pmnCopy);
    controls_.btnCut = AddButton(this, controls_.pnlTop, L"btnCut", L"X", left);
    controls_.btnCut->SetAction(controls_.actCut);
    controls_.btnCut->SetPopupMenu(controls_.pmnMove);
    controls_.btnPaste = AddButton(this, controls_.pnlTop, L"btnPaste", L"V", left);
    controls_.btnPaste->SetAction(controls_.actPaste);
    controls_.btnDelete = AddButton(this, controls_.pnlTop, L"btnDelete", L"\x00D7", left);
    controls_.btnDelete->SetAction(controls_.actDelete);
    controls_.btnDelete->SetPopupMenu(controls_.pmnDelete);
    controls_.btnUndo = AddButton(this, controls_.pnlTop, L"btnUndo", L"U", left);
    controls_.btnUndo->SetHint(L"Undo");
    controls_.btnUndo->OnClick = [this](Ui::TComponent *) { btnUndoClick(); };
    ShowButton(controls_.btnUndo, false);

    Ui::TImageList *icons = aclActions->Images();
    controls_.btnMore = AddButton(this, controls_.pnlTop, L"btnMore", L"\x00BB", right);
    SetButtonPicture(controls_.btnMore, icons, siMore);
    controls_.btnMore->SetHint(L"More");
    controls_.btnMore->SetPopupMenu(controls_.pmnMore);
    controls_.btnFilter = AddButton(this, controls_.pnlTop, L"btnFilter", L"F", right);
    SetButtonPicture(controls_.btnFilter, icons, siFilter);
    controls_.btnFilter->SetHint(L"Filters");
    controls_.btnFilter->SetPopupMenu(controls_.pmnFilters);
    controls_.btnListView = AddButton(this, controls_.pnlTop, L"btnListView", L"\x2261", right);
    controls_.btnListView->SetAction(controls_.actListView);
    controls_.btnListView->SetPopupMenu(controls_.pmnListView);
    controls_.btnFind = AddButton(this, controls_.pnlTop, L"btnFind", L"Search in Subfolders", right);
    SetButtonPicture(controls_.btnFind, icons, siSearch);
    controls_.btnFind->SetWidth(125);
    if (Ui::IsWindowsVistaOrLater())
    {
        // Wide enough for its caption in the form's font.
        HDC dc = GetDC(nullptr);
        HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
        SIZE size{};
        const std::wstring text = L"Search in Subfolders";
        GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
        SelectObject(dc, old);
        ReleaseDC(nullptr, dc);
        controls_.btnFind->SetWidth(size.cx + 30);
    }
    ShowButton(controls_.btnFind, false);
    controls_.btnOptions = AddButton(this, controls_.pnlTop, L"btnOptions", L"O", right);
    SetButtonPicture(controls_.btnOptions, icons, siMore);
    controls_.btnOptions->SetHint(L"Options");
    ShowButton(controls_.btnOptions, false);
    controls_.btnRefresh = AddButton(this, controls_.pnlTop, L"btnRefresh", L"\x21BB", right);
    SetButtonPicture(controls_.btnRefresh, icons, siRefresh);
    controls_.btnRefresh->SetHint(L"Refresh");
    controls_.btnRefresh->OnClick = [this](Ui::TComponent *) { btnRefreshClick(); };
    controls_.lblFileSize = Ui::Own<Ui::TLabel>(this);
    controls_.lblFileSize->SetName(L"lblFileSize");
    controls_.lblFileSize->SetWindowless(true);
    controls_.lblFileSize->SetCursor(Ui::SystemCursor(IDC_HAND));
    controls_.lblFileSize->SetLayout(Ui::TTextLayout::tlCenter);
    controls_.lblFileSize->SetAlignWithMargins(true);
    controls_.lblFileSize->SetMargins(1, 1, 4, 1);
    controls_.lblFileSize->SetAlign(right);
    controls_.lblFileSize->SetParent(controls_.pnlTop);
    controls_.pnlTop->SetHeight(controls_.btnFind->Height() + 2);

    ConnectQuickSearch();
    ConnectFilterMenu();
    ConnectCommands();
    ConnectViewCommands();
    ConnectToolbar();
}

// The items of one of the pane's menus, made when the menu is first opened or searched.
void TZivuvuruInstance::BuildMenuItems(Ui::TPopupMenu *menu)
{
    auto addItem = [this, menu](const wchar_t *actionName) {
        auto *item = Ui::Own<Ui::TMenuItem>(this);
        item->SetAction(aclActions->FindAction(actionName));
        menu->Items()->Add(item);
        return item;
    };
    if (menu == controls_.pmnNavigation)
    {
        addItem(L"actUp")->SetCaption(L"Up");
        addItem(L"actBack")->SetCaption(L"Back");
        addItem(L"actForward")->SetCaption(L"Forward");
    }
    else if (menu == controls_.pmnCopy)
    {
        addItem(L"actCopyTo");
        addItem(L"actCopyPath");
        addItem(L"actCopyName");
    }
    else if (menu == controls_.pmnMove)
        addItem(L"actMoveTo");
    else if (menu == controls_.pmnDelete)
    {
        addItem(L"actDeletePerm");
        AddDeleteMenuItems();
    }
    else if (menu == controls_.pmnMore)
    {
        menu->Items()->Add(controls_.mitNewfolder);
        for (const wchar_t *name : {L"actNewText", L"actSelectAll", L"actSelectInvert", L"actSearchFiles",
                                    L"actOpenCommand", L"actOpenCommandAdmin", L"actDriveMap", L"actDriveUnmap"})
            addItem(name);
        AddMoreMenuItems();
    }
    else if (menu == controls_.pmnListView)
    {
        for (const wchar_t *name : {L"actLargeIcons", L"actMediumIcons", L"actSmallIcons", L"actThumbnails",
                                    L"actTiles", L"actIcons", L"actList", L"actDetails", L"actContent"})
            addItem(name);
        AddListViewMenuItems();
    }
    else if (menu == controls_.pmnFilters)
    {
        addItem(L"actFilterDisableTill");
        addItem(L"actFilterNo");
        addItem(L"actFilterEdit");
        AddFilterMenuLines();
    }
    else if (menu == controls_.pmnIndivSettings)
        AddPinnedMenuItems();
}

TZivuvuruInstance::~TZivuvuruInstance()
{
    try
    {
        // The folder's view state is kept when its pane goes; the list view, freed after the pane's
        // own parts, can no longer ask the pane to keep it.
        SaveFolderState();
        ++probe_.Generation;
        probe_.Probe.reset();
        PendingProbeAnswers().erase(this);
        if (FileOperationThread)
        {
            ZivuvuruFileOps::CutOffFileOperationThread(FileOperationThread);
            FileOperationThread = nullptr;
        }
        CancelZivuvuruFree(this);
        StopRemovalMonitoring();
        selection_.DelayedPidlItemsToSelect.clear();
        if (IsComponentsLoaded())
            FuzzyUnregister(this);
        // The shortcut maps must not keep a list that goes with the pane.
        if (aclActionsDynamic && RegisteredDynamicList(hlZivuvuru) == aclActionsDynamic)
        {
            UnregisterActionList(aclActionsDynamic);
            SetRegisteredDynamicList(hlZivuvuru, nullptr);
        }
        if (brige_)
        {
            std::unique_ptr<TTabZivuvuruBrige> brige(brige_);
            brige_ = nullptr;
        }
        ShellUnRegister();
        if (shvShellView_)
            shvShellView_->SetOwnerPane(nullptr);
    }
    catch (...)
    {
        XLog::Error(L"TZivuvuruInstance.Destroy", Rtl::ExceptionMessage(std::current_exception()));
    }
    ZivuvuruPool.erase(std::remove(ZivuvuruPool.begin(), ZivuvuruPool.end(), this), ZivuvuruPool.end());
}

bool TZivuvuruInstance::IsComponentsLoaded() const
{
    return JamShellBreadCrumbBar1 != nullptr;
}

void TZivuvuruInstance::CreateAllComponents()
{
    if (IsComponentsLoaded())
        return;
    JamShellLink1 = Ui::Own<Shl::TShellLink>(this);
    JamShellLink1->SetName(L"JamShellLink1");
    JamShellLink1->AddListener(this, [this](PCIDLIST_ABSOLUTE) { ShellLinkPathChanged(); });

    auto *bar = Ui::Own<TJamShellBreadCrumbBar>(this);
    JamShellBreadCrumbBar1 = bar;
    bar->SetName(L"JamShellBreadCrumbBar1");
    bar->SetBounds(100, 0, 798, 22);
    bar->SetFramed(true);
    bar->SetThemed(true);
    bar->SetShowErrorMessages(true);
    bar->SetColor(Ui::clBtnFace);
    bar->SetAlignWithMargins(true);
    bar->SetMargins(0, (controls_.pnlTop->Height() - bar->Height()) / 2, 0, 0);
    bar->SetAlign(Ui::TAlign::alClient);
    bar->SetShellLink(JamShellLink1);
    bar->SetRootFolder(CSIDL_DRIVES);
    bar->OnEnter = [this](Ui::TComponent *s) { ZivuvuruEnter(s); };
    bar->OnDragOver = [this](Ui::TComponent *s, Ui::TComponent *src, int x, int y, Ui::TDragState, bool &accept) {
        pnlTopDragOver(s, src, x, y, accept);
    };
    bar->OnDragDrop = [this](Ui::TComponent *s, Ui::TComponent *src, int x, int y) { pnlTopDragDrop(s, src, x, y); };
    // The bar's own colour is the one the loading look changes.
    bar->OnDrawBackground = [bar](Ui::TComponent *, Ui::TCanvas &canvas, const RECT &rect) {
        canvas.SetBrushColor(bar->Color());
        canvas.FillRect(rect);
    };
    bar->OnItemClick = [this](Ui::TComponent *, int) { BreadCrumbItemClick(); };
    bar->OnMenuItemClick = [this](Ui::TComponent *, PCIDLIST_ABSOLUTE) { BreadCrumbMenuItemClick(); };
    bar->OnPopupCommand = [this](TBreadCrumbPopupCommand c, const std::wstring &p) { BreadCrumbPopupCommand(c, p); };
    if (brige_)
        bar->ServeContainer(brige_->Container);

    shvShellView_ = Ui::Own<TJamSystemShellView>(this);
    shvShellView_->SetName(L"shvShellView");
    shvShellView_->SetBounds(200, 24, 776, 553);
    shvShellView_->SetAlign(Ui::TAlign::alClient);
    shvShellView_->SetParentColor(false);
    shvShellView_->SetTabOrder(0);
    shvShellView_->SetShellLink(JamShellLink1);
    viewOwner_ = std::make_unique<TPaneViewOwner>(*this);
    shvShellView_->SetOwnerPane(viewOwner_.get());
    shvShellView_->OnChanged = [this](Ui::TComponent *s) { shvShellViewChanged(s); };
    shvShellView_->OnBeforeFullRefresh = [this](Ui::TComponent *s) { shvShellViewBeforeFullRefresh(s); };
    shvShellView_->OnPathChanged = [this](Ui::TComponent *s) {
        shvShellViewPathChanged(s);
        // Up and the history move the list without SetPath; the preview leaves on those too.
        PreviewPaneFolderChanged(this);
    };
    shvShellView_->OnRefresh = [this](Ui::TComponent *s) { shvShellViewRefresh(s); };
    shvShellView_->OnEnumerationDone = [this](Ui::TComponent *s) { shvShellViewEnumerationDone(s); };
    shvShellView_->OnBeforeRealRefresh = [this](Ui::TComponent *s) { BeforeRealRefresh(s); };
    shvShellView_->OnEnter = [this](Ui::TComponent *s) { ZivuvuruEnter(s); };
    shvShellView_->OnClick = [this](Ui::TComponent *s) { ZivuvuruClick(s); };
    shvShellView_->OnDragOver = [this](Ui::TComponent *s, Ui::TComponent *src, int x, int y, Ui::TDragState,
                                       bool &accept) { pnlTopDragOver(s, src, x, y, accept); };
    shvShellView_->OnDragDrop = [this](Ui::TComponent *s, Ui::TComponent *src, int x, int y) {
        pnlTopDragDrop(s, src, x, y);
    };

    // The controls are in place before the first navigation, which needs the list's window.
    bar->SetParent(controls_.pnlTop);
    bar->Zivuvuru = shvShellView_;
    shvShellView_->SetParent(this);
    if (!PathCache.empty())
    {
        shvShellView_->ClearHistory();
        SetPath(PathCache, std::exchange(probe_.DeferredBeep, false));
    }

    if (!IsStaticHotkeyListRegistered(hlZivuvuru))
        RegisterHotkeys(aclActions, hlZivuvuru, false);

    FuzzyRegisterInit(this, hlZivuvuru);
    controls_.actUp->SetShortCut(VK_BACK);
    for (const TPaletteRow &row : PaletteRowsFor(RunningPaletteSystem()))
    {
        Ui::TAction *a = aclActions->FindAction(row.Action);
        if (!a)
            continue;
        std::wstring caption = row.CaptionKind == TPaletteCaption::pcHint      ? a->Hint()
                               : row.CaptionKind == TPaletteCaption::pcCaption ? a->Caption()
                                                                               : std::wstring(row.FixedCaption);
        FuzzyRegister(caption, row.Type, a, nullptr, row.AllowEdit, row.Order);
    }
    FuzzyRegisterFinish(this);
}

TZivuvuruInstance *CreateZivuvuruInstance(std::wstring &captionTab, std::wstring &path, TTabZivuvuruBrige *brige,
                                          bool createComponents, bool beepOnFail)
{
    if (!brige)
    {
        XLog::Error(L"CreateZivuvuruInstance", L"Brige = nil", path);
        return nullptr;
    }
    TZivuvuruInstance *pane;
    if (!ZivuvuruPool.empty())
    {
        pane = ZivuvuruPool.back();
        ZivuvuruPool.pop_back();
        pane->brige_ = brige;
        // A spare pane's address bar was made before there was a tab set for it to serve.
        if (pane->JamShellBreadCrumbBar1)
            pane->JamShellBreadCrumbBar1->ServeContainer(brige->Container);
    }
    else
        pane = Ui::Own<TZivuvuruInstance>(brige->Panel, createComponents, brige);
    if (brige->Panel)
    {
        // A hidden pane is left out of its panel's layout until it shows: it takes the place it will
        // show at before its window and its view's windows are made, so they are made there and not
        // moved again when it shows.
        const RECT place = brige->Panel->ClientRect();
        pane->SetBounds(place.left, place.top, place.right - place.left, place.bottom - place.top);
        pane->SetParent(brige->Panel);
        // Every pane is made borderless: setting it again only costs a frame recalculation of the
        // whole pane on the main thread.
        if (pane->BorderStyle() != Ui::TBorderStyle::bsNone)
            pane->SetBorderStyle(Ui::TBorderStyle::bsNone);
        pane->SetAlign(Ui::TAlign::alClient);
        pane->SetWidth(brige->Panel->Width());
    }
    brige->ZivuvuruInstance = pane;

    bool wrong = false;
    if (!path.empty())
    {
        if (pane->View())
        {
            pane->View()->ClearHistory();
            pane->CaptionTabCache = captionTab;
            pane->PathCache = path;
            const TSetPathResult result = pane->SetPath(path, beepOnFail);
            if (result == TSetPathResult::srFailed)
            {
                wrong = true;
                XLog::Error(L"CreateZivuvuruInstance", L"WrongPath", path);
                path.clear();
            }
            // An optical drive without its medium is found by the checks before browsing; only a path
            // they let through and that still is no folder gets the page here.
            else if (result == TSetPathResult::srShown && !pane->IsLoading() && IsCDROMPath(path) &&
                     !XFile::DirectoryExists(path))
            {
                pane->IsNonConnectedPath = true;
                pane->SwitchToNonConnected(path);
            }
        }
        else
            pane->PathCache = path;
    }
    if ((captionTab.empty() || wrong) && pane->View() && pane->View()->IdList())
        // The pane's own name for it: a path being probed is named for itself, not the folder still listed.
        captionTab = pane->ViewMode() != emNonConnected
                         ? pane->GetCaptionTab()
                         : Shl::ShellItem(Shl::Pidl::Copy(pane->View()->IdList())).DisplayName();
    pane->CaptionTabCache = captionTab;
    return pane;
}

HWND IPaneContainer::WindowHandle() const
{
    Ui::TForm *window = Window();
    return window && window->HandleAllocated() ? window->Handle() : nullptr;
}

IPaneContainer *TZivuvuruInstance::Container() const
{
    return brige_ ? brige_->Container : nullptr;
}

// --- path

TSetPathResult TZivuvuruInstance::SetPath(const std::wstring &value, bool beepOnFail)
{
    const std::wstring path = PathWithoutQuotes(value);
    if (!shvShellView_)
    {
        // CreateAllComponents goes there once the list view exists.
        PathCache = path;
        probe_.DeferredBeep = beepOnFail;
        return TSetPathResult::srDeferred;
    }
    // A newer request makes a pending probe's answer stale, and ends the loading look it showed.
    ++probe_.Generation;
    if (probe_.Probe)
        probe_.Probe->Cancel();
    if (!probe_.Path.empty())
    {
        probe_.Path.clear();
        probe_.Folder = Shl::Pidl();
        HideLoadingLook();
    }
    TPathCheck check = CheckPathBeforeBrowse(path);
    if (check == TPathCheck::pcProbe)
    {
        if (!probe_.Probe)
            probe_.Probe = std::make_unique<TPathProbe>();
        uint32_t generation = probe_.Generation;
        probe_.Folder = Shl::Pidl::Copy(shvShellView_->IdList());
        probe_.Path = path;
        // The tab and the pane name the path asked for while it is probed, as the page would.
        if (PathCache != path || CaptionTabCache.empty())
        {
            CaptionTabCache = path.size() > 3 ? LastComponent(path) : path;
            PathCache = path;
        }
        UpdateTabCaption();
        ShowLoadingLook();
        probe_.Probe->Start(path, ProbeTimeoutMs, [this, path, beepOnFail, generation](bool reachable) {
            PendingProbeAnswers()[this].Start(ProbeAnswerDelayMs, [this, path, beepOnFail, generation, reachable] {
                ProbeAnswered(path, beepOnFail, generation, reachable);
            });
        });
        return TSetPathResult::srProbing;
    }
    return BrowseChecked(path, check != TPathCheck::pcBrowse, beepOnFail);
}

void TZivuvuruInstance::ProbeAnswered(const std::wstring &value, bool beepOnFail, uint32_t generation, bool reachable)
{
    if (generation != probe_.Generation || !shvShellView_)
        return;
    probe_.Path.clear();
    HideLoadingLook();
    // The user went elsewhere in the list (a crumb, Back) while the probe ran: that stands.
    bool stands = ProbeAnswerStands(generation, probe_.Generation, probe_.Folder.Get(), shvShellView_->IdList());
    probe_.Folder = Shl::Pidl();
    if (!stands)
        return;
    BrowseChecked(value, !reachable, beepOnFail);
}

TSetPathResult TZivuvuruInstance::BrowseChecked(const std::wstring &value, bool missing, bool beepOnFail)
{
    IsNonConnectedPath = false;
    ActualViewMode = viewMode_;
    ActualIndividualSettingsPath = IndividualSettingsPath;
    bool wasNonConnected = viewMode_ == emNonConnected;
    if (wasNonConnected)
    {
        viewMode_ = emZivuvuru;
        IndividualSettingsPath = NonConnectedPath;
    }
    bool shown = false;
    try
    {
        bool showPage = true;
        if (missing)
            IsNonConnectedPath = true;
        else
        {
            // The listing's preparation runs inside the browse and may find the path missing too.
            probe_.BrowseBeeps = beepOnFail;
            const TDirectPathResult browse = shvShellView_->SetPathDirect(value, wasNonConnected, beepOnFail);
            probe_.BrowseBeeps = false;
            shown = browse.Shown;
            if (shown)
                SyncShellLink();
            else
            {
                showPage =
                    browse.Failure == S_OK || ClassifyBrowseFailure(browse.Failure) == TBrowseFailure::bfUnavailable;
                if (!showPage)
                    XLog::Error(L"TZivuvuruInstance.SetPath", L"Browse failed " + XLog::HResultText(browse.Failure),
                                value);
            }
        }
        if (!shown)
        {
            if (wasNonConnected)
                viewMode_ = emNonConnected;
            else if (showPage)
                HandleSetPathFailure(value);
            // A browse that failed gave its own beep in the list view; a path found missing before
            // browsing gives it here.
            if (beepOnFail && missing)
            {
                MessageBeep(MB_ICONERROR);
                XLog::Info(L"TZivuvuruInstance.SetPathDirect", L"MessageBeep");
            }
        }
        else if (viewMode_ != emNonConnected && NonConnected)
            HideNonConnected(this);
        if (viewMode_ == emPreview)
            HideFilePreview();
    }
    catch (...)
    {
        probe_.BrowseBeeps = false;
        shown = false;
        if (beepOnFail)
        {
            MessageBeep(MB_ICONERROR);
            XLog::Info(L"TZivuvuruInstance.SetPathDirect", L"MessageBeep");
        }
        if (viewMode_ != emNonConnected)
            XLog::Error(L"TZivuvuruInstance.SetPath", Rtl::ExceptionMessage(std::current_exception()), value,
                        GetLastError());
    }
    ActualViewMode = viewMode_;
    if (viewMode_ != emNonConnected && JamShellBreadCrumbBar1 && Container())
    {
        PCIDLIST_ABSOLUTE listed = shvShellView_->IdList();
        PCIDLIST_ABSOLUTE crumb = JamShellBreadCrumbBar1->AbsoluteIdList();
        if (listed && crumb && !Shl::IdListsEqual(listed, crumb))
        {
            GoBackOrClear();
            return TSetPathResult::srFailed;
        }
    }
    if (viewMode_ == emNonConnected)
        return TSetPathResult::srPage;
    return shown ? TSetPathResult::srShown : TSetPathResult::srFailed;
}

void TZivuvuruInstance::HandleSetPathFailure(const std::wstring &value)
{
    SwitchToNonConnected(value);
    if (PathCache != value || CaptionTabCache.empty())
    {
        CaptionTabCache = value.size() > 3 ? LastComponent(value) : value;
        PathCache = value;
    }
    UpdateTabCaption();
    if (isActive_)
        SetActive();
}

std::wstring TZivuvuruInstance::GetPath()
{
    TPanePathInputs in;
    in.ViewMode = viewMode_;
    in.PathCache = PathCache;
    if (!probe_.Path.empty() && shvShellView_ &&
        ProbeAnswerStands(probe_.Generation, probe_.Generation, probe_.Folder.Get(), shvShellView_->IdList()))
        in.PendingPath = probe_.Path;
    in.IsPopulated = population_.FIsPopulated;
    in.IndividualSettingsPath = IndividualSettingsPath;
    in.ActualViewMode = ActualViewMode;
    in.ActualIndividualSettingsPath = ActualIndividualSettingsPath;
    in.HasListView = shvShellView_ != nullptr;
    if (PCIDLIST_ABSOLUTE shown = shvShellView_ ? shvShellView_->IdList() : nullptr)
    {
        const std::string_view bytes(reinterpret_cast<const char *>(shown), ILGetSize(shown));
        TShownPathFacts &facts = shownPathFacts_;
        if (facts.IdList != bytes)
        {
            facts.IdList.clear();
            facts.DisplayPath = GetItemIdListPath(Shl::ShellItem(Shl::Pidl::Copy(shown)));
            facts.DisplayPathIsSpecialName = IsSpecialFolderName(facts.DisplayPath);
            facts.DirectPath = shvShellView_->GetPathDirect();
            facts.IdList.assign(bytes);
        }
        in.DisplayPath = facts.DisplayPath;
        in.DisplayPathIsSpecialName = facts.DisplayPathIsSpecialName;
        in.DirectPath = facts.DirectPath;
    }
    TPanePathChoice choice = DecidePanePath(in);
    return choice.Clean ? CleanPath(choice.Text) : choice.Text;
}

std::wstring TZivuvuruInstance::GetCaptionTab()
{
    // The folder still listed is not the one asked for while a probe runs.
    bool probing =
        !probe_.Path.empty() && shvShellView_ &&
        ProbeAnswerStands(probe_.Generation, probe_.Generation, probe_.Folder.Get(), shvShellView_->IdList());
    if (!probing && viewMode_ != emNonConnected && shvShellView_ && shvShellView_->IdList())
        return Shl::ShellItem(Shl::Pidl::Copy(shvShellView_->IdList())).DisplayName();
    return CaptionTabCache.empty() ? PathCache : CaptionTabCache;
}

// --- active look

void TZivuvuruInstance::SetActive()
{
    // A pane keeps its active mark while another tab of its set is shown or its set is no longer
    // the active cell; only the pane the window follows moves the window's sections and caption.
    if (IPaneContainer *container = Container())
        container->PaneActivated(this);
    lastActive_ = Rtl::TickCount64();
    LastZivuvuruActivation = lastActive_;
    isActive_ = true;
    if (!shvShellView_)
        return;
    COLORREF color = GetSysColor(COLOR_WINDOW);
    if (shvShellView_->BackgroundColor() == color)
        return;
    shvShellView_->SetBackgroundColor(color);
    shvShellView_->BackgroundColorValue = color;
    shvShellView_->Invalidate();
    if (aclActionsDynamic && aclActionsDynamic->ActionCount() == 0)
        GenerateDynamicActions(false);
}

void TZivuvuruInstance::TouchLastActive()
{
    lastActive_ = Rtl::TickCount64();
}

void TZivuvuruInstance::MarkRemoving()
{
    isRemoving_ = true;
}

void TZivuvuruInstance::SetInactive()
{
    isActive_ = false;
    if (!shvShellView_ || shvShellView_->BackgroundColor() == InactiveBackground)
        return;
    shvShellView_->SetBackgroundColor(InactiveBackground);
    shvShellView_->BackgroundColorValue = InactiveBackground;
    shvShellView_->Invalidate();
}

void TZivuvuruInstance::Flash()
{
    if (!shvShellView_)
        return;
    shvShellView_->SetBackgroundColor(FlashBackground);
    shvShellView_->Invalidate();
    if (!flashTimer_)
    {
        flashTimer_ = std::make_unique<Ui::TTimer>(nullptr);
        flashTimer_->SetEnabled(false);
        flashTimer_->SetInterval(FlashMs);
        flashTimer_->SetOnTimer([this](Ui::TComponent *) { RestoreActiveLook(); });
    }
    flashTimer_->SetEnabled(false);
    flashTimer_->SetEnabled(true);
}

void TZivuvuruInstance::RestoreActiveLook()
{
    // Kept for the next flash; stopping it is what a one-shot needs.
    if (flashTimer_)
        flashTimer_->SetEnabled(false);
    if (isActive_)
        SetActive();
    else
        SetInactive();
}

// --- focus

bool TZivuvuruInstance::ShouldTakeFocus()
{
    if (!shvShellView_ || !shvShellView_->HandleAllocated())
        return true;
    HWND focus = GetFocus();
    if (!focus)
        return true;
    wchar_t cls[32] = {};
    GetClassNameW(focus, cls, 32);
    if (wcscmp(cls, L"SysListView32") != 0)
        return true;
    HWND view = shvShellView_->Handle();
    return !(focus == view || IsChild(view, focus));
}

void TZivuvuruInstance::SetZivuvuruFocus(bool force, bool checkQuick, bool fromTimer)
{
    try
    {
        if (PopupMenuLoopActive())
            return;
        // The preview covers the pane: its file list stands for the pane's list. Unasked, a place the
        // user chose inside the preview (its text, while selecting) keeps the focus.
        if (viewMode_ == emPreview && FilePreview)
        {
            TJamSystemShellView *files = FilePreview->shvFiles;
            const bool previewShown = FilePreview->HandleAllocated() && IsWindowVisible(FilePreview->Handle());
            if (!previewShown || !files || !files->HandleAllocated())
                return;
            const HWND focus = GetFocus();
            const bool insidePreview = focus && IsChild(FilePreview->Handle(), focus);
            if (force || !insidePreview)
                files->SetFocus();
            return;
        }
        if (!HandleAllocated() || !IsWindowVisible(Handle()))
            return;
        IPaneContainer *container = Container();
        if (!force)
        {
            const HWND window = container ? container->WindowHandle() : nullptr;
            if (!window || GetForegroundWindow() != window)
                return;
            if (!ShouldTakeFocus())
                return;
        }
        if (checkQuick && isQuickSearchMode_ && quick_.edtQuickSearch && quick_.edtQuickSearch->Focused())
            return;
        if (!fromTimer && container)
            container->StartFocusCheck();
        SetFocus();
        if (shvShellView_ && shvShellView_->Visible() && shvShellView_->HandleAllocated() &&
            IsWindowVisible(shvShellView_->Handle()))
            shvShellView_->SetFocus();
    }
    catch (const Rtl::ECannotFocus &)
    {
        // A window that closes or hides meanwhile cannot take the focus: there is nothing to give.
    }
}

void TZivuvuruInstance::SetActiveTabs()
{
    if (IPaneContainer *container = Container())
        container->ActivateContainer();
    lastActive_ = Rtl::TickCount64();
}

bool TZivuvuruInstance::AllowBasicOperations()
{
    switch (viewMode_)
    {
    case emZivuvuru:
        return !(quick_.edtQuickSearch && quick_.edtQuickSearch->Focused());
    case emPreview:
        return FilePreview && FilePreview->FilesFocused();
    case emNonConnected:
        return false;
    }
    XLog::Error(L"TZivuvuruInstance.AllowBasicOperations", L"ViewMode wrong");
    return false;
}

void TZivuvuruInstance::SetVisible(bool visible)
{
    for (Ui::TSpeedButton *b : IndividualCommands)
        if (b)
            b->SetVisible(visible);
    Ui::TForm::SetVisible(visible);
}

void TZivuvuruInstance::CheckIntegrity(const std::wstring &, bool)
{
}

// --- events

void TZivuvuruInstance::ZivuvuruEnter(Ui::TComponent *)
{
    if (IsProgramTerminated)
        return;
    if (Container() && Container()->WindowLoading())
        return;
    SetActiveTabs();
    if (isQuickSearchMode_ && quick_.edtQuickSearch)
    {
        std::wstring text = quick_.edtQuickSearch->Caption();
        if (text.empty() || CleanPath(text) == Path())
            CancelQuickSearch(true);
    }
}

void TZivuvuruInstance::ZivuvuruClick(Ui::TComponent *)
{
    if (Container() && Container()->WindowLoading())
        return;
    SetZivuvuruFocus(true, true, false);
}

void TZivuvuruInstance::pnlTopDragOver(Ui::TComponent *sender, Ui::TComponent *source, int x, int y, bool &accept)
{
    if (IPaneContainer *container = Container())
        container->DragOverStrip(sender, source, x, y, accept);
}

void TZivuvuruInstance::pnlTopDragDrop(Ui::TComponent *sender, Ui::TComponent *source, int x, int y)
{
    if (IPaneContainer *container = Container())
        container->DropOnStrip(sender, source, x, y);
}

void TZivuvuruInstance::FormShow(Ui::TComponent *)
{
    CreateAllComponents();
    if (controls_.actUp)
        controls_.actUp->Update();
}

bool TZivuvuruInstance::FormCanResize(int newWidth, int newHeight)
{
    return newWidth > 100 && newHeight > 100;
}

void TZivuvuruInstance::SetBounds(int left, int top, int width, int height)
{
    if (formReady_ && !FormCanResize(width, height))
    {
        width = Width();
        height = Height();
    }
    Ui::TForm::SetBounds(left, top, width, height);
}

void TZivuvuruInstance::Resize()
{
    Ui::TForm::Resize();
}

bool TZivuvuruInstance::ListKeyShortCut(WORD key, Ui::TShiftState shift)
{
    // The registered actions, the dynamic ones among them, run on the key's release through the
    // shortcut registry; here only shortcuts outside it.
    auto alive = AliveToken();
    return IsShortCut(key, shift) || !*alive;
}

bool TZivuvuruInstance::PreTranslateMessage(MSG &msg)
{
    // The list is the shell's window: its keys never reach the form's key preview, so Esc and F5
    // close the quick-search box from here. An Esc that ends a rename is the rename's own.
    if ((msg.message == WM_KEYDOWN || msg.message == WM_KEYUP) && isQuickSearchMode_ && EventsAllowed() &&
        shvShellView_ && shvShellView_->HandleAllocated() &&
        (msg.hwnd == shvShellView_->Handle() || IsChild(shvShellView_->Handle(), msg.hwnd)))
    {
        if (msg.message == WM_KEYDOWN)
            quick_.EscapeEndsRename = msg.wParam == VK_ESCAPE && shvShellView_->IsEditMode();
        else if (std::exchange(quick_.EscapeEndsRename, false) && msg.wParam == VK_ESCAPE)
            return false;
        else if (FormKeyUp(static_cast<WORD>(msg.wParam), Ui::KeyboardShiftState()))
            return true;
    }
    // The list's in-place rename box is an edit box of the pane too, though not one of its controls;
    // so is the one of the preview's list.
    if (msg.message == WM_KEYDOWN && EventsAllowed() &&
        (dynamic_cast<Ui::TCustomEdit *>(FindControl(msg.hwnd)) ||
         (shvShellView_ && msg.hwnd == GetFocus() && shvShellView_->IsEditMode()) ||
         (viewMode_ == emPreview && FilePreview && msg.hwnd == GetFocus() && FilePreview->shvFiles &&
          FilePreview->shvFiles->IsEditMode())) &&
        IsTextEditingKey(static_cast<WORD>(msg.wParam), Ui::KeyboardShiftState()))
        return Ui::TControl::PreTranslateMessage(msg);
    return Ui::TForm::PreTranslateMessage(msg);
}

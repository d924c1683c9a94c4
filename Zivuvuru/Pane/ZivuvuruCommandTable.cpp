// The pane's fixed commands as one table for all panes: each row holds the command's name, texts,
// default shortcut, picture and routines once per process; a pane's action of the row keeps only
// its own state, and the routines run for the pane whose list holds the action.
#include "Zivuvuru/Pane/Zivuvuru.h"

#include <shlobj.h>

#include <string_view>
#include <vector>

#include "Common/UserRights.h"
#include "Platform/Shell/ShellItem.h"
#include "Platform/Ui/Action.h"
#include "Platform/Ui/ActionList.h"
#include "Platform/Ui/Timer.h"
#include "Zivuvuru/Pane/PanePath.h"
#include "Zivuvuru/Images/Images.h"
#include "Zivuvuru/Shortcuts/Hotkeys.h"

namespace
{

using TRoutine = void (*)(Ui::TComponent &owner, Ui::TAction &action);

// What the table adds to a command's texts.
struct TCommandRoutines
{
    // The key that joins this entry to its TPaneActionDef. The match is exact and case-sensitive,
    // and an entry whose name is not in PaneActionDefs() adds nothing to the table, without any
    // message.
    const wchar_t *Name;
    // A plain function pointer, so the lambdas below can capture nothing. Whatever a routine needs
    // has to come from the owner or the action it is given, which is what lets one row serve
    // several panes.
    TRoutine Execute;
    // Null for commands that have no state to bring up to date here, such as actRefresh or the
    // sort commands; it is copied into the row as it is.
    TRoutine Update;
    // One of the si constants, or -1 for a command that names no picture here.
    int ImageIndex;
    // The hint names the command's current shortcut.
    bool HintWithShortcut;
};

} // namespace

// The style is a template argument because a TRoutine has no room for a captured value: each
// instantiation is a function of its own whose address goes into the table.
template <TZivuvuruViewStyle Style> void TZivuvuruInstance::SetViewStyleOf(Ui::TComponent &owner, Ui::TAction &)
{
    CommandPane(owner).SetFolderViewStyle(Style);
}

// The owner of the pane's action list is the pane: only CreateForm gives a list these rows.
TZivuvuruInstance &TZivuvuruInstance::CommandPane(Ui::TComponent &owner)
{
    // The cast is not checked at run time. Running one of these rows for a list with an owner of
    // another type is undefined behaviour, so the rows must stay with lists owned by a pane.
    return static_cast<TZivuvuruInstance &>(owner);
}

// The first call builds the table inside the initialisation of a local static, which C++ runs once
// even if several threads arrive together; later calls return the same rows. The order is that of
// PaneActionDefs(), not that of the routines below.
std::span<const Ui::TActionRow *const> TZivuvuruInstance::CommandTable()
{
    // Made once and never freed: panes freed at the process's end still read their rows.
    static const std::vector<const Ui::TActionRow *> *table = [] {
        // The preview hides the pane's list: the commands on its selection (copy path and name,
        // select, rename) wait until the preview closes, as the palette and the shortcuts do.
        static const TCommandRoutines routines[] = {
            {L"actUp", [](Ui::TComponent &o, Ui::TAction &) { CommandPane(o).actUpExecute(); },
             [](Ui::TComponent &o, Ui::TAction &) { CommandPane(o).actUpUpdate(); }, siUp, true},
            {L"actBack", [](Ui::TComponent &o, Ui::TAction &) { CommandPane(o).actBackExecute(); },
             [](Ui::TComponent &o, Ui::TAction &) { CommandPane(o).actBackUpdate(); }, siBack, false},
            {L"actForward", [](Ui::TComponent &o, Ui::TAction &) { CommandPane(o).actForwardExecute(); },
             [](Ui::TComponent &o, Ui::TAction &) { CommandPane(o).actForwardUpdate(); }, siForward, true},
            // The list swallows the shell's own keys for cut, copy, paste and delete: these actions
            // are the way to them.
            {L"actCopy", [](Ui::TComponent &o, Ui::TAction &) { CutOrCopySelection(CommandPane(o), false); },
             [](Ui::TComponent &o, Ui::TAction &a) { UpdateCutOrCopy(CommandPane(o), &a, SFGAO_CANCOPY); }, siCopy,
             true},
            {L"actCut", [](Ui::TComponent &o, Ui::TAction &) { CutOrCopySelection(CommandPane(o), true); },
             [](Ui::TComponent &o, Ui::TAction &a) {
                 TZivuvuruInstance &pane = CommandPane(o);
                 // The selection timer may have missed a change of the selection: then the cached
                 // attributes answer for another selection, and are read again.
                 if (pane.shvShellView_)
                 {
                     const bool selected = pane.shvShellView_->SelCount() > 0;
                     // The timer may not exist yet. If it is already enabled, a new read is
                     // pending and need not be started again.
                     const Ui::TTimer *timer = pane.selection_.tmrSelectionUpdateDelay;
                     // The comparison is true when the list and the cached attributes disagree.
                     // With 3 items selected and attributes 0, both sides are true and the timer
                     // starts; with nothing selected and attributes left over, both are false and
                     // it starts too. With 3 items and nonzero attributes the sides differ, and
                     // the cache is kept.
                     if (selected == (pane.selection_.AttributesSelection == 0) && !(timer && timer->Enabled()) &&
                         !pane.Path().empty())
                         pane.StartSelectionUpdateTimer();
                 }
                 // Runs whether or not the timer was started above. Copy, Cut and Delete share
                 // this routine and differ in the shell attribute they pass.
                 UpdateCutOrCopy(pane, &a, SFGAO_CANMOVE);
             },
             siCut, true},
            {L"actPaste", [](Ui::TComponent &o, Ui::TAction &) { PasteIntoFolder(CommandPane(o)); },
             [](Ui::TComponent &o, Ui::TAction &a) { UpdatePaste(CommandPane(o), &a); }, siPaste, true},
            {L"actDelete", [](Ui::TComponent &o, Ui::TAction &) { DeleteSelection(CommandPane(o), 0); },
             [](Ui::TComponent &o, Ui::TAction &a) { UpdateCutOrCopy(CommandPane(o), &a, SFGAO_CANDELETE); }, siDelete,
             true},
            {L"actRefresh", [](Ui::TComponent &o, Ui::TAction &) { CommandPane(o).btnRefreshClick(); }, nullptr,
             siRefresh, true},
            {L"actCopyPath",
             [](Ui::TComponent &o, Ui::TAction &) {
                 TZivuvuruInstance &pane = CommandPane(o);
                 // Repeats the mode test of UpdateLikeCopy, so that a run on an outdated enabled
                 // state still does nothing during the preview.
                 if (pane.viewMode_ != emPreview)
                     pane.CopyPathOrName(true);
             },
             &TZivuvuruInstance::UpdateLikeCopy, -1, false},
            {L"actCopyName",
             [](Ui::TComponent &o, Ui::TAction &) {
                 TZivuvuruInstance &pane = CommandPane(o);
                 if (pane.viewMode_ != emPreview)
                     pane.CopyPathOrName(false);
             },
             &TZivuvuruInstance::UpdateLikeCopy, -1, false},
            {L"actDeletePerm", [](Ui::TComponent &o, Ui::TAction &) { CommandPane(o).DeletePermanently(); },
             [](Ui::TComponent &o, Ui::TAction &a) {
                 // Follows its master action, brought up to date first.
                 Ui::TAction *master = CommandPane(o).controls_.actDelete;
                 // Must come before Enabled(), which would otherwise give the answer of the
                 // master's last update, perhaps for an earlier selection.
                 master->Update();
                 a.SetEnabled(master->Enabled());
             },
             -1, false},
            {L"actNewFolder", [](Ui::TComponent &o, Ui::TAction &) { CommandPane(o).NewFolder(); },
             [](Ui::TComponent &o, Ui::TAction &a) {
                 TJamSystemShellView *view = CommandPane(o).shvShellView_;
                 // This asks about the open folder, not the selection: a new item needs a folder
                 // that accepts items. Without a view the command is disabled.
                 a.SetEnabled(view && (view->AttributesFolder & SFGAO_DROPTARGET) != 0);
             },
             -1, false},
            {L"actNewText", [](Ui::TComponent &o, Ui::TAction &) { CommandPane(o).NewTextDocument(); },
             [](Ui::TComponent &o, Ui::TAction &a) {
                 Ui::TAction *master = CommandPane(o).aclActions->FindAction(L"actNewFolder");
                 // The order matters: the null test guards the call, and Update() refreshes the
                 // state that Enabled() then reads. Update() returning false also disables the
                 // command. The rule for the folder thus stands in one place, the row of
                 // actNewFolder.
                 a.SetEnabled(master && master->Update() && master->Enabled());
             },
             -1, false},
            {L"actSelectAll",
             [](Ui::TComponent &o, Ui::TAction &) {
                 TZivuvuruInstance &pane = CommandPane(o);
                 // UpdateWhileListShown looks at the mode alone, so the other two conditions are
                 // tested here. The command can be enabled and still do nothing, for example while
                 // the pane has no view.
                 if (pane.viewMode_ != emPreview && pane.AllowBasicOperations() && pane.shvShellView_)
                     pane.shvShellView_->SelectAll();
             },
             &TZivuvuruInstance::UpdateWhileListShown, -1, false},
            {L"actSelectInvert",
             [](Ui::TComponent &o, Ui::TAction &) {
                 TZivuvuruInstance &pane = CommandPane(o);
                 if (pane.viewMode_ != emPreview && pane.shvShellView_)
                     pane.shvShellView_->InvertSelection();
             },
             &TZivuvuruInstance::UpdateWhileListShown, -1, false},
            {L"actSearchFiles", [](Ui::TComponent &o, Ui::TAction &) { CommandPane(o).actSearchFilesExecute(); },
             nullptr, siSearch, false},
            {L"actOpenCommand", [](Ui::TComponent &o, Ui::TAction &) { CommandPane(o).OpenCommandPrompt(false); },
             [](Ui::TComponent &, Ui::TAction &a) {
                 // Hidden only for an administrator on Vista or later who is elevated or has UAC
                 // off, because a plain prompt would then have full rights anyway. An
                 // administrator with UAC on and not elevated makes the last term true and sees
                 // the command.
                 a.SetVisible(!Ui::IsWindowsVistaOrLater() || !XSystem::IsLoggedAsAdminUser() ||
                              (XSystem::IsUAC() && !XSystem::IsElevated()));
             },
             -1, false},
            {L"actOpenCommandAdmin", [](Ui::TComponent &o, Ui::TAction &) { CommandPane(o).OpenCommandPrompt(true); },
             [](Ui::TComponent &, Ui::TAction &a) {
                 // Complements the row above, so at least one of the two is visible: a standard
                 // user sees only the plain command, an elevated administrator only this one, and
                 // an administrator not yet elevated under UAC sees both.
                 a.SetVisible(Ui::IsWindowsVistaOrLater() && XSystem::IsLoggedAsAdminUser());
             },
             -1, false},
            {L"actDriveMap", [](Ui::TComponent &o, Ui::TAction &) { CommandPane(o).NetworkDriveDialog(true); }, nullptr,
             -1, false},
            {L"actDriveUnmap", [](Ui::TComponent &o, Ui::TAction &) { CommandPane(o).NetworkDriveDialog(false); },
             nullptr, -1, false},
            {L"actFilterDisableTill",
             [](Ui::TComponent &o, Ui::TAction &) { CommandPane(o).mitDisabletillrefreshClick(); },
             [](Ui::TComponent &o, Ui::TAction &) { CommandPane(o).actFilterDisableTillUpdate(); }, -1, false},
            {L"actFilterEdit", [](Ui::TComponent &o, Ui::TAction &) { CommandPane(o).mitEditfiltersClick(); }, nullptr,
             -1, false},
            {L"actFilterNo", [](Ui::TComponent &o, Ui::TAction &a) { CommandPane(o).mitNofilterClick(&a); },
             [](Ui::TComponent &o, Ui::TAction &) { CommandPane(o).actFilterNoUpdate(); }, -1, false},
            {L"actCopyTo",
             [](Ui::TComponent &o, Ui::TAction &) {
                 SchedulePalette(&CommandPane(o), &TZivuvuruInstance::ShowCopyToPalette);
             },
             [](Ui::TComponent &o, Ui::TAction &a) {
                 TZivuvuruInstance &pane = CommandPane(o);
                 // Copy is passed as the related command here, and Cut in the row of actMoveTo;
                 // the two updates are otherwise the same.
                 UpdateTransferCommand(pane, &a, pane.controls_.actCopy);
             },
             -1, false},
            {L"actMoveTo",
             [](Ui::TComponent &o, Ui::TAction &) {
                 SchedulePalette(&CommandPane(o), &TZivuvuruInstance::ShowMoveToPalette);
             },
             [](Ui::TComponent &o, Ui::TAction &a) {
                 TZivuvuruInstance &pane = CommandPane(o);
                 UpdateTransferCommand(pane, &a, pane.controls_.actCut);
             },
             -1, false},
            {L"actFilePreview", [](Ui::TComponent &o, Ui::TAction &) { CommandPane(o).FilePreviewExecute(); },
             [](Ui::TComponent &o, Ui::TAction &a) { a.SetEnabled(!CommandPane(o).Path().empty()); }, -1, false},
            {L"actFileEdit", [](Ui::TComponent &o, Ui::TAction &) { CommandPane(o).FileEditExecute(); },
             [](Ui::TComponent &o, Ui::TAction &a) {
                 // The shell is asked again only once the list handled a message since the last answer.
                 TZivuvuruInstance &pane = CommandPane(o);
                 TJamSystemShellView *view = pane.shvShellView_;
                 // A reference, so the writes below reach the pane's own cache. The answer cannot
                 // live in the row, which all panes share.
                 TFileEditAnswer &last = pane.fileEditAnswer_;
                 const uint64_t stamp = view ? view->ListStamp() : 0;
                 // Stamp 0 never counts as a cached answer, so a pane without a view comes through
                 // here each time and gets row -1, hence disabled.
                 if (stamp == 0 || stamp != last.Stamp)
                 {
                     const int row = view ? view->SelectedIndex() : -1;
                     // The row test comes first: it keeps ItemIdList from being called with -1 and
                     // also covers the null view, for which row is -1.
                     last.Enabled = row >= 0 && !Shl::ShellItem(view->ItemIdList(row)).IsFolder();
                     // Read again instead of storing the stamp from above, since the questions
                     // just asked may themselves make the list handle messages. If they moved it
                     // from 41 to 43, storing 41 would make the next update ask the shell again
                     // for nothing.
                     last.Stamp = view ? view->ListStamp() : 0;
                 }
                 a.SetEnabled(last.Enabled);
             },
             -1, false},
            {L"actRename",
             [](Ui::TComponent &o, Ui::TAction &) {
                 TZivuvuruInstance &pane = CommandPane(o);
                 if (pane.viewMode_ != emPreview && pane.shvShellView_)
                     pane.shvShellView_->ItemRename();
             },
             [](Ui::TComponent &o, Ui::TAction &a) {
                 TZivuvuruInstance &pane = CommandPane(o);
                 // The count is read from the view at each update, not from the cached attributes,
                 // so this answer does not wait for the selection timer.
                 a.SetEnabled(pane.viewMode_ != emPreview && pane.shvShellView_ && pane.shvShellView_->SelCount() > 0);
             },
             -1, false},
            // Columns: name 0, date 1, type 2, size 3.
            {L"actSortByName", [](Ui::TComponent &o, Ui::TAction &) { CommandPane(o).SortByColumn(0); }, nullptr, -1,
             false},
            {L"actSortByType", [](Ui::TComponent &o, Ui::TAction &) { CommandPane(o).SortByColumn(2); }, nullptr, -1,
             false},
            {L"actSortByDate", [](Ui::TComponent &o, Ui::TAction &) { CommandPane(o).SortByColumn(1); }, nullptr, -1,
             false},
            {L"actSortBySize", [](Ui::TComponent &o, Ui::TAction &) { CommandPane(o).SortByColumn(3); }, nullptr, -1,
             false},
            {L"actOpenSelectedInTabs", [](Ui::TComponent &o, Ui::TAction &) { CommandPane(o).OpenSelectedInTabs(); },
             [](Ui::TComponent &o, Ui::TAction &a) {
                 TJamSystemShellView *view = CommandPane(o).shvShellView_;
                 a.SetEnabled(view && view->SelCount() > 0);
             },
             -1, false},
            {L"actListView", [](Ui::TComponent &o, Ui::TAction &) { CommandPane(o).actListViewExecute(); }, nullptr,
             siListView, true},
            {L"actLargeIcons", &TZivuvuruInstance::SetViewStyleOf<esLargeIcons>, nullptr, -1, false},
            {L"actMediumIcons", &TZivuvuruInstance::SetViewStyleOf<esMediumIcons>, nullptr, -1, false},
            {L"actSmallIcons", &TZivuvuruInstance::SetViewStyleOf<esSmallIcons>, nullptr, -1, false},
            {L"actThumbnails", &TZivuvuruInstance::SetViewStyleOf<esThumbnails>, nullptr, -1, false},
            {L"actTiles", &TZivuvuruInstance::SetViewStyleOf<esTiles>, nullptr, -1, false},
            {L"actIcons", &TZivuvuruInstance::SetViewStyleOf<esIcons>, nullptr, -1, false},
            {L"actList", &TZivuvuruInstance::SetViewStyleOf<esList>, nullptr, -1, false},
            {L"actDetails", &TZivuvuruInstance::SetViewStyleOf<esDetails>, nullptr, -1, false},
            {L"actContent", &TZivuvuruInstance::SetViewStyleOf<esContent>, nullptr, -1, false},
        };

        // The texts and default shortcuts in the list's order; a command without routines stays idle.
        auto *rows = new std::vector<Ui::TActionRow>();
        // Saves reallocations only. The addresses of the rows are taken after this loop, when the
        // vector no longer grows.
        rows->reserve(PaneActionDefs().size());
        for (const TPaneActionDef &def : PaneActionDefs())
        {
            Ui::TActionRow &row = rows->emplace_back();
            row.Name = Ui::TSharedText(def.Name);
            row.Caption = Ui::TSharedText(def.Caption);
            row.Hint = Ui::TSharedText(def.Hint);
            row.ShortCut = Ui::TextToShortCut(def.ShortCut);
            // The scan has no early exit, so if a name stood twice in the routines, the later
            // entry would overwrite the pointers and the picture. A definition without a match
            // keeps the defaults of TActionRow for them.
            for (const TCommandRoutines &r : routines)
                if (std::wstring_view(r.Name) == def.Name)
                {
                    row.Execute = r.Execute;
                    row.Update = r.Update;
                    row.ImageIndex = r.ImageIndex;
                    // Without the flag OnHint stays unset and the row has just its fixed Hint
                    // text.
                    if (r.HintWithShortcut)
                        row.OnHint = [name = std::wstring(def.Name)](std::wstring &hint, bool &) {
                            // Looked up each time a hint is asked for, so a shortcut changed later
                            // shows without rebuilding the table. The handler holds its own copy
                            // of the name and leaves the bool as it was.
                            HotkeyCaption(name, hint);
                        };
                }
        }
        // Adding to or removing from the rows after this point could leave these pointers
        // dangling.
        auto *pointers = new std::vector<const Ui::TActionRow *>();
        for (const Ui::TActionRow &row : *rows)
            pointers->push_back(&row);
        return pointers;
    }();
    // The returned span views this vector's storage, so callers may keep it as long as nothing
    // changes the vector; nothing here does after the initialisation.
    return *table;
}

// Copy path and Copy name follow Copy, brought up to date first.
void TZivuvuruInstance::UpdateLikeCopy(Ui::TComponent &owner, Ui::TAction &action)
{
    TZivuvuruInstance &pane = CommandPane(owner);
    pane.controls_.actCopy->Update();
    // The mode is tested separately, so both commands are off during the preview even if Copy
    // itself is enabled.
    action.SetEnabled(pane.viewMode_ != emPreview && pane.controls_.actCopy->Enabled());
}

// Shared by actSelectAll and actSelectInvert. It does not look at the view, so their Execute
// routines test for null themselves.
void TZivuvuruInstance::UpdateWhileListShown(Ui::TComponent &owner, Ui::TAction &action)
{
    action.SetEnabled(CommandPane(owner).viewMode_ != emPreview);
}

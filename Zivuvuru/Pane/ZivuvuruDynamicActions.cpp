// The pane's dynamic actions: one per named filter and a "Copy to" and "Move to" per other pane
// of the workspace, offered through the command palette.
#include "Zivuvuru/Pane/ZivuvuruDynamicActions.h"
#include "Zivuvuru/Pane/Zivuvuru.h"

#include "Common/Logger.h"
#include "Common/SpecialFolders.h"
#include "Fuzzy/Collection.h"
#include "Fuzzy/Menu.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/Runtime/Exception.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/Ui/ActionList.h"
#include "Zivuvuru/Shell/FileOperation.h"
#include "Zivuvuru/Shortcuts/Hotkeys.h"
#include "Zivuvuru/Settings/IndividualSettings.h"

namespace
{

// The copy and move numbers share one section but start 90 apart, so with up to 90 target panes
// every "Copy to" entry has a lower order number than the first "Move to" entry. Filters also
// count from 30, but they are registered under a section of their own.
constexpr unsigned PaletteDelayMs = 100;
constexpr int FilterOrderStart = 30;
constexpr int CopyOrderStart = 30;
constexpr int MoveOrderStart = 120;

// The text ends in an opening quote because GenerateDynamicActions registers its transfers as the
// verb, a space and the quoted tab caption. Both places have to keep the same wording for the text
// to match those entries.
void ShowTransferPalette(TZivuvuruInstance &pane, const std::wstring &verb)
{
    ShowCommandPalette(&pane, pane.Container() ? pane.Container()->Window() : nullptr, true,
                       FuzzySectionName(ftItem) + L": " + verb + L" \"", false, true);
}

} // namespace

void TZivuvuruInstance::SchedulePalette(TZivuvuruInstance *pane, void (TZivuvuruInstance::*show)())
{
    // Run after the key or menu that asked has finished; the pane may be gone by then.
    Ui::ComponentRef<TZivuvuruInstance> target(pane);
    pane->PaletteCall.Start(PaletteDelayMs, [target, show] {
        if (TZivuvuruInstance *p = target.Get())
            (p->*show)();
    });
}

// Enabled like the fixed copy (or cut) action, and only when there is another tab or panel to go to.
void TZivuvuruInstance::UpdateTransferCommand(TZivuvuruInstance &pane, Ui::TAction *self, Ui::TAction *basic)
{
    // Stays false when there is no basic action, so the command is then disabled.
    bool enabled = false;
    if (basic)
    {
        // Brings the basic action's state up to date before it is read; otherwise Enabled could
        // reflect an earlier selection.
        basic->Update();
        enabled = basic->Enabled();
    }
    if (enabled)
    {
        IPaneContainer *container = pane.Container();
        // One tab in each of two panels is enough, and so are two tabs in one panel; a single tab
        // in a single panel is not.
        enabled = container && (container->PaneTabCount() > 1 || container->WindowPanelsCount() > 1);
    }
    self->SetEnabled(enabled);
}

// Rebuilds the whole list: old hotkeys off, old actions deleted, filters and transfers added,
// hotkeys on again. With registerHotkeys false, a list registered by another pane keeps its
// hotkeys.
void TZivuvuruInstance::GenerateDynamicActions(bool registerHotkeys)
{
    if (!aclActionsDynamic)
        return;
    try
    {
        // If this very list holds the hotkeys, its actions are about to be deleted, so it must be
        // unregistered and registered again whatever the caller asked.
        if (!registerHotkeys && RegisteredDynamicList(hlZivuvuru) == aclActionsDynamic)
            registerHotkeys = true;
        if (registerHotkeys && RegisteredDynamicList(hlZivuvuru))
            UnregisterActionList(RegisteredDynamicList(hlZivuvuru));
        while (aclActionsDynamic->ActionCount() > 0)
            delete aclActionsDynamic->Actions(aclActionsDynamic->ActionCount() - 1);

        FuzzyRegisterDynamicInit(this, hlZivuvuru);
        int order = FilterOrderStart;
        for (const auto &[index, filter] : GetFilters())
        {
            Ui::TAction *action = aclActionsDynamic->NewAction(L"Filter" + std::to_wstring(index));
            action->SetCaption(filter.Name);
            // The filter's index travels in the tag, and the handlers below receive the action
            // itself as sender: index 3 gives the name "Filter3" and tag 3.
            action->SetTag(index);
            action->OnExecute = [this, action](Ui::TComponent *) { mitNofilterClick(action); };
            action->OnUpdate = [this, action](Ui::TComponent *) { actFilterUpdate(action); };
            FuzzyRegisterDynamic(L"Set " + filter.Name, ftFilters, action, nullptr, true, order++);
        }

        int copyOrder = CopyOrderStart;
        int moveOrder = MoveOrderStart;
        for (TZivuvuruInstance *target :
             Container() ? Container()->NearPanes(this) : std::vector<TZivuvuruInstance *>())
        {
            // A pane skipped here uses up no order number, as the counters advance only in the
            // addTransfer calls.
            if (!IsFolderPath(target->Path()))
                continue;
            // The caption is taken now, so a later change of the target's tab shows only after the
            // next generation.
            const std::wstring caption = target->CaptionTab();
            // The target is looked up when the action runs: a freed pane leaves the action idle.
            Ui::ComponentRef<TZivuvuruInstance> ref(target);
            auto addTransfer = [&](TJamOperationType operation, Ui::TAction *basic, const wchar_t *verb, int order) {
                Ui::TAction *action = aclActionsDynamic->NewAction();
                action->SetCaption(caption);
                // The handlers outlive this loop, so they capture by value, unlike the enclosing
                // lambda, which runs at once.
                action->OnUpdate = [action, basic, ref](Ui::TComponent *) {
                    if (!basic)
                        return;
                    basic->Update();
                    action->SetEnabled(basic->Enabled() && ref.Get());
                };
                action->OnExecute = [this, ref, operation](Ui::TComponent *) {
                    TZivuvuruInstance *destination = ref.Get();
                    if (!destination || !destination->View() || !shvShellView_)
                        return;
                    ZivuvuruFileOps::FileOperation(destination, shvShellView_, destination->View(), 0, operation);
                };
                FuzzyRegisterDynamic(std::wstring(verb) + L" \"" + caption + L"\"", ftItem, action, nullptr, false,
                                     order);
            };
            addTransfer(otCopy, controls_.actCopy, L"Copy to", copyOrder++);
            addTransfer(otMove, controls_.actCut, L"Move to", moveOrder++);
        }
        FuzzyRegisterDynamicFinish(this);

        // Also true when no list is registered yet, so the first pane to get here takes the
        // hotkeys unasked.
        if (registerHotkeys || !RegisteredDynamicList(hlZivuvuru))
        {
            RegisterHotkeys(aclActionsDynamic, hlZivuvuru, true);
            SetRegisteredDynamicList(hlZivuvuru, aclActionsDynamic);
        }
    }
    catch (...)
    {
        XLog::Error(L"TZivuvuruInstance.GenerateDynamicActions", Rtl::ExceptionMessage(std::current_exception()));
    }
}

void TZivuvuruInstance::ShowCopyToPalette()
{
    ShowTransferPalette(*this, L"Copy to");
}

void TZivuvuruInstance::ShowMoveToPalette()
{
    ShowTransferPalette(*this, L"Move to");
}

void RegenerateDynamicActions(Ui::TComponent *form)
{
    // Collected first: a generation must not run while the catalogue it walks changes, and a form
    // freed meanwhile is skipped.
    std::vector<Ui::ComponentRef<Ui::TComponent>> forms;
    for (Ui::TComponent *registered : RegisteredFuzzyForms())
        forms.emplace_back(registered);
    for (const auto &ref : forms)
    {
        Ui::TComponent *target = ref.Get();
        if (!target)
            continue;
        try
        {
            // Only the given form asks for the hotkeys; the others rebuild their actions and keep
            // hotkeys only under the rules in GenerateDynamicActions.
            if (auto *owner = dynamic_cast<IDynamicActionsForm *>(target))
                owner->GenerateDynamicActions(target == form);
        }
        catch (...)
        {
            XLog::Error(L"RegenerateDynamicActions", Rtl::ExceptionMessage(std::current_exception()));
        }
    }
    SetDynamicActionsTick(Rtl::TickCount64());
}

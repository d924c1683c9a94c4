#include "Zivuvuru/Shortcuts/Hotkeys.h"

#include <map>
#include <memory>
#include <set>
#include <vector>

#include "Common/ConfigFiles.h"
#include "Common/Globals.h"
#include "Common/Logger.h"
#include "Common/XFile.h"
#include "Platform/Runtime/Exception.h"
#include "Platform/Runtime/MemIniFile.h"
#include "Platform/Runtime/StringList.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/Ui/ActionList.h"
#include "Platform/Ui/Beep.h"
#include "Platform/Ui/MenuItem.h"
#include "Platform/Ui/PopupMenu.h"
#include "Zivuvuru/Shortcuts/HotkeyEditor.h"
#include "Zivuvuru/Shortcuts/HotkeyRules.h"
#include "Zivuvuru/View/JamExtensions.h"

namespace
{

constexpr wchar_t kFileName[] = L"shortcuts.ini";
constexpr wchar_t kGeneral[] = L"General";
constexpr wchar_t kShortcuts[] = L"Shortcuts";
constexpr wchar_t kHasManual[] = L"HasManualHotkeys";
constexpr wchar_t kClosingSection[] = L"IntegrityCheckingSignature";

std::map<std::wstring, THotkeyItem> &HotkeysByAction()
{
    static std::map<std::wstring, THotkeyItem> map;
    return map;
}

std::map<Ui::TShortCut, std::wstring> &HotkeysByShortCut()
{
    // The list views leave the presses of the keys held here to the dispatcher: they learn of the
    // registry before it can hold a key.
    static std::map<Ui::TShortCut, std::wstring> map = [] {
        SetRegisteredKeyTest(&IsRegisteredHotkey);
        return std::map<Ui::TShortCut, std::wstring>();
    }();
    return map;
}

// The loaded "shortcuts.ini"; null until the first registration.
std::unique_ptr<Rtl::MemIniFile> image;
bool hasManualHotkeys = false;
// A forgotten entry left the image: the next save writes it even without a change of the user's.
bool imageChanged = false;
bool staticListRegistered[3] = {};

// Takes the shortcut off the map only while it still belongs to this action: a later action may
// have taken it over.
void ForgetShortCut(const std::wstring &name, Ui::TShortCut shortCut)
{
    auto &byShortCut = HotkeysByShortCut();
    if (auto it = byShortCut.find(shortCut); it != byShortCut.end() && it->second == name)
        byShortCut.erase(it);
}

Ui::TActionList *registeredDynamicLists[3] = {};

std::wstring FileName()
{
    return ZivuvuruConfigurationFolder + kFileName;
}

void LoadImage()
{
    const std::wstring fileName = FileName();
    // A save cut short between its two moves leaves only the ".temp" or ".prev" copy, which the load
    // puts back.
    if (XFile::FileExists(fileName) || XFile::FileExists(fileName + L".temp") || XFile::FileExists(fileName + L".prev"))
    {
        try
        {
            image = CheckAndLoadConfiguration(fileName);
        }
        catch (const std::exception &)
        {
            XLog::Error(L"RegisterHotkeys", L"Load fail",
                        fileName + L": " + Rtl::ExceptionMessage(std::current_exception()));
        }
    }
    if (!image)
        image = std::make_unique<Rtl::MemIniFile>();
    hasManualHotkeys = image->ReadBool(kGeneral, kHasManual, false);
}

// Only a workspace window passes released keys to the dispatcher: elsewhere (a spare pane, a list on
// a form of its own) the action lists keep dispatching their own shortcuts.
bool IsInWorkspaceWindow(const Ui::TControl *control)
{
    for (const Ui::TControl *c = control; c; c = c->Parent())
        if (dynamic_cast<const IHotkeyWindow *>(c))
            return true;
    return false;
}

// The form of the level whose lists hold the action; an action of any other form is none of the
// registry's, though it may carry a registered name.
bool IsOwnedAtLevel(const Ui::TAction &action, THotkeyLevel level)
{
    Ui::TActionList *list = action.ActionList();
    Ui::TComponent *owner = list ? list->Owner() : nullptr;
    switch (level)
    {
    case hlZivuvuru:
        return dynamic_cast<IHotkeyPane *>(owner) != nullptr;
    case hlTabs:
        return dynamic_cast<IHotkeyTabs *>(owner) != nullptr;
    case hlWorkspace:
        return dynamic_cast<IHotkeyWindow *>(owner) != nullptr;
    }
    return false;
}

// The registry runs its actions when their keys are released, through the workspace window: the
// key-down dispatch of the action lists passes them by, also with the designed shortcut the user
// moved elsewhere.
bool IsClaimedAction(const Ui::TAction &action)
{
    const std::wstring &name = action.Name();
    if (name.empty())
        return false;
    auto &byAction = HotkeysByAction();
    auto it = byAction.find(name);
    return it != byAction.end() && IsOwnedAtLevel(action, it->second.Level) &&
           IsInWorkspaceWindow(dynamic_cast<const Ui::TControl *>(action.ActionList()->Owner()));
}

void SetShortCut(THotkeyItem &item, Ui::TShortCut shortCut)
{
    if (item.ShortCut)
        ForgetShortCut(item.ActionID, item.ShortCut);
    item.ShortCut = shortCut;
    item.IsManual = shortCut != item.ShortCutInitial;
    if (shortCut)
        HotkeysByShortCut()[shortCut] = item.ActionID;
}

// The entries of actions not registered now that would bring the shortcut along when they register.
std::vector<std::wstring> StoredHolders(Ui::TShortCut shortCut)
{
    std::vector<std::wstring> holders;
    if (!shortCut)
        return holders;
    if (!image)
        LoadImage();
    if (!hasManualHotkeys)
        return holders;
    Rtl::StringList names;
    image->ReadSection(kShortcuts, names);
    const auto &byAction = HotkeysByAction();
    for (size_t n = 0; n < names.Count(); ++n)
        if (!byAction.contains(names[n]) && Ui::TextToShortCut(image->ReadString(kShortcuts, names[n])) == shortCut)
            holders.push_back(names[n]);
    return holders;
}

} // namespace

Ui::TActionList *RegisteredDynamicList(THotkeyLevel level)
{
    return registeredDynamicLists[level];
}

void SetRegisteredDynamicList(THotkeyLevel level, Ui::TActionList *actionList)
{
    registeredDynamicLists[level] = actionList;
}

bool IsStaticHotkeyListRegistered(THotkeyLevel level)
{
    return staticListRegistered[level];
}

void RegisterHotkeys(Ui::TActionList *actionList, THotkeyLevel level, bool isDynamic)
{
    if (!actionList)
        return;
    if (!image)
        LoadImage();
    Ui::TActionList::SetShortCutClaim(IsClaimedAction);
    if (!isDynamic)
        staticListRegistered[level] = true;
    auto &byAction = HotkeysByAction();
    auto &byShortCut = HotkeysByShortCut();
    for (size_t i = 0; i < actionList->ActionCount(); ++i)
    {
        Ui::TAction *action = actionList->Actions(i);
        const std::wstring &name = action->Name();
        if (name.empty())
            continue;
        THotkeyItem item{level, name, action->ShortCut(), action->ShortCut(), false, isDynamic, static_cast<int>(i)};
        if (hasManualHotkeys && image->ValueExists(kShortcuts, name))
        {
            item.ShortCut = Ui::TextToShortCut(image->ReadString(kShortcuts, name));
            item.IsManual = item.ShortCut != item.ShortCutInitial;
        }
        // A name registered again (the same list once more) replaces its item.
        if (auto old = byAction.find(name); old != byAction.end() && old->second.ShortCut)
            ForgetShortCut(name, old->second.ShortCut);
        byAction[name] = item;
        if (!item.ShortCut)
            continue;
        if (auto taken = byShortCut.find(item.ShortCut); taken != byShortCut.end() && taken->second != name)
            XLog::Error(L"RegisterHotkeys", L"Already exists",
                        name + L" vs " + taken->second + L": " + Ui::ShortCutToText(item.ShortCut));
        byShortCut[item.ShortCut] = name;
    }
}

void UnregisterActionList(Ui::TActionList *actionList)
{
    if (!actionList)
        return;
    auto &byAction = HotkeysByAction();
    for (size_t i = 0; i < actionList->ActionCount(); ++i)
    {
        const std::wstring &name = actionList->Actions(i)->Name();
        auto it = byAction.find(name);
        if (name.empty() || it == byAction.end())
            continue;
        if (it->second.ShortCut)
            ForgetShortCut(name, it->second.ShortCut);
        byAction.erase(it);
    }
}

void ChangeHotkey(const std::wstring &actionID, Ui::TShortCut shortCut, bool save)
{
    auto &byAction = HotkeysByAction();
    auto it = byAction.find(actionID);
    if (it == byAction.end())
    {
        XLog::Error(L"ChangeHotkey", L"Not found", actionID);
        return;
    }
    if (shortCut)
    {
        if (auto holder = HotkeysByShortCut().find(shortCut);
            holder != HotkeysByShortCut().end() && holder->second != actionID)
            if (auto other = byAction.find(holder->second); other != byAction.end())
                SetShortCut(other->second, 0);
        // An action not registered now would take the shortcut back when it comes: its entry keeps
        // no shortcut.
        for (const std::wstring &stored : StoredHolders(shortCut))
        {
            image->WriteString(kShortcuts, stored, L"");
            imageChanged = true;
        }
    }
    SetShortCut(it->second, shortCut);
    hasManualHotkeys = true;
    if (save)
        SaveHotkeys();
}

void SaveHotkeys()
{
    static constexpr wchar_t tag[] = L"SaveHotkeys";
    if (!image)
        LoadImage();
    if (!hasManualHotkeys && !imageChanged)
        return;
    if (!XFile::ForceDirectories(ZivuvuruConfigurationFolder))
    {
        XLog::Error(tag, L"ForceDirectories fail", ZivuvuruConfigurationFolder, GetLastError());
        return;
    }
    const std::wstring fileName = FileName();
    const std::wstring tempName = fileName + L".temp";
    auto next = std::make_unique<Rtl::MemIniFile>();
    // The entries of actions not registered now (a workspace not loaded, a filter of a pane not
    // made yet) stay as they were; a registered action writes its own state.
    Rtl::StringList names;
    image->ReadSection(kShortcuts, names);
    const auto &byAction = HotkeysByAction();
    for (size_t n = 0; n < names.Count(); ++n)
        if (!byAction.contains(names[n]))
            next->WriteString(kShortcuts, names[n], image->ReadString(kShortcuts, names[n]));
    for (const auto &[name, item] : byAction)
        if (item.IsManual)
            next->WriteString(kShortcuts, name, Ui::ShortCutToText(item.ShortCut));
    Rtl::StringList written;
    next->ReadSection(kShortcuts, written);
    hasManualHotkeys = written.Count() > 0;
    next->WriteBool(kGeneral, kHasManual, hasManualHotkeys);
    next->WriteString(kClosingSection, L"Finish", L"Success");
    try
    {
        next->SaveToFile(tempName);
    }
    catch (const std::exception &)
    {
        XLog::Error(tag, L"Write fail", tempName + L": " + Rtl::ExceptionMessage(std::current_exception()));
        return;
    }
    FinishSavingConfiguration(fileName, tempName);
    image = std::move(next);
    imageChanged = false;
}

void ForgetHotkey(const std::wstring &actionID)
{
    if (!image)
        LoadImage();
    auto &byAction = HotkeysByAction();
    if (auto it = byAction.find(actionID); it != byAction.end())
    {
        if (it->second.ShortCut)
            ForgetShortCut(actionID, it->second.ShortCut);
        byAction.erase(it);
    }
    if (image->ValueExists(kShortcuts, actionID))
    {
        image->DeleteKey(kShortcuts, actionID);
        imageChanged = true;
        // Written now: a restart before the user's next change would read the entry back, and a
        // workspace given the ID then would inherit it.
        SaveHotkeys();
    }
}

bool HasManualHotkeys()
{
    return hasManualHotkeys;
}

Ui::TShortCut GetHotkeyFromAction(const std::wstring &actionName)
{
    auto &byAction = HotkeysByAction();
    auto it = byAction.find(actionName);
    return it == byAction.end() ? 0 : it->second.ShortCut;
}

std::wstring GetActionIDFromHotkey(Ui::TShortCut shortCut)
{
    auto it = HotkeysByShortCut().find(shortCut);
    return it == HotkeysByShortCut().end() ? std::wstring() : it->second;
}

std::wstring ShortCutHolder(Ui::TShortCut shortCut)
{
    std::wstring holder = GetActionIDFromHotkey(shortCut);
    if (holder.empty())
        if (std::vector<std::wstring> stored = StoredHolders(shortCut); !stored.empty())
            holder = stored.front();
    return holder;
}

bool IsRegisteredHotkey(Ui::TControl *control, WORD key, Ui::TShiftState shift)
{
    const Ui::TShortCut shortCut = KeyToShortCut(key, shift);
    return shortCut && IsDispatchedKey(key, shift) && HotkeysByShortCut().contains(shortCut) &&
           IsInWorkspaceWindow(control);
}

void HotkeyCaption(const std::wstring &actionName, std::wstring &hint)
{
    if (!hint.empty() && hint.back() == L')')
        if (size_t open = hint.find(L'('); open != std::wstring::npos)
            hint = Rtl::TrimRight(hint.substr(0, open));
    if (Ui::TShortCut shortCut = GetHotkeyFromAction(actionName))
        hint += L" (" + Ui::ShortCutToText(shortCut) + L")";
}

void ApplyMenuShortcuts(Ui::TPopupMenu *popupMenu)
{
    if (!hasManualHotkeys || !popupMenu || !popupMenu->Items())
        return;
    std::vector<Ui::TMenuItem *> stack{popupMenu->Items()};
    while (!stack.empty())
    {
        Ui::TMenuItem *item = stack.back();
        stack.pop_back();
        for (size_t i = 0; i < item->Count(); ++i)
            stack.push_back(item->Items(i));
        if (Ui::TAction *action = item->Action(); action && HotkeysByAction().contains(action->Name()))
            action->SetShortCut(GetHotkeyFromAction(action->Name()));
    }
}

Ui::TAction *GetActionFromHotkeys(Ui::TShortCut shortCut, const IHotkeyWindow *workspace)
{
    const std::wstring name = GetActionIDFromHotkey(shortCut);
    if (name.empty() || !workspace)
        return nullptr;
    auto it = HotkeysByAction().find(name);
    if (it == HotkeysByAction().end())
        return nullptr;
    const THotkeyItem &item = it->second;
    Ui::TActionList *list = workspace->HotkeyList(item.Level, item.IsDynamic);
    if (!list)
        return nullptr;
    // Every instance of a form lists its actions in one order; a list that differs is found by name.
    if (item.Index >= 0 && static_cast<size_t>(item.Index) < list->ActionCount() &&
        list->Actions(static_cast<size_t>(item.Index))->Name() == name)
        return list->Actions(static_cast<size_t>(item.Index));
    return list->FindAction(name);
}

Ui::TShortCut KeyToShortCut(WORD key, Ui::TShiftState shift)
{
    return key >= 256 ? 0 : Ui::ShortCut(key, shift);
}

void ExecuteHotkey(const IHotkeyWindow *workspace, WORD key, Ui::TShiftState shift, bool allowBasicOperations)
{
    IHotkeyPane *pane = workspace ? workspace->HotkeyPane() : nullptr;
    if (!pane || !IsDispatchedKey(key, shift))
        return;
    const Ui::TShortCut shortCut = KeyToShortCut(key, shift);
    if (!shortCut)
        return;
    Ui::TAction *action = GetActionFromHotkeys(shortCut, workspace);
    if (!action)
        return;
    const std::wstring name = action->Name();
    switch (HotkeyGate(name, FuzzyTypeOfAction(name), pane->ViewMode(), allowBasicOperations))
    {
    case THotkeyGate::hgLeave:
        return;
    case THotkeyGate::hgBeep:
        Ui::ErrorBeep();
        return;
    case THotkeyGate::hgGo:
        break;
    }
    auto alive = action->AliveToken();
    action->Update();
    if (!*alive)
        return;
    switch (HotkeyRun(name, pane->ViewMode(), action->Enabled()))
    {
    case THotkeyRun::hrExecute:
        action->Execute();
        return;
    case THotkeyRun::hrHandler:
        if (action->OnExecute)
            action->OnExecute(action);
        return;
    case THotkeyRun::hrBeep:
        Ui::ErrorBeep();
        return;
    }
}

namespace HotkeysTesting
{
void Reset()
{
    HotkeysByAction().clear();
    HotkeysByShortCut().clear();
    image.reset();
    hasManualHotkeys = false;
    imageChanged = false;
    for (bool &registered : staticListRegistered)
        registered = false;
    for (Ui::TActionList *&list : registeredDynamicLists)
        list = nullptr;
}
} // namespace HotkeysTesting

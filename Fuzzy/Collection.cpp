#include "Fuzzy/Collection.h"

#include <algorithm>
#include <exception>
#include <map>
#include <memory>
#include <ostream>
#include <tuple>

#include "Common/ConfigFiles.h"
#include "Common/Globals.h"
#include "Common/Logger.h"
#include "Common/XFile.h"
#include "Fuzzy/CatalogueChanges.h"
#include "Fuzzy/PaletteHost.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/Runtime/Exception.h"
#include "Platform/Runtime/MemIniFile.h"
#include "Platform/Runtime/StringList.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/Ui/Action.h"
#include "Platform/Ui/Form.h"

namespace
{

constexpr const wchar_t *PinsFileName = L"commands.ini";
constexpr const wchar_t *PinnedSection = L"Pinned";
constexpr const wchar_t *ClosingSection = L"IntegrityCheckingSignature";

// What the static entries of one command have alike in every form, by what tells them apart, with
// the number of entries that share it; it goes with the last of them. Map nodes stay put, so the
// entries' pointers hold.
struct TSharedKey
{
    std::wstring Caption;
    TFuzzyItemType FuzzyType;
    THotkeyLevel Level;
    bool AllowEdit;
    int Order;
    const Ui::TImageList *ImageList;
    bool operator<(const TSharedKey &r) const
    {
        return std::tie(Caption, FuzzyType, Level, AllowEdit, Order, ImageList) <
               std::tie(r.Caption, r.FuzzyType, r.Level, r.AllowEdit, r.Order, r.ImageList);
    }
};
struct TSharedItem
{
    TFuzzyItem Item;
    size_t Users = 0;
};
std::map<TSharedKey, TSharedItem> sharedItems;

// Static entries by form (map nodes stay put, so RegisteredFuzzyItems' pointers hold while the form
// is registered), and the forms in registration order.
std::map<const Ui::TComponent *, std::vector<TFuzzyStaticItem>> registered;
std::vector<Ui::TComponent *> registrationOrder;
std::map<std::wstring, TFuzzyItemType> fuzzyItemTypes;
std::vector<TFuzzyStaticItem> registeringList;
bool isRegistering = false;
THotkeyLevel registeringLevel = hlZivuvuru;
// One list for all forms; dynamicOwner tells whose entries it holds, so that an assembly takes
// only entries a form has just made and never a stale list of another form.
std::vector<TFuzzyItem> dynamicItems;
const Ui::TComponent *dynamicOwner = nullptr;

std::vector<TFuzzyItem> paletteItems;
Ui::TForm *paletteZivuvuru = nullptr;
// The forms whose entries the assembled list took (compared, never used), and whether an assembly
// runs now: its own regenerations change nothing it has taken yet.
std::vector<const Ui::TComponent *> paletteForms;
bool assembling = false;
uint64_t paletteBuildTick = 0;
uint64_t dynamicActionsTick = 0;
bool pinsChanged = false;

bool pinsLoaded = false;
std::map<std::wstring, int> pinnedCommands;

std::function<void(Ui::TComponent *)> unregisterListener;
std::function<void(Ui::TComponent *, THotkeyLevel)> changeListener;

const TFuzzyItem *TakeSharedItem(const std::wstring &caption, TFuzzyItemType fuzzyType, bool allowEdit, int order,
                                 Ui::TImageList *imageList)
{
    TSharedKey key{caption, fuzzyType, registeringLevel, allowEdit, order, imageList};
    auto it = sharedItems.find(key);
    if (it == sharedItems.end())
    {
        TSharedItem shared;
        CreateFuzzyItem(caption, fuzzyType, nullptr, shared.Item, imageList, allowEdit, false, order);
        it = sharedItems.emplace(std::move(key), std::move(shared)).first;
    }
    ++it->second.Users;
    return &it->second.Item;
}

// Lets go of a list's shared entries; one no form holds any more goes.
void ReleaseSharedItems(const std::vector<TFuzzyStaticItem> &list)
{
    for (const TFuzzyStaticItem &entry : list)
    {
        const TFuzzyItem &item = *entry.Shared;
        auto it = sharedItems.find(
            TSharedKey{item.Caption, item.FuzzyType, item.Level, item.AllowEdit, item.Order, item.ImageList});
        if (it == sharedItems.end() || &it->second.Item != entry.Shared)
        {
            XLog::Error(L"FuzzyUnregister", L"Shared entry not found", item.Caption);
            continue;
        }
        if (--it->second.Users == 0)
            sharedItems.erase(it);
    }
}

std::wstring PinsFile()
{
    return ZivuvuruConfigurationFolder + PinsFileName;
}

void LoadPinnedCommands()
{
    if (pinsLoaded)
        return;
    pinsLoaded = true;
    pinnedCommands.clear();
    const std::wstring fileName = PinsFile();
    if (!XFile::FileExists(fileName) && !XFile::FileExists(fileName + L".temp") &&
        !XFile::FileExists(fileName + L".prev"))
        return;
    std::unique_ptr<Rtl::MemIniFile> ini;
    try
    {
        ini = CheckAndLoadConfiguration(fileName);
    }
    catch (...)
    {
        XLog::Error(L"LoadPinnedCommands", Rtl::ExceptionMessage(std::current_exception()), fileName);
        return;
    }
    // Nothing readable is left of the file or its copies: the commands start unpinned.
    if (!ini)
    {
        XLog::Error(L"LoadPinnedCommands", L"Load fail", fileName);
        return;
    }
    Rtl::StringList names;
    ini->ReadSection(PinnedSection, names);
    for (const std::wstring &name : names)
    {
        if (name.empty())
            continue;
        const int position = ini->ReadInteger(PinnedSection, name, 0);
        if (position > 0)
            pinnedCommands[name] = position;
    }
}

// Renumbers the pins 1, 2, 3, ... in the order of their positions.
void CommandPinnedCompactAndCheck()
{
    std::vector<std::pair<int, std::wstring>> byPosition;
    for (const auto &[name, position] : pinnedCommands)
        byPosition.emplace_back(position, name);
    std::sort(byPosition.begin(), byPosition.end());
    for (size_t i = 1; i < byPosition.size(); ++i)
        if (byPosition[i].first == byPosition[i - 1].first)
            XLog::Error(L"CommandPinnedCompactAndCheck", L"Same values",
                        byPosition[i - 1].second + L", " + byPosition[i].second);
    int position = 0;
    for (const auto &[old, name] : byPosition)
        pinnedCommands[name] = ++position;
}

void SavePinnedCommands()
{
    if (!pinsLoaded)
        return;
    if (!XFile::ForceDirectories(ZivuvuruConfigurationFolder))
    {
        XLog::Error(L"SavePinnedCommands", L"ForceDirectories fail", ZivuvuruConfigurationFolder, GetLastError());
        return;
    }
    const std::wstring fileName = PinsFile();
    const std::wstring tempName = fileName + L".temp";
    CommandPinnedCompactAndCheck();
    Rtl::MemIniFile ini;
    for (const auto &[name, position] : pinnedCommands)
        ini.WriteInteger(PinnedSection, name, position);
    ini.WriteString(ClosingSection, L"Finish", L"Success");
    try
    {
        ini.SaveToFile(tempName);
    }
    catch (...)
    {
        XLog::Error(L"SavePinnedCommands", Rtl::ExceptionMessage(std::current_exception()), tempName);
        return;
    }
    FinishSavingConfiguration(fileName, tempName);
}

int UpdatePinnedIndices(std::vector<TFuzzyItem> &list)
{
    LoadPinnedCommands();
    int changed = 0;
    for (TFuzzyItem &item : list)
    {
        const int index = item.Action ? CommandPinnedIndex(item.Action->Name()) : 0;
        if (item.PinnedIndex != index)
        {
            item.PinnedIndex = index;
            ++changed;
        }
    }
    return changed;
}

void InvalidatePaletteList()
{
    paletteItems.clear();
    paletteZivuvuru = nullptr;
    paletteForms.clear();
}

void TellChange(Ui::TComponent *form, THotkeyLevel level)
{
    if (!changeListener)
        return;
    try
    {
        changeListener(form, level);
    }
    catch (...)
    {
        XLog::Error(L"FuzzyChange", Rtl::ExceptionMessage(std::current_exception()));
    }
}

// The form's static entries appended to the palette list; false when the form never registered.
bool AppendStatic(const Ui::TComponent *form, const wchar_t *what)
{
    const std::vector<TFuzzyStaticItem> *items = RegisteredFuzzyItems(form);
    if (!items)
    {
        XLog::Error(L"BuildPaletteList", L"Not registered", what);
        return false;
    }
    paletteItems.reserve(paletteItems.size() + items->size());
    for (const TFuzzyStaticItem &entry : *items)
        paletteItems.push_back(entry);
    return true;
}

// Takes the dynamic entries only when the form registered them just now.
void AppendDynamic(Ui::TForm *form)
{
    dynamicOwner = nullptr;
    PaletteHost().GenerateDynamicActions(form);
    if (dynamicOwner == form)
        paletteItems.insert(paletteItems.end(), dynamicItems.begin(), dynamicItems.end());
}

} // namespace

const std::wstring &TFuzzyText::Empty()
{
    static const std::wstring empty;
    return empty;
}

std::ostream &operator<<(std::ostream &out, const TFuzzyText &text)
{
    return out << Rtl::ToUtf8(text.str());
}

std::wstring FuzzySectionName(TFuzzyItemType type)
{
    switch (type)
    {
    case ftItem:
        return L"Item";
    case ftFolder:
        return L"Folder";
    case ftView:
        return L"View";
    case ftTabs:
        return L"Tabs";
    case ftWorkspaces:
        return L"Workspaces";
    case ftFilters:
        return L"Filters";
    case ftMisc:
        return L"Misc";
    }
    XLog::Error(L"CreateFuzzyItem", L"FuzzyType unknown", Rtl::IntToStr(static_cast<int>(type)));
    return L"Misc";
}

void CreateFuzzyItem(const std::wstring &caption, TFuzzyItemType fuzzyType, Ui::TAction *action, TFuzzyItem &item,
                     Ui::TImageList *imageList, bool allowEdit, bool isDynamic, int order)
{
    if (action)
        fuzzyItemTypes[action->Name()] = fuzzyType;
    // Seven sections: every entry of a type holds its one name. A type outside them is logged each
    // time and shows "Misc".
    static TFuzzyText sections[ftMisc + 1];
    const bool known = fuzzyType <= ftMisc;
    TFuzzyText &section = sections[known ? fuzzyType : ftMisc];
    if (!known || section.empty())
    {
        const std::wstring name = FuzzySectionName(fuzzyType);
        if (section.empty())
            section = name;
    }
    item = TFuzzyItem{};
    item.Caption = caption;
    item.Section = section;
    item.Order = order;
    item.Search = Rtl::LowerCase(item.Section.str() + L": " + caption);
    item.Action = action;
    item.FuzzyType = fuzzyType;
    item.AllowEdit = allowEdit;
    item.ImageList = imageList;
    item.IsDynamic = isDynamic;
    item.Level = registeringLevel;
}

void FuzzyRegisterInit(Ui::TComponent *, THotkeyLevel level)
{
    if (isRegistering)
        XLog::Error(L"FuzzyRegisterInit", L"IsRegistering");
    isRegistering = true;
    registeringLevel = level;
    // An unfinished list is dropped: its entries no longer hold what they shared.
    ReleaseSharedItems(registeringList);
    registeringList.clear();
}

void FuzzyRegister(const std::wstring &caption, TFuzzyItemType fuzzyType, Ui::TAction *action,
                   Ui::TImageList *imageList, bool allowEdit, int order)
{
    // Every pane registers the same commands: the form keeps only its action beside what they share.
    if (action)
        fuzzyItemTypes[action->Name()] = fuzzyType;
    registeringList.push_back({TakeSharedItem(caption, fuzzyType, allowEdit, order, imageList), action});
}

void FuzzyRegisterFinish(Ui::TComponent *form)
{
    if (!isRegistering)
        XLog::Error(L"FuzzyRegisterFinish", L"not IsRegistering");
    // Every pane keeps its list while it lives: no room to spare.
    registeringList.shrink_to_fit();
    auto it = registered.find(form);
    if (it == registered.end())
    {
        registered.emplace(form, std::move(registeringList));
        registrationOrder.push_back(form);
    }
    else
    {
        // A form that registers again gets its new list; its place in the order stays.
        XLog::Error(L"FuzzyRegisterFinish", L"Already registered", form ? form->Name() : std::wstring());
        ReleaseSharedItems(it->second);
        it->second = std::move(registeringList);
        InvalidatePaletteList();
    }
    registeringList.clear();
    isRegistering = false;
}

void FuzzyRegisterDynamicInit(Ui::TComponent *form, THotkeyLevel level)
{
    if (isRegistering)
        XLog::Error(L"FuzzyRegisterDynamicInit", L"IsRegistering");
    isRegistering = true;
    registeringLevel = level;
    dynamicItems.clear();
    dynamicOwner = form;
    if (assembling)
        return;
    // The form's former dynamic actions are freed by now: an assembled list holding them is void.
    const bool taken = std::find(paletteForms.begin(), paletteForms.end(), form) != paletteForms.end() &&
                       std::any_of(paletteItems.begin(), paletteItems.end(),
                                   [level](const TFuzzyItem &item) { return item.IsDynamic && item.Level == level; });
    if (taken)
        InvalidatePaletteList();
    TellChange(form, level);
}

void FuzzyRegisterDynamic(const std::wstring &caption, TFuzzyItemType fuzzyType, Ui::TAction *action,
                          Ui::TImageList *imageList, bool allowEdit, int order)
{
    TFuzzyItem item;
    CreateFuzzyItem(caption, fuzzyType, action, item, imageList, allowEdit, true, order);
    dynamicItems.push_back(std::move(item));
}

void FuzzyRegisterDynamicFinish(Ui::TComponent *)
{
    if (!isRegistering)
        XLog::Error(L"FuzzyRegisterDynamicFinish", L"not IsRegistering");
    isRegistering = false;
}

void FuzzyUnregister(Ui::TComponent *form)
{
    auto it = registered.find(form);
    if (it == registered.end())
    {
        XLog::Error(L"FuzzyUnregister", L"Not found");
        return;
    }
    ReleaseSharedItems(it->second);
    registered.erase(it);
    std::erase(registrationOrder, form);
    // The assembled list and the dynamic entries may hold the form's actions, which go with it;
    // a new form at the same address must not find the old list either.
    InvalidatePaletteList();
    if (dynamicOwner == form)
    {
        dynamicItems.clear();
        dynamicOwner = nullptr;
    }
    if (!unregisterListener)
        return;
    try
    {
        unregisterListener(form);
    }
    catch (...)
    {
        XLog::Error(L"FuzzyUnregister", Rtl::ExceptionMessage(std::current_exception()));
    }
}

void SetFuzzyUnregisterListener(std::function<void(Ui::TComponent *form)> listener)
{
    unregisterListener = std::move(listener);
}

void SetFuzzyChangeListener(std::function<void(Ui::TComponent *form, THotkeyLevel level)> listener)
{
    changeListener = std::move(listener);
}

TFuzzyItemType FuzzyTypeOfAction(const std::wstring &actionName)
{
    auto it = fuzzyItemTypes.find(actionName);
    return it == fuzzyItemTypes.end() ? ftMisc : it->second;
}

const std::vector<TFuzzyStaticItem> *RegisteredFuzzyItems(const Ui::TComponent *form)
{
    auto it = registered.find(form);
    return it == registered.end() ? nullptr : &it->second;
}

std::vector<Ui::TComponent *> RegisteredFuzzyForms()
{
    return registrationOrder;
}

const std::vector<TFuzzyItem> &DynamicFuzzyItems()
{
    return dynamicItems;
}

uint64_t PaletteBuildTick()
{
    return paletteBuildTick;
}

uint64_t DynamicActionsTick()
{
    return dynamicActionsTick;
}

void SetDynamicActionsTick(uint64_t tick)
{
    dynamicActionsTick = tick;
    TellChange(nullptr, hlZivuvuru);
}

bool NeedsPaletteRebuild(Ui::TForm *zivuvuru)
{
    return pinsChanged || !zivuvuru || zivuvuru != paletteZivuvuru || dynamicActionsTick >= paletteBuildTick;
}

const std::vector<TFuzzyItem> &BuildPaletteList(Ui::TForm *zivuvuru, int &pinnedCount)
{
    if (!NeedsPaletteRebuild(zivuvuru))
        return paletteItems;
    InvalidatePaletteList();
    if (!zivuvuru)
    {
        XLog::Error(L"BuildPaletteList", L"No pane");
        pinnedCount = 0;
        return paletteItems;
    }
    assembling = true;
    try
    {
        paletteForms.push_back(zivuvuru);
        if (AppendStatic(zivuvuru, L"pane"))
            AppendDynamic(zivuvuru);
        const TPaletteSources sources = PaletteHost().Sources(zivuvuru);
        Ui::TForm *tabs = sources.Tabs;
        Ui::TForm *workspace = tabs ? sources.Workspace : nullptr;
        if (tabs)
            paletteForms.push_back(tabs);
        if (workspace)
            paletteForms.push_back(workspace);
        if (!tabs)
            XLog::Error(L"BuildPaletteList", L"No tab set", PaletteHost().PanePath(zivuvuru));
        else if (AppendStatic(tabs, L"tab set"))
            AppendDynamic(tabs);
        if (tabs && !workspace)
            XLog::Error(L"BuildPaletteList", L"No workspace", PaletteHost().PanePath(zivuvuru));
        else if (workspace)
            AppendStatic(workspace, L"workspace");
    }
    catch (...)
    {
        XLog::Error(L"BuildPaletteList", Rtl::ExceptionMessage(std::current_exception()));
    }
    assembling = false;
    pinnedCount = UpdatePinnedIndices(paletteItems);
    paletteZivuvuru = zivuvuru;
    paletteBuildTick = Rtl::TickCount64();
    pinsChanged = false;
    return paletteItems;
}

int CommandPinnedAdd(const std::wstring &name)
{
    LoadPinnedCommands();
    if (auto it = pinnedCommands.find(name); it != pinnedCommands.end())
    {
        XLog::Error(L"CommandPinnedAdd", L"Already exists", name);
        return it->second;
    }
    int last = 0;
    for (const auto &[pinned, position] : pinnedCommands)
        last = std::max(last, position);
    const int position = last + 1;
    pinnedCommands[name] = position;
    SavePinnedCommands();
    pinsChanged = true;
    return position;
}

void CommandPinnedRemove(const std::wstring &name)
{
    LoadPinnedCommands();
    if (pinnedCommands.erase(name) == 0)
    {
        XLog::Error(L"CommandPinnedRemove", L"Non exists", name);
        return;
    }
    SavePinnedCommands();
    pinsChanged = true;
}

void CommandPinnedMove(const std::wstring &draggedName, const std::wstring &targetName)
{
    LoadPinnedCommands();
    auto dragged = pinnedCommands.find(draggedName);
    auto target = pinnedCommands.find(targetName);
    if (dragged == pinnedCommands.end() || target == pinnedCommands.end())
    {
        XLog::Error(L"CommandPinnedMove", L"Not pinned", draggedName + L" -> " + targetName);
        return;
    }
    const int a = dragged->second, b = target->second;
    if (a < b)
    {
        // Down: it lands right after the target.
        for (auto &[name, position] : pinnedCommands)
            if (position > b)
                position += 10;
        dragged->second = b + 5;
    }
    else
    {
        // Up: it lands right before the target.
        for (auto &[name, position] : pinnedCommands)
            if (position >= b)
                position += 10;
        dragged->second = b;
    }
    SavePinnedCommands();
    // A move asks for no new assembly, yet rows made again from the kept list (the palette's other
    // form) must show the new order.
    UpdatePinnedIndices(paletteItems);
}

int CommandPinnedIndex(const std::wstring &name)
{
    LoadPinnedCommands();
    auto it = pinnedCommands.find(name);
    return it == pinnedCommands.end() ? 0 : it->second;
}

namespace FuzzyTesting
{
size_t SharedStaticItems()
{
    return sharedItems.size();
}

void Reset()
{
    pinsLoaded = false;
    pinnedCommands.clear();
    pinsChanged = false;
    InvalidatePaletteList();
    paletteBuildTick = dynamicActionsTick = 0;
}

std::function<void(Ui::TComponent *form)> UnregisterListener()
{
    return unregisterListener;
}
} // namespace FuzzyTesting

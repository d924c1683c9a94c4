#include "Fuzzy/Collection.h"

#include <algorithm>
#include <map>

#include "Common/Logger.h"
#include "Platform/Runtime/Clock.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/Ui/Action.h"
#include "Zivuvuru/Zivuvuru.h"

// Contract stand-in: registration and an in-memory pin list; the real catalogue replaces it.

namespace
{
std::map<const Ui::TComponent *, std::vector<TFuzzyItem>> registered;
std::vector<Ui::TComponent *> order;
bool isRegistering = false;
THotkeyLevel registeringLevel = hlZivuvuru;
std::vector<TFuzzyItem> registeringList;
std::vector<TFuzzyItem> dynamicItems;
std::vector<TFuzzyItem> paletteItems;
std::map<std::wstring, TFuzzyItemType> types;
std::map<std::wstring, int> pins;
uint64_t buildTick = 0, dynamicTick = 0;
} // namespace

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
        types[action->Name()] = fuzzyType;
    item = TFuzzyItem{};
    item.Caption = caption;
    item.Section = FuzzySectionName(fuzzyType);
    item.Order = order;
    item.Search = Rtl::LowerCase(item.Section + L": " + caption);
    item.Action = action;
    item.FuzzyType = fuzzyType;
    item.AllowEdit = allowEdit;
    item.ImageList = imageList;
    item.IsDynamic = isDynamic;
    item.Level = registeringLevel;
}

void FuzzyRegisterInit(Ui::TComponent *, THotkeyLevel level)
{
    isRegistering = true;
    registeringLevel = level;
    registeringList.clear();
}

void FuzzyRegister(const std::wstring &caption, TFuzzyItemType fuzzyType, Ui::TAction *action,
                   Ui::TImageList *imageList, bool allowEdit, int order)
{
    TFuzzyItem item;
    CreateFuzzyItem(caption, fuzzyType, action, item, imageList, allowEdit, false, order);
    registeringList.push_back(item);
}

void FuzzyRegisterFinish(Ui::TComponent *form)
{
    if (!registered.count(form))
        order.push_back(form);
    registered[form] = std::move(registeringList);
    registeringList.clear();
    isRegistering = false;
}

void FuzzyRegisterDynamicInit(Ui::TComponent *, THotkeyLevel level)
{
    isRegistering = true;
    registeringLevel = level;
    dynamicItems.clear();
}

void FuzzyRegisterDynamic(const std::wstring &caption, TFuzzyItemType fuzzyType, Ui::TAction *action,
                          Ui::TImageList *imageList, bool allowEdit, int order)
{
    TFuzzyItem item;
    CreateFuzzyItem(caption, fuzzyType, action, item, imageList, allowEdit, true, order);
    dynamicItems.push_back(item);
}

void FuzzyRegisterDynamicFinish(Ui::TComponent *)
{
    isRegistering = false;
}

void FuzzyUnregister(Ui::TComponent *form)
{
    registered.erase(form);
    std::erase(order, form);
}

void SetFuzzyUnregisterListener(std::function<void(Ui::TComponent *form)>)
{
}

TFuzzyItemType FuzzyTypeOfAction(const std::wstring &actionName)
{
    auto it = types.find(actionName);
    return it == types.end() ? ftMisc : it->second;
}

const std::vector<TFuzzyItem> *RegisteredFuzzyItems(const Ui::TComponent *form)
{
    auto it = registered.find(form);
    return it == registered.end() ? nullptr : &it->second;
}

std::vector<Ui::TComponent *> RegisteredFuzzyForms()
{
    return order;
}

const std::vector<TFuzzyItem> &DynamicFuzzyItems()
{
    return dynamicItems;
}

uint64_t PaletteBuildTick()
{
    return buildTick;
}

uint64_t DynamicActionsTick()
{
    return dynamicTick;
}

void SetDynamicActionsTick(uint64_t tick)
{
    dynamicTick = tick;
}

bool NeedsPaletteRebuild(TZivuvuruInstance *)
{
    return true;
}

const std::vector<TFuzzyItem> &BuildPaletteList(TZivuvuruInstance *zivuvuru, int &pinnedCount)
{
    paletteItems.clear();
    if (auto *items = RegisteredFuzzyItems(static_cast<Ui::TComponent *>(zivuvuru)))
        paletteItems = *items;
    if (zivuvuru)
    {
        zivuvuru->GenerateDynamicActions(false);
        paletteItems.insert(paletteItems.end(), dynamicItems.begin(), dynamicItems.end());
    }
    pinnedCount = 0;
    buildTick = Rtl::TickCount64();
    return paletteItems;
}

int CommandPinnedAdd(const std::wstring &name)
{
    int last = 0;
    for (auto &[n, p] : pins)
        last = std::max(last, p);
    return pins.emplace(name, last + 1).first->second;
}

void CommandPinnedRemove(const std::wstring &name)
{
    pins.erase(name);
}

void CommandPinnedMove(const std::wstring &, const std::wstring &)
{
}

int CommandPinnedIndex(const std::wstring &name)
{
    auto it = pins.find(name);
    return it == pins.end() ? 0 : it->second;
}

namespace FuzzyTesting
{
void Reset()
{
    pins.clear();
    paletteItems.clear();
    buildTick = dynamicTick = 0;
}
} // namespace FuzzyTesting

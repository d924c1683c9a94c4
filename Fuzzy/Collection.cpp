#include "Fuzzy/Collection.h"

#include <map>
#include <memory>

#include "Common/Logger.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/Ui/Beep.h"

namespace
{

struct TFormEntries
{
    std::vector<TFuzzyEntry> Static;
    std::vector<TFuzzyEntry> Dynamic;
};

// Keyed by the form's address: every registering form unregisters in its destructor.
std::map<const Ui::TComponent *, TFormEntries> &Registered()
{
    static std::map<const Ui::TComponent *, TFormEntries> registered;
    return registered;
}

bool isRegistering = false;
std::vector<TFuzzyEntry> registeringList;
std::vector<TFuzzyEntry> dynamicList;
uint32_t changeStamp = 0;

TFuzzyEntry CreateFuzzyItem(const std::wstring &caption, TFuzzyItemType fuzzyType, Ui::TAction *action, int order,
                            bool allowEdit, bool isDynamic)
{
    TFuzzyEntry entry;
    entry.Caption = caption;
    entry.FuzzyType = fuzzyType;
    entry.Action = action;
    entry.Order = order;
    entry.AllowEdit = allowEdit;
    entry.IsDynamic = isDynamic;
    entry.SearchText = Rtl::LowerCase(FuzzySectionName(fuzzyType) + L": " + caption);
    return entry;
}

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

void FuzzyRegisterInit(Ui::TComponent *, THotkeyLevel)
{
    if (isRegistering)
        XLog::Error(L"FuzzyRegisterInit", L"IsRegistering");
    isRegistering = true;
    registeringList.clear();
}

void FuzzyRegister(const std::wstring &caption, TFuzzyItemType fuzzyType, Ui::TAction *action, int order,
                   bool allowEdit, Ui::TImageList *)
{
    registeringList.push_back(CreateFuzzyItem(caption, fuzzyType, action, order, allowEdit, false));
}

void FuzzyRegisterFinish(Ui::TComponent *form)
{
    if (!isRegistering)
        XLog::Error(L"FuzzyRegisterFinish", L"not IsRegistering");
    auto &registered = Registered();
    auto it = registered.find(form);
    // A second registration of one form keeps the newer list rather than failing the form's creation.
    if (it != registered.end() && !it->second.Static.empty())
        XLog::Error(L"FuzzyRegisterFinish", L"Already registered");
    registered[form].Static = std::move(registeringList);
    registeringList.clear();
    isRegistering = false;
}

void FuzzyUnregister(Ui::TComponent *form)
{
    auto &registered = Registered();
    auto it = registered.find(form);
    if (it == registered.end())
    {
        XLog::Error(L"FuzzyUnregister", L"Not found");
        return;
    }
    registered.erase(it);
}

void FuzzyRegisterDynamicInit(Ui::TComponent *, THotkeyLevel)
{
    if (isRegistering)
        XLog::Error(L"FuzzyRegisterDynamicInit", L"IsRegistering");
    isRegistering = true;
    dynamicList.clear();
}

void FuzzyRegisterDynamic(const std::wstring &caption, TFuzzyItemType fuzzyType, Ui::TAction *action, int order,
                          bool allowEdit, Ui::TImageList *)
{
    dynamicList.push_back(CreateFuzzyItem(caption, fuzzyType, action, order, allowEdit, true));
}

void FuzzyRegisterDynamicFinish(Ui::TComponent *form)
{
    if (!isRegistering)
        XLog::Error(L"FuzzyRegisterDynamicFinish", L"not IsRegistering");
    Registered()[form].Dynamic = std::move(dynamicList);
    dynamicList.clear();
    isRegistering = false;
}

std::vector<TFuzzyEntry> FuzzyEntries(const Ui::TComponent *form)
{
    auto &registered = Registered();
    auto it = registered.find(form);
    if (it == registered.end())
        return {};
    std::vector<TFuzzyEntry> entries = it->second.Static;
    entries.insert(entries.end(), it->second.Dynamic.begin(), it->second.Dynamic.end());
    return entries;
}

uint32_t FuzzyChangeStamp()
{
    return changeStamp;
}

void SetFuzzyChangeStamp(uint32_t tick)
{
    changeStamp = tick;
}

// --- the command palette (its window arrives with its own step)

namespace
{

std::unique_ptr<TPaletteRequest> &LastRequest()
{
    static std::unique_ptr<TPaletteRequest> request;
    return request;
}

} // namespace

bool ShowCommandPalette(Ui::TComponent *zivuvuru, Ui::TComponent *workspace, bool allowBasicOperations, bool show,
                        bool showSearchBox, const std::wstring &initialText)
{
    if (!show)
        return false;
    auto request = std::make_unique<TPaletteRequest>();
    request->Zivuvuru = zivuvuru;
    request->Workspace = workspace;
    request->AllowBasicOperations = allowBasicOperations;
    request->ShowSearchBox = showSearchBox;
    request->InitialText = initialText;
    const std::wstring prefix = Rtl::LowerCase(initialText);
    for (const Ui::TComponent *form :
         {static_cast<const Ui::TComponent *>(zivuvuru), static_cast<const Ui::TComponent *>(workspace)})
    {
        if (!form)
            continue;
        for (TFuzzyEntry &entry : FuzzyEntries(form))
            if (entry.SearchText.starts_with(prefix))
                request->Rows.push_back(std::move(entry));
    }
    if (request->Rows.empty())
    {
        Ui::ErrorBeep();
        return false;
    }
    LastRequest() = std::move(request);
    return true;
}

namespace PaletteTesting
{
const TPaletteRequest *LastShown()
{
    return LastRequest().get();
}
void Reset()
{
    LastRequest().reset();
}
} // namespace PaletteTesting

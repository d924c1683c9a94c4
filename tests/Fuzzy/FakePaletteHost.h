/*
 * Answers the palette's calls from public members that a test fills in directly, and keeps a
 * record of several of those calls for the test to read afterwards. The maps, the mode, the path
 * and editorChoice are input; generated, changes, executed and the edited fields are output. The
 * hotkeys map is both, since ChangeHotkey writes to it and later lookups see the new value.
 */
#pragma once
// A palette host of the test's own, installed for its lifetime: the forms a pane lists beside it,
// the dynamic entries a regeneration registers, the pane's mode, the shortcuts by action name, and
// what the palette asked of it.
#include <windows.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Fuzzy/Collection.h"
#include "Fuzzy/PaletteHost.h"
#include "Platform/Ui/Form.h"

namespace FuzzyTestSupport
{

class FakePaletteHost final : public IPaletteHost
{
  public:
    FakePaletteHost()
    {
        SetPaletteHost(this);
    }
    ~FakePaletteHost() override
    {
        // This clears the host instead of restoring an earlier one, so the lifetimes of two fakes
        // must not overlap.
        SetPaletteHost(nullptr);
    }
    // A copy would not pass through the constructor that installs the host, yet its destructor
    // would still clear it.
    FakePaletteHost(const FakePaletteHost &) = delete;
    FakePaletteHost &operator=(const FakePaletteHost &) = delete;

    struct THotkeyChange
    {
        std::wstring ActionName;
        Ui::TShortCut ShortCut = 0;
        bool Save = false;
        // Lets a test compare the whole list of changes at once, their order included.
        bool operator==(const THotkeyChange &) const = default;
    };
    struct TExecuted
    {
        Ui::TForm *Workspace = nullptr;
        WORD Key = 0;
        bool AllowBasicOperations = false;
    };

    TPaletteSources Sources(Ui::TForm *pane) override
    {
        auto it = sources.find(pane);
        return it == sources.end() ? TPaletteSources{} : it->second;
    }
    // Registers the form's dynamic entries as a form's regeneration does.
    void GenerateDynamicActions(Ui::TForm *form) override
    {
        // Recorded before the lookup, so a form without prepared entries is noted too, although
        // nothing is registered for it.
        generated.push_back(form);
        auto it = dynamicEntries.find(form);
        if (it == dynamicEntries.end())
            return;
        FuzzyRegisterDynamicInit(form, it->second.Level);
        for (const TFuzzyItem &entry : it->second.Entries)
            FuzzyRegisterDynamic(entry.Caption, entry.FuzzyType, entry.Action, nullptr, entry.AllowEdit, entry.Order);
        FuzzyRegisterDynamicFinish(form);
    }
    std::wstring PanePath(Ui::TForm *) override
    {
        return panePath;
    }
    TPalettePaneMode PaneMode(Ui::TForm *) override
    {
        return mode;
    }
    Ui::TImageList *DefaultImages() override
    {
        return images;
    }
    Ui::TShortCut HotkeyOfAction(const std::wstring &actionName) override
    {
        auto it = hotkeys.find(actionName);
        return it == hotkeys.end() ? 0 : it->second;
    }
    std::wstring ActionOfHotkey(Ui::TShortCut shortCut) override
    {
        // The map is ordered by name, so of two actions on one shortcut the one whose name sorts
        // first is found.
        for (const auto &[name, key] : hotkeys)
            if (key == shortCut)
                return name;
        return {};
    }
    void ChangeHotkey(const std::wstring &actionName, Ui::TShortCut shortCut, bool save) override
    {
        // The change is both logged and applied: the log shows the order and the save flag, the
        // map only the latest shortcut.
        changes.push_back({actionName, shortCut, save});
        hotkeys[actionName] = shortCut;
    }
    bool EditShortcut(Ui::TForm *palette, Ui::TForm *workspace, Ui::TShortCut &shortCut) override
    {
        // Noted before the cancel check, so a test can see what the editor was opened on even when
        // it is cancelled.
        editedOver = palette;
        editedWorkspace = workspace;
        editedFrom = shortCut;
        if (!editorChoice)
            return false;
        shortCut = editorChoice;
        return true;
    }
    void ExecuteHotkey(Ui::TForm *workspace, WORD key, Ui::TShiftState, bool allowBasicOperations) override
    {
        executed.push_back({workspace, key, allowBasicOperations});
    }

    struct TDynamic
    {
        THotkeyLevel Level = hlZivuvuru;
        std::vector<TFuzzyItem> Entries;
    };

    std::map<Ui::TForm *, TPaletteSources> sources;
    std::map<Ui::TForm *, TDynamic> dynamicEntries;
    std::vector<Ui::TForm *> generated;
    std::wstring panePath = L"C:\\Pane";
    TPalettePaneMode mode = TPalettePaneMode::List;
    Ui::TImageList *images = nullptr;
    std::map<std::wstring, Ui::TShortCut> hotkeys;
    std::vector<THotkeyChange> changes;
    Ui::TShortCut editorChoice = 0; // 0: the editor is cancelled
    Ui::TForm *editedOver = nullptr;
    Ui::TForm *editedWorkspace = nullptr;
    Ui::TShortCut editedFrom = 0;
    std::vector<TExecuted> executed;
};

} // namespace FuzzyTestSupport

#pragma once
// A pane for tests that need tab sets but never look inside a pane: no list view, no shell, only the
// path and caption it was given, placed in its tab's panel as the real pane maker places a pane.
#include <string>
#include <utility>

#include "Platform/Ui/Panel.h"
#include "Zivuvuru/Tabs/Tabs.h"
#include "Zivuvuru/Pane/PaneContainer.h"
#include "Zivuvuru/Pane/Zivuvuru.h"
#include "tests/Zivuvuru/PaneTestAccess.h"

namespace PaneTesting
{

inline TZivuvuruInstance *MakeBarePane(const std::wstring &caption, const std::wstring &path, TTabZivuvuruBrige *brige)
{
    auto *pane = Ui::Own<TZivuvuruInstance>(brige->Panel, false, brige);
    pane->SetParent(brige->Panel);
    brige->ZivuvuruInstance = pane;
    PaneTestAccess::PathCache(pane) = path;
    PaneTestAccess::CaptionTabCache(pane) = caption;
    return pane;
}

// Tab sets that make their panes with the factory, take "<path>" as a folder's display name and
// "This PC" as the computer's, so that no shell is asked.
inline void UseBareTabs(decltype(TfrmTabs::PaneFactory) factory)
{
    TfrmTabs::PaneFactory = std::move(factory);
    TfrmTabs::DisplayName = [](const std::wstring &path) { return L"<" + path + L">"; };
    TfrmTabs::ComputerName = [] { return std::wstring(L"This PC"); };
}

// Puts the tab sets' own pane maker and shell names back.
inline void ClearBareTabs()
{
    TfrmTabs::PaneFactory = nullptr;
    TfrmTabs::DisplayName = nullptr;
    TfrmTabs::ComputerName = nullptr;
}

} // namespace PaneTesting

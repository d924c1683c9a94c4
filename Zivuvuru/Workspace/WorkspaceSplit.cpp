/*
 * Puts a pane into a cell of the workspace's two-by-two grid, working out the cell when the caller
 * names none. The split turns the cells' occupancy into a string, lets ChooseSplitTarget pick a
 * cell from it, has SwapGridPanels exchange two cells if asked, and then hands the pane to the
 * target's tab set. The panel fields and Grid describe the same cells, so they have to change
 * together. An occupancy that does not fit the split is logged and the work goes on, while a
 * missing target ends it.
 */
#include <algorithm>
#include <string>
#include <utility>

#include "Common/Logger.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/Ui/Panel.h"
#include "Zivuvuru/Tabs/JvTabBar.h"
#include "Zivuvuru/Tabs/Tabs.h"
#include "Zivuvuru/Pane/PaneContainer.h"
#include "Zivuvuru/Workspace/Workspace.h"
#include "Zivuvuru/Tabs/GridPosition.h"
#include "Zivuvuru/Workspace/WorkspaceLayout.h"
#include "Zivuvuru/Pane/Zivuvuru.h"

namespace
{

constexpr wchar_t AddToGridTag[] = L"TfrmWorkspace.AddToGrid";

// What each cell of the grid is called.
struct TGridCellNames
{
    TGridPosition Position;
    const wchar_t *PanelName;
    const wchar_t *PositionName;
};
// GridCell searches these rows by Position, so their order is free; the texts serve the log
// messages.
constexpr TGridCellNames GridCells[] = {
    {gpLeftTop, L"pnlLeftTop", L"gpLeftTop"},
    {gpLeftBottom, L"pnlLeftBottom", L"gpLeftBottom"},
    {gpRightTop, L"pnlRightTop", L"gpRightTop"},
    {gpRightBottom, L"pnlRightBottom", L"gpRightBottom"},
};

// Null for gpInvalid and anything else outside the grid.
const TGridCellNames *GridCell(TGridPosition position)
{
    for (const TGridCellNames &cell : GridCells)
        if (cell.Position == position)
            return &cell;
    return nullptr;
}

// Empty text rather than null outside the grid, because the callers append the result to a
// std::wstring, which must not be given a null pointer.
const wchar_t *PanelName(TGridPosition position)
{
    const TGridCellNames *cell = GridCell(position);
    return cell ? cell->PanelName : L"";
}

const wchar_t *PositionName(TGridPosition position)
{
    const TGridCellNames *cell = GridCell(position);
    return cell ? cell->PositionName : L"gpInvalid";
}

bool IsLowerCell(TGridPosition position)
{
    return position == gpLeftBottom || position == gpRightBottom;
}

} // namespace

// Gives the address of the field, not the panel in it, so that SwapGridPanels can make the field
// point at another panel. Null outside the grid makes that swap do nothing.
Ui::TPanel **TfrmWorkspace::CellPanelField(TGridPosition position)
{
    switch (position)
    {
    case gpLeftTop:
        return &pnlLeftTop;
    case gpLeftBottom:
        return &pnlLeftBottom;
    case gpRightTop:
        return &pnlRightTop;
    case gpRightBottom:
        return &pnlRightBottom;
    default:
        return nullptr;
    }
}

// With newPosition given, the choice and the swap are skipped and the pane goes straight to that
// cell. Otherwise a swap made here stays in force even when zivuvuru is null and no pane follows.
void TfrmWorkspace::AddToGrid(TGridPosition gridPosition, bool isVertical, TZivuvuruInstance *zivuvuru,
                              TGridPosition newPosition)
{
    // Asked anew at each use, since a swap moves tab sets between cells and an earlier string
    // would describe the old grid.
    auto occupancy = [this] {
        return WorkspaceLayout::OccupancyString(HasTabs(gpLeftTop), HasTabs(gpLeftBottom), HasTabs(gpRightTop),
                                                HasTabs(gpRightBottom));
    };
    if (newPosition == gpInvalid)
    {
        const std::string before = occupancy();
        const WorkspaceLayout::SplitTarget target =
            WorkspaceLayout::ChooseSplitTarget(isVertical, gridPosition, before);
        const std::wstring prefix =
            isVertical ? std::wstring(L"IsVertical") : std::wstring(L"IsHorizontal ") + PositionName(gridPosition);
        if (!isVertical && target.NewPosition != gpInvalid)
        {
            // From an upper cell the cell below must be free; from a lower cell the occupied cell
            // moves up, which only makes sense while it is occupied.
            const bool targetOccupied = WorkspaceLayout::IsOccupied(before, target.NewPosition);
            if (!IsLowerCell(gridPosition) && targetOccupied)
                XLog::Error(AddToGridTag, prefix + L" " + PanelName(target.NewPosition) + L".Visible");
            if (IsLowerCell(gridPosition) && !targetOccupied)
                XLog::Error(AddToGridTag, prefix + L" not " + PanelName(target.NewPosition) + L".Visible");
        }
        if (target.SwapA != gpInvalid)
            SwapGridPanels(target.SwapA, target.SwapB);
        // Read after the swap: in a horizontal split from a lower cell, the target that had to be
        // occupied before must be empty by now. The horizontal split from an upper cell had its
        // check above.
        if (target.NewPosition != gpInvalid && (isVertical || IsLowerCell(gridPosition)) &&
            WorkspaceLayout::IsOccupied(occupancy(), target.NewPosition))
            XLog::Error(AddToGridTag, prefix + L" " + PanelName(target.NewPosition) + L".Visible");
        newPosition = target.NewPosition;
        if (newPosition == gpInvalid)
        {
            XLog::Error(AddToGridTag, L"NewPosition = gpInvalid");
            return;
        }
    }
    if (!zivuvuru)
        return;
    TfrmTabs *target = Grid[newPosition];
    if (!target)
    {
        target = CreateTabsForm(newPosition, this);
        AddToGrid(newPosition, target, 0, false);
    }
    // A fresh target is expected to be empty; one that already has tabs is logged and still
    // receives the pane.
    if (target->GetCount() > 0)
        XLog::Error(AddToGridTag, L"Count > 0", L"NewPosition=" + Rtl::IntToStr(static_cast<int>(newPosition)));
    TTabZivuvuruBrige *brige = zivuvuru->Bridge();
    if (brige)
        brige->Container = target;
    const std::wstring caption = zivuvuru->CaptionTab();
    const std::wstring path = zivuvuru->Path();
    target->AddZivuvuru(zivuvuru, brige, caption, path, false, -1);
    if (brige && brige->Tab)
        target->SetActiveTab(brige->Tab->Index());
    // Counted again from the cells instead of adding one, because the pane may have joined a cell
    // that was already in use: "1100" gives 2.
    const std::string after = occupancy();
    panelsCount_ = static_cast<int>(std::count(after.begin(), after.end(), '1'));
    SetActiveTabs(target);
}

void TfrmWorkspace::SwapGridPanels(TGridPosition a, TGridPosition b)
{
    Ui::TPanel **fieldA = CellPanelField(a);
    Ui::TPanel **fieldB = CellPanelField(b);
    if (!fieldA || !fieldB || a == b)
        return;
    Ui::TPanel *panelA = *fieldA, *panelB = *fieldB;
    if (panelA && panelB)
    {
        // Both orders are read before either is changed, and the panels are parked on 100 and 101
        // in between. With orders 0 and 2, panel A goes 0, 100, 2 and panel B goes 2, 101, 0, so
        // neither asks for a number the other still has.
        const int orderA = panelA->TabOrder(), orderB = panelB->TabOrder();
        panelA->SetTabOrder(100);
        panelB->SetTabOrder(101);
        panelA->SetTabOrder(orderB);
        panelB->SetTabOrder(orderA);
    }
    // Each panel keeps its parent until the next arrangement docks it where its new role needs it.
    std::swap(*fieldA, *fieldB);
    // The tab sets move with their panels, and each then has to learn its new cell, or its
    // GridPosition would still name the old one. Either entry may be null for a cell without a tab
    // set.
    std::swap(Grid[a], Grid[b]);
    if (Grid[a])
        Grid[a]->GridPosition = a;
    if (Grid[b])
        Grid[b]->GridPosition = b;
}

/*
 * Keeps a tab bar's ordered list of items, its selection and its painter. Each item adds itself to
 * the bar's list when constructed and has the bar forget it when destroyed, so the list holds
 * plain pointers to living items. Selection changes pass through a handler that can refuse them.
 */
#include "Zivuvuru/JvTabBar.h"

#include <algorithm>

TJvTabBar::TJvTabBar(Ui::TComponent *owner) : Ui::TComponent(owner)
{
}

TJvTabBar::~TJvTabBar()
{
    BeginDestroy();
    // Items can outlive this destructor body; with bar_ null, their own destructors no longer call
    // Forget on a bar that is going away.
    for (TJvTabBarItem *item : tabs_)
        item->bar_ = nullptr;
    tabs_.clear();
    selectedTab_ = nullptr;
}

void TJvTabBar::Repaint()
{
    ++repaints_;
}

TJvTabBarItem *TJvTabBar::AddTab(const std::wstring &caption, const std::wstring &path)
{
    auto *item = Ui::Own<TJvTabBarItem>(this, this);
    item->SetCaptionPath(caption, path);
    return item;
}

TJvTabBarItem *TJvTabBar::InsertTab(const std::wstring &caption, const std::wstring &path, int tabInsertIndex)
{
    int index = tabInsertIndex;
    if (index < 0)
        index = selectedTab_ ? IndexOf(selectedTab_) + 1 : Count();
    // Count() is still the number before the new item. With three tabs and the second selected, -1
    // gives 2; an index of 9 is cut to 3, which appends.
    index = std::clamp(index, 0, Count());
    auto *item = Ui::Own<TJvTabBarItem>(this, this); // appended by its constructor
    // Only the list entry moves from the back to index; the item itself stays alive.
    tabs_.pop_back();
    tabs_.insert(tabs_.begin() + index, item);
    item->SetCaptionPath(caption, path);
    return item;
}

TJvTabBarItem *TJvTabBar::Tab(int index) const
{
    if (index < 0 || index >= Count())
        return nullptr;
    return tabs_[static_cast<size_t>(index)];
}

int TJvTabBar::IndexOf(const TJvTabBarItem *item) const
{
    auto it = std::find(tabs_.begin(), tabs_.end(), item);
    return it == tabs_.end() ? -1 : static_cast<int>(it - tabs_.begin());
}

void TJvTabBar::SetSelectedTab(TJvTabBarItem *item)
{
    if (item == selectedTab_)
        return;
    // Stays true without a handler. The handler is also asked when item is null.
    bool allow = true;
    if (OnTabSelecting)
        OnTabSelecting(this, item, allow);
    if (!allow)
        return;
    selectedTab_ = item;
    Repaint();
    if (OnTabSelected)
        OnTabSelected(this, item);
}

void TJvTabBar::BeginUpdate()
{
    isUpdating_ = true;
}

void TJvTabBar::EndUpdate()
{
    // A flag, not a counter: one EndUpdate closes several BeginUpdate calls, and further ones do
    // nothing.
    if (!isUpdating_)
        return;
    isUpdating_ = false;
    Repaint();
}

void TJvTabBar::SetPainter(TJvTabBarPainter *painter)
{
    if (painter == painter_)
        return;
    if (painter_)
        painter_->RemoveFreeNotification(this);
    painter_ = painter;
    // Asks to be told of the painter's end, so Notification can clear painter_ before it dangles.
    if (painter_)
        painter_->FreeNotification(this);
    Repaint();
}

void TJvTabBar::Notification(Ui::TComponent *component, Ui::TOperation operation)
{
    Ui::TComponent::Notification(component, operation);
    if (operation == Ui::TOperation::opRemove && component == painter_)
        painter_ = nullptr;
}

void TJvTabBar::Forget(TJvTabBarItem *item)
{
    // Clears every pointer the bar holds to the item. The selection becomes none, without asking
    // or telling the handlers.
    std::erase(tabs_, item);
    if (PopupTab == item)
        PopupTab = nullptr;
    if (selectedTab_ == item)
        selectedTab_ = nullptr;
}

TJvTabBarItem::TJvTabBarItem(Ui::TComponent *owner, TJvTabBar *bar) : Ui::TComponent(owner), bar_(bar)
{
    if (bar_)
        bar_->tabs_.push_back(this);
}

TJvTabBarItem::~TJvTabBarItem()
{
    if (bar_)
        bar_->Forget(this);
}

void TJvTabBarItem::SetCaptionPath(const std::wstring &caption, const std::wstring &path)
{
    if (caption == caption_ && path == path_)
        return;
    caption_ = caption;
    path_ = path;
}

void TJvTabBarItem::SetImageIndex(int index)
{
    if (index == imageIndex_)
        return;
    imageIndex_ = index;
    if (bar_)
        bar_->Repaint();
}

#include "Zivuvuru/JvTabBar.h"

TJvTabBar::TJvTabBar(Ui::TComponent *owner) : Ui::TComponent(owner)
{
}

void TJvTabBar::Repaint()
{
    ++repaints_;
}

TJvTabBarItem::TJvTabBarItem(Ui::TComponent *owner, TJvTabBar *bar) : Ui::TComponent(owner), bar_(bar)
{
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

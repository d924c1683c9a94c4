#pragma once
// The tab bar above a tab set's panes and its tab items. For now the items keep what the panes tell
// them (caption, path, icon) and the bar repaints on request; the painted bar comes with the tab sets.
#include <windows.h>

#include <string>

#include "Platform/Ui/Component.h"

class TTabZivuvuruBrige;
class TJvTabBarItem;

class TJvTabBar : public Ui::TComponent
{
  public:
    explicit TJvTabBar(Ui::TComponent *owner);
    // Counts the repaints asked for (tests read it).
    void Repaint();
    int RepaintCount() const
    {
        return repaints_;
    }

  private:
    int repaints_ = 0;
};

class TJvTabBarItem : public Ui::TComponent
{
  public:
    TJvTabBarItem(Ui::TComponent *owner, TJvTabBar *bar);

    const std::wstring &Caption() const
    {
        return caption_;
    }
    const std::wstring &Path() const
    {
        return path_;
    }
    int ImageIndex() const
    {
        return imageIndex_;
    }
    // Stores both when either differs (the combined caption comes with the tab bar).
    void SetCaptionPath(const std::wstring &caption, const std::wstring &path);
    // An index into the small system image list; repaints on change.
    void SetImageIndex(int index);
    TJvTabBar *GetTabBar() const
    {
        return bar_;
    }
    // The tab's record.
    TTabZivuvuruBrige *Data = nullptr;

  private:
    TJvTabBar *bar_;
    std::wstring caption_;
    std::wstring path_;
    int imageIndex_ = -1;
};

/*
 * Answers a split request with a log line and a null record, and a shrink request with false, so
 * callers must cope with getting no new cell. OpenPathes still empties the caller's list.
 */
#include "Common/Logger.h"
#include "Zivuvuru/Tabs.h"

TTabZivuvuruBrige *TfrmTabs::VerticalSplit(TJvTabBarItem *, const std::wstring &path)
{
    XLog::Info(L"TfrmTabs.VerticalSplit: no splits yet", path);
    return nullptr;
}

TTabZivuvuruBrige *TfrmTabs::HorisontalSplit(TJvTabBarItem *, const std::wstring &path)
{
    XLog::Info(L"TfrmTabs.HorisontalSplit: no splits yet", path);
    return nullptr;
}

void TfrmTabs::OpenPathes(std::vector<std::wstring> &list, TJvTabBarItem *, bool)
{
    list.clear();
}

void TfrmTabs::UpdateSeparateButtons()
{
}

bool TfrmTabs::ShrinkWidthAfterClose(RECT, int)
{
    return false;
}

bool TfrmTabs::ShrinkHeightAfterClose(RECT, int)
{
    return false;
}

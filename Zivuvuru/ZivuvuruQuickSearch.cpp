// The quick-search box, the admission of listed items and the folder filter's button.
#include "Zivuvuru/Zivuvuru.h"

void TZivuvuruInstance::ConnectQuickSearch()
{
}

void TZivuvuruInstance::StartQuickSearch(const std::wstring &, bool, bool)
{
}

void TZivuvuruInstance::CancelQuickSearch(bool)
{
    // Clears the mode flag whatever the argument; calling it again when the mode is already off
    // changes nothing.
    IsQuickSearchMode = false;
}

void TZivuvuruInstance::HandleKeyChar(wchar_t)
{
}

bool TZivuvuruInstance::ExecuteQuickSearchText(const std::wstring &)
{
    return false;
}

bool TZivuvuruInstance::IsPathLikeText(const std::wstring &text)
{
    // The leading :: is needed: without it the lookup stops at this one-argument member and the
    // two-argument call does not compile. GetPath supplies the pane's path as the second argument.
    return ::IsPathLikeText(text, GetPath());
}

bool TZivuvuruInstance::shvShellViewAddItem(const Shl::TAdmitItem &)
{
    // Admits every item, whatever the quick-search mode.
    return true;
}

void TZivuvuruInstance::shvShellViewInsertItem(int)
{
}

void TZivuvuruInstance::edtQuickSearchChange()
{
}

void TZivuvuruInstance::edtQuickSearchKeyPress(wchar_t &)
{
}

void TZivuvuruInstance::edtQuickSearchKeyUp(WORD)
{
}

void TZivuvuruInstance::QuickSearchEnter()
{
}

bool TZivuvuruInstance::FormKeyUp(WORD, Ui::TShiftState)
{
    return false;
}

bool TZivuvuruInstance::IsAutoSuggestDropdownVisible()
{
    return false;
}

void TZivuvuruInstance::UpdateFilterButton()
{
}

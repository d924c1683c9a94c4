/*
 * Checks that a list control reports the same items, selection and caption before and after its
 * window is made. One template takes the list box and the combo box through the same steps, first
 * on the object alone and then with window messages beside it. Two more tests read captions, one
 * from a selected combo item and one from text put straight into an edit window.
 */
#include "Platform/Ui/ComboBox.h"
#include "Platform/Ui/Edit.h"
#include "Platform/Ui/Form.h"
#include "Platform/Ui/ListBox.h"
#include "tests/Platform/Ui/UiFixture.h"

using namespace Ui;

namespace
{

Rtl::StringList List(std::initializer_list<const wchar_t *> items)
{
    Rtl::StringList l;
    for (const wchar_t *s : items)
        l.Add(s);
    return l;
}

// The list box and the combo box keep items and selection before their window exists, hand them
// to the window when it is made, and follow the window afterwards.
template <class TList> void CheckItemsAndSelection(UINT getCount, UINT getText)
{
    TForm form(nullptr);
    auto *list = Own<TList>(&form);
    list->SetParent(&form);
    list->SetItems(List({L"one", L"two", L"three"}));
    list->SetItemIndex(1);
    EXPECT_EQ(list->ItemIndex(), 1);
    form.Show();
    HWND h = list->Handle();
    ASSERT_EQ(SendMessageW(h, getCount, 0, 0), 3);
    EXPECT_EQ(list->ItemIndex(), 1);
    wchar_t text[16] = {};
    // The index counts from zero, so 2 asks for the third item. The message takes no buffer size,
    // so the text must fit the 16 characters with its terminator.
    SendMessageW(h, getText, 2, reinterpret_cast<LPARAM>(text));
    EXPECT_STREQ(text, L"three");

    list->AddItem(L"four");
    EXPECT_EQ(SendMessageW(h, getCount, 0, 0), 4);
    EXPECT_EQ(list->Items().Count(), 4u);
    // Index 3 is valid only because the item just added made the count four. It also leaves a
    // selection for the replacement below to drop.
    list->SetItemIndex(3);
    EXPECT_EQ(list->ItemIndex(), 3);

    // New items replace the old ones and drop the selection.
    list->SetItems(List({L"only"}));
    EXPECT_EQ(SendMessageW(h, getCount, 0, 0), 1);
    EXPECT_EQ(list->ItemIndex(), -1);
}

} // namespace

using ListControlTest = UiTest;

TEST_F(ListControlTest, ListBoxKeepsItemsAndSelectionAcrossItsWindow)
{
    CheckItemsAndSelection<TListBox>(LB_GETCOUNT, LB_GETTEXT);
}

TEST_F(ListControlTest, ComboBoxKeepsItemsAndSelectionAcrossItsWindow)
{
    CheckItemsAndSelection<TComboBox>(CB_GETCOUNT, CB_GETLBTEXT);
}

TEST_F(ListControlTest, ComboBoxCaptionIsTheSelectedItem)
{
    TForm form(nullptr);
    auto *combo = Own<TComboBox>(&form);
    combo->SetParent(&form);
    combo->SetStyle(TComboBoxStyle::csDropDownList);
    combo->SetItems(List({L"red", L"green"}));
    combo->SetItemIndex(1);
    EXPECT_EQ(combo->Caption(), L"green");
    form.Show();
    EXPECT_EQ(combo->Caption(), L"green");
}

TEST_F(ListControlTest, EditCaptionReadsLongTextFromTheWindow)
{
    TForm form(nullptr);
    auto *edit = Own<TEdit>(&form);
    edit->SetParent(&form);
    form.Show();
    // The text goes to the window without passing through the control, and is long enough that a
    // read through a short fixed buffer would come back cut.
    const std::wstring text(5000, L'x');
    SetWindowTextW(edit->Handle(), text.c_str());
    EXPECT_EQ(edit->Caption(), text);
}

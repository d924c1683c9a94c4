// What one more tab costs: the windows and menu items a new pane makes, and the messages its opening
// takes, which must not grow with the tabs already open.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "Platform/Ui/Action.h"
#include "Platform/Ui/ActionList.h"
#include "Platform/Ui/MenuItem.h"
#include "Platform/Ui/Panel.h"
#include "Platform/Ui/PopupMenu.h"
#include "Platform/Ui/Timer.h"
#include "Zivuvuru/Workspace/OpenRoutines.h"
#include "tests/Zivuvuru/PaneFixture.h"

namespace
{

BOOL CALLBACK CollectWindow(HWND wnd, LPARAM param)
{
    reinterpret_cast<std::vector<HWND> *>(param)->push_back(wnd);
    return TRUE;
}

// Every window of this thread, the top-level ones and all their children.
std::vector<HWND> ThreadWindows()
{
    std::vector<HWND> tops;
    EnumThreadWindows(GetCurrentThreadId(), CollectWindow, reinterpret_cast<LPARAM>(&tops));
    std::vector<HWND> all = tops;
    for (HWND top : tops)
        EnumChildWindows(top, CollectWindow, reinterpret_cast<LPARAM>(&all));
    std::sort(all.begin(), all.end());
    all.erase(std::unique(all.begin(), all.end()), all.end());
    return all;
}

std::wstring ClassOf(HWND wnd)
{
    wchar_t name[128] = {};
    GetClassNameW(wnd, name, 128);
    return name;
}

// A window the shell's browser made: the browser control and everything inside it.
bool IsBrowserWindow(HWND wnd)
{
    for (HWND w = wnd; w; w = GetParent(w))
        if (ClassOf(w) == L"ExplorerBrowserControl")
            return true;
    return false;
}

// The captions of a menu's items, a submenu's after its item's, indented.
void AppendCaptions(Ui::TMenuItem *parent, const std::wstring &indent, std::vector<std::wstring> &out)
{
    for (size_t i = 0; i < parent->Count(); ++i)
    {
        out.push_back(indent + parent->Items(i)->Caption());
        AppendCaptions(parent->Items(i), indent + L"  ", out);
    }
}

// The messages the thread's windows are sent or take from the queue, with the window they went to.
struct NotedMessage
{
    HWND Wnd;
    UINT Msg;
};
std::vector<NotedMessage> messageWindows;

LRESULT CALLBACK NoteSent(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HC_ACTION)
    {
        const CWPSTRUCT *m = reinterpret_cast<CWPSTRUCT *>(lParam);
        messageWindows.push_back({m->hwnd, m->message});
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT CALLBACK NoteTaken(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HC_ACTION && wParam == PM_REMOVE)
    {
        const MSG *m = reinterpret_cast<MSG *>(lParam);
        messageWindows.push_back({m->hwnd, m->message});
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// "name or class:message" of a window, for a failure's account of where the work went.
std::string Describe(HWND wnd, UINT msg)
{
    std::wstring who = ClassOf(wnd);
    if (Ui::TControl *control = Ui::TControl::FromHandle(wnd))
        who = control->Name().empty() ? control->ClassName() : control->Name();
    char number[16];
    snprintf(number, sizeof(number), ":0x%04X ", msg);
    return Rtl::ToUtf8(who) + number;
}

} // namespace

class PaneFootprint : public PaneFixture
{
  protected:
    void TearDown() override
    {
        CurrentWorkspace = nullptr;
        PaneFixture::TearDown();
    }
    TZivuvuruInstance *ListedTab(const std::wstring &path)
    {
        TZivuvuruInstance *pane = AddTab(path);
        EXPECT_NE(pane, nullptr);
        if (pane)
        {
            EXPECT_TRUE(Settled(pane));
        }
        return pane;
    }
    // The pane is listed and has done what its listing set off: the status label and the selection's
    // attributes follow the listing a moment later, from the idle pass's timer. Work of this opening
    // that ran after it was counted would be put to the next opening, in a pane then hidden.
    static bool Settled(TZivuvuruInstance *pane)
    {
        if (!TestSupport::WaitUntil([&] { return PaneTestAccess::IsPopulated(pane); }, 20000))
            return false;
        PaneTesting::Pump(100);
        auto pending = [pane] {
            Ui::TTimer *timer = PaneTestAccess::Selection(pane).tmrSelectionUpdateDelay;
            return timer && timer->Enabled();
        };
        if (!TestSupport::WaitUntil([&] { return !pending(); }, 5000))
            return false;
        PaneTesting::Pump(50);
        return true;
    }
};

TEST_F(PaneFootprint, ANewTabMakesFewWindowsAndItsMenusGetTheirItemsWhenFirstUsed)
{
    const std::wstring folder = PaneTesting::WindowsFolder();
    ASSERT_NE(ListedTab(folder), nullptr);
    const std::vector<HWND> before = ThreadWindows();
    TZivuvuruInstance *pane = ListedTab(folder);
    ASSERT_NE(pane, nullptr);

    std::vector<std::wstring> ours;
    int browsers = 0;
    for (HWND wnd : ThreadWindows())
        if (!std::binary_search(before.begin(), before.end(), wnd))
        {
            if (IsBrowserWindow(wnd))
                ++browsers;
            else if (Ui::TControl *control = Ui::TControl::FromHandle(wnd))
                ours.push_back(control->Name().empty() ? control->ClassName() : control->Name());
            else
                ours.push_back(ClassOf(wnd));
        }
    EXPECT_GT(browsers, 0) << "the pane lists through the shell's browser";
    // The tab's host panel, the pane, its toolbar strip, the address bar and the list's host; the
    // toolbar's buttons and size label are painted parts of the strip's window.
    std::wstring names;
    for (const std::wstring &name : ours)
        names += name + L" ";
    EXPECT_LE(ours.size(), 5u) << Rtl::ToUtf8(names);

    TPaneControls &controls = PaneTestAccess::Controls(pane);
    struct MenuCase
    {
        Ui::TPopupMenu *menu;
        std::vector<std::wstring> captions;
    };
    const std::vector<std::wstring> styles = {L"Large icons", L"Medium icons", L"Small icons", L"Thumbnails", L"Tiles",
                                              L"Icons",       L"List",         L"Details",     L"Content"};
    std::vector<std::wstring> listView = styles;
    listView.push_back(L"-");
    listView.push_back(L"Configure");
    for (const std::wstring &style : styles)
        listView.push_back(L"  " + style);
    const MenuCase menus[] = {
        {controls.pmnNavigation, {L"Up", L"Back", L"Forward"}},
        {controls.pmnCopy, {L"Copy to...", L"Copy path of selected items", L"Copy name of selected items"}},
        {controls.pmnMove, {L"Move to..."}},
        {controls.pmnDelete, {L"Permanently delete", L"Delete after restart"}},
        {controls.pmnMore,
         {L"Command Palette...", L"-", L"New Folder", L"New Text Document", L"-", L"Select All", L"Invert Selection",
          L"-", L"Search Files...", L"-", L"Open command prompt...", L"Open command prompt as administrator...", L"-",
          L"Map network drive...", L"Disconnect network drive..."}},
        {controls.pmnListView, listView},
        {controls.pmnFilters, {L"Disable till refresh", L"-", L"No filter", L"-", L"Edit filters..."}},
        {controls.pmnIndivSettings, {L"Edit...", L"Unpin this file from folder"}},
    };
    for (const MenuCase &c : menus)
    {
        ASSERT_NE(c.menu, nullptr);
        EXPECT_FALSE(c.menu->ItemsBuilt()) << Rtl::ToUtf8(c.menu->Name()) << " has items before its first use";
    }
    for (const MenuCase &c : menus)
    {
        // What the menu shows when it opens: its items, then a menu the system builds from them.
        std::vector<std::wstring> captions;
        AppendCaptions(c.menu->Items(), L"", captions);
        EXPECT_EQ(captions, c.captions) << Rtl::ToUtf8(c.menu->Name());
        HMENU built = c.menu->BuildMenu();
        EXPECT_GT(GetMenuItemCount(built), 0) << Rtl::ToUtf8(c.menu->Name());
        DestroyMenu(built);
        // Items are made once: a second use finds the same ones.
        const size_t count = c.menu->Items()->Count();
        EXPECT_EQ(c.menu->Items()->Count(), count) << Rtl::ToUtf8(c.menu->Name());
    }
    EXPECT_EQ(controls.mitNewfolder->ShortCut(), Ui::scShift | Ui::scCtrl | 'N');
    EXPECT_EQ(controls.mitNewfolder->Parent(), controls.pmnMore->Items());
}

TEST_F(PaneFootprint, OpeningTheTwentiethTabTakesTheMessagesOfTheSecond)
{
    // Tabs open as a request opens them in the foreground window: the next one after the current.
    const std::wstring folder = PaneTesting::WindowsFolder();
    std::vector<TZivuvuruInstance *> panes{ListedTab(folder)};
    ASSERT_NE(panes[0], nullptr);
    workspace->SetActiveTabs(nullptr);
    CurrentWorkspace = workspace.get();
    HHOOK sent = SetWindowsHookExW(WH_CALLWNDPROC, NoteSent, nullptr, GetCurrentThreadId());
    HHOOK taken = SetWindowsHookExW(WH_GETMESSAGE, NoteTaken, nullptr, GetCurrentThreadId());
    ASSERT_NE(sent, nullptr);
    ASSERT_NE(taken, nullptr);

    struct Opening
    {
        size_t messages = 0;
        // Messages to the windows of the panes already open, but for the one the new tab hides.
        size_t toOtherPanes = 0;
        // Layout passes of all controls, and of those inside the other panes.
        size_t layouts = 0;
        size_t otherPaneLayouts = 0;
        // What reached the other panes: each message and each control laid out.
        std::string otherPaneWork;
    };
    std::vector<Ui::TControl *> laidOut;
    Ui::LayoutTesting::SetPassHook([&laidOut](Ui::TControl &control) { laidOut.push_back(&control); });
    std::vector<Opening> openings;
    for (int tab = 2; tab <= 20; ++tab)
    {
        TZivuvuruInstance *previous = workspace->Tabs()->CurrentZivuvuru();
        std::vector<HWND> others;
        std::vector<TZivuvuruInstance *> otherPanes;
        for (TZivuvuruInstance *pane : panes)
            if (pane != previous && pane->HandleAllocated())
            {
                others.push_back(pane->Handle());
                otherPanes.push_back(pane);
            }
        messageWindows.clear();
        laidOut.clear();
        ASSERT_TRUE(RealWorkspaceServices().OpenPathInWorkspace(folder, L"", false, -1, false)) << tab;
        TZivuvuruInstance *pane = workspace->Tabs()->CurrentZivuvuru();
        ASSERT_NE(pane, nullptr) << tab;
        ASSERT_NE(pane, previous) << tab;
        ASSERT_TRUE(Settled(pane)) << tab;
        Opening opening;
        opening.messages = messageWindows.size();
        for (const NotedMessage &m : messageWindows)
            for (HWND other : others)
                if (m.Wnd == other || IsChild(other, m.Wnd))
                {
                    ++opening.toOtherPanes;
                    opening.otherPaneWork += Describe(m.Wnd, m.Msg);
                }
        opening.layouts = laidOut.size();
        for (Ui::TControl *control : laidOut)
            for (TZivuvuruInstance *other : otherPanes)
                if (other->ContainsControl(control))
                {
                    ++opening.otherPaneLayouts;
                    opening.otherPaneWork += "layout:" + Rtl::ToUtf8(control->Name()) + " ";
                }
        openings.push_back(opening);
        panes.push_back(pane);
    }
    UnhookWindowsHookEx(sent);
    UnhookWindowsHookEx(taken);
    Ui::LayoutTesting::SetPassHook(nullptr);

    ASSERT_EQ(workspace->Tabs()->GetCount(), 20);
    const Opening &second = openings.front();
    const Opening &twentieth = openings.back();
    EXPECT_EQ(twentieth.toOtherPanes, 0u) << "the panes already open are left alone: " << twentieth.otherPaneWork;
    EXPECT_EQ(twentieth.otherPaneLayouts, 0u) << "no pane already open is laid out again: " << twentieth.otherPaneWork;
    EXPECT_LE(twentieth.layouts, second.layouts + 2) << second.layouts;
    // Timers may add a tick or two; work for every open tab would add at least one message per tab.
    EXPECT_LE(twentieth.messages, second.messages + 10) << second.messages;
    EXPECT_GT(second.messages, 0u);
}

// Every pane has the same actions: a second pane adds no copy of their names, captions or hints,
// and each of its actions holds the texts the first pane's holds.
TEST_F(PaneFootprint, ASecondPaneAddsNoCopyOfTheActionsTexts)
{
    const std::wstring folder = PaneTesting::WindowsFolder();
    TZivuvuruInstance *first = ListedTab(folder);
    ASSERT_NE(first, nullptr);
    const size_t texts = Ui::TSharedText::Count();
    TZivuvuruInstance *second = ListedTab(folder);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(Ui::TSharedText::Count(), texts);

    ASSERT_EQ(second->aclActions->ActionCount(), first->aclActions->ActionCount());
    ASSERT_GT(first->aclActions->ActionCount(), 0u);
    for (size_t i = 0; i < first->aclActions->ActionCount(); ++i)
    {
        const Ui::TAction *a = first->aclActions->Actions(i);
        const Ui::TAction *b = second->aclActions->Actions(i);
        const std::string name = Rtl::ToUtf8(a->Name());
        ASSERT_EQ(b->Name(), a->Name());
        EXPECT_EQ(&b->Name(), &a->Name()) << name;
        EXPECT_EQ(b->Caption(), a->Caption()) << name;
        EXPECT_EQ(&b->Caption(), &a->Caption()) << name;
        EXPECT_EQ(b->Hint(), a->Hint()) << name;
        EXPECT_EQ(&b->Hint(), &a->Hint()) << name;
    }
}

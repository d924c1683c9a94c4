/*
 * Drives OLE drag and drop from both ends: it calls a drop target through its IDropTarget
 * interface, lets the system's drag loop do the same, and asks a drop source for its decisions.
 * The target tests follow a drag from enter through over to leave or drop, and compare the effect
 * handed back with the effects offered. Reference counts show when the data object and the target
 * are let go. Exceptions thrown by handlers are looked for in the fixture's errors and in the
 * reports collected here. The last test covers the wrapper that turns exceptions into HRESULTs.
 */
#include <windows.h>

#include <shlobj.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Debug/ExceptionCatcher.h"
#include "Platform/Runtime/ComBoundary.h"
#include "Platform/Runtime/Thread.h"
#include "Platform/Ui/DataObject.h"
#include "Platform/Ui/Form.h"
#include "Platform/Ui/OleDragDrop.h"
#include "tests/Platform/Ui/UiFixture.h"
#include "tests/Support/TempDir.h"

using namespace Ui;

namespace
{

class OleDragDropTest : public UiTest
{
  protected:
    void SetUp() override
    {
        UiTest::SetUp();
        Dbg::CatcherHooks hooks;
        // The hook writes to a member of this fixture, so TearDown has to uninstall the catcher
        // while the fixture still exists.
        hooks.WriteErrorLog = [this](const std::wstring &report) { reports.push_back(report); };
        Dbg::InstallExceptionCatcher(hooks);
    }
    void TearDown() override
    {
        Dbg::UninstallExceptionCatcher();
        UiTest::TearDown();
    }
    static ULONG RefCount(IUnknown *p)
    {
        // Release returns the count left after it, which is the count from before this pair of
        // calls. A result of 1 means that only the caller's own pointer holds the object.
        p->AddRef();
        return p->Release();
    }
    std::vector<std::wstring> reports;
};

std::wstring PathOf(PCIDLIST_ABSOLUTE pidl)
{
    // Zeroed, so that the string is terminated even if the conversion writes nothing; an empty
    // path then fails the caller's comparison.
    wchar_t path[MAX_PATH] = {};
    SHGetPathFromIDListW(pidl, path);
    return path;
}

} // namespace

TEST_F(OleDragDropTest, ADropTargetReceivesAFileListAndAnIdListArray)
{
    TestSupport::TempDir dir;
    std::vector<std::wstring> names{dir.File(L"one.txt"), dir.File(L"two.txt")};
    for (const auto &n : names)
        TestSupport::WriteBytes(n, "x");
    std::wstring folderPath = dir.Path().substr(0, dir.Path().size() - 1);
    Shl::Pidl folder(ILCreateFromPathW(folderPath.c_str()));
    Shl::Pidl one(ILCreateFromPathW(names[0].c_str()));
    Shl::Pidl two(ILCreateFromPathW(names[1].c_str()));
    ASSERT_TRUE(folder && one && two);

    Rtl::ComPtr<IDataObject> data = NewDataObject();
    ASSERT_EQ(SetDataBlock(data.Get(), CF_HDROP, BuildFileList(names)), S_OK);
    // The array holds one folder and the items relative to it. ILFindLastID returns a pointer into
    // the full list and makes no copy, so one and two must stay alive until the block is built.
    // PathOf later needs full lists again, so the reader has to join the folder and each item.
    ASSERT_EQ(SetDataBlock(data.Get(), ShellIdListFormat(),
                           BuildIdListArray(folder.Get(), {ILFindLastID(one.Get()), ILFindLastID(two.Get())})),
              S_OK);

    TOleDropTarget target;
    std::vector<std::string> events;
    std::vector<std::wstring> files, items;
    TOleDragEvent dropped;
    target.OnDragEnter = [&](TOleDragEvent &e) {
        events.push_back("enter");
        EXPECT_EQ(e.DataObject, data.Get());
    };
    target.OnDragOver = [&](TOleDragEvent &e) {
        events.push_back("over");
        EXPECT_EQ(e.DataObject, data.Get());
        // With Ctrl held this answers copy, otherwise move. The move below passes MK_LBUTTON |
        // MK_CONTROL, so out of the two effects offered only DROPEFFECT_COPY comes back.
        e.Effect = (e.KeyState & MK_CONTROL) ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
    };
    target.OnDragLeave = [&] { events.push_back("leave"); };
    target.OnDrop = [&](TOleDragEvent &e) {
        events.push_back("drop");
        // The event is copied because the reference is good only during the call. Only its key
        // state and point are read afterwards.
        dropped = e;
        EXPECT_TRUE(ReadFileList(e.DataObject, files));
        TIdListArray lists;
        EXPECT_TRUE(ReadIdListArray(e.DataObject, lists));
        for (const auto &item : lists.Items)
            items.push_back(PathOf(item.Get()));
        e.Effect = DROPEFFECT_COPY;
    };

    IDropTarget *t = target.Interface();
    DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    EXPECT_EQ(t->DragEnter(data.Get(), MK_LBUTTON, POINTL{10, 20}, &effect), S_OK);
    EXPECT_EQ(effect, DROPEFFECT_COPY | DROPEFFECT_MOVE);
    // The effect carries the offer in and the answer out, so it is filled again before each call.
    // Otherwise the next call would be offered only what the last one answered.
    effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    EXPECT_EQ(t->DragOver(MK_LBUTTON | MK_CONTROL, POINTL{11, 21}, &effect), S_OK);
    EXPECT_EQ(effect, DROPEFFECT_COPY);
    effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    // The drop comes with Ctrl but without a button, because letting go of the button is what ends
    // a drag.
    EXPECT_EQ(t->Drop(data.Get(), MK_CONTROL, POINTL{12, 22}, &effect), S_OK);
    EXPECT_EQ(effect, DROPEFFECT_COPY);

    EXPECT_EQ(events, (std::vector<std::string>{"enter", "over", "drop"}));
    EXPECT_EQ(files, names);
    ASSERT_EQ(items.size(), 2u);
    // Compared without regard to case, since the paths have been through the shell's id lists and
    // need not come back spelled as they were given.
    for (size_t i = 0; i < 2; ++i)
        EXPECT_EQ(lstrcmpiW(items[i].c_str(), names[i].c_str()), 0) << items[i];
    EXPECT_EQ(dropped.KeyState, static_cast<DWORD>(MK_CONTROL));
    EXPECT_EQ(dropped.Point.x, 12);
    EXPECT_EQ(dropped.Point.y, 22);
    // The target holds the data object no longer than the drag.
    EXPECT_EQ(RefCount(data.Get()), 1u);
    EXPECT_TRUE(errors.empty());
}

TEST_F(OleDragDropTest, TheTargetAnswersOnlyAllowedEffectsAndRoutesExceptions)
{
    Rtl::ComPtr<IDataObject> data = NewDataObject();
    TOleDropTarget target;
    IDropTarget *t = target.Interface();

    // Without handlers: the drag is accepted as offered and the drop does nothing.
    DWORD effect = DROPEFFECT_COPY | DROPEFFECT_LINK;
    EXPECT_EQ(t->DragEnter(data.Get(), MK_LBUTTON, POINTL{}, &effect), S_OK);
    EXPECT_EQ(effect, DROPEFFECT_COPY | DROPEFFECT_LINK);
    effect = DROPEFFECT_COPY;
    EXPECT_EQ(t->Drop(data.Get(), 0, POINTL{}, &effect), S_OK);
    // A source may delete its data after a successful move, so a drop that nobody handled must
    // report that nothing was taken.
    EXPECT_EQ(effect, DROPEFFECT_NONE);

    // An effect the source does not allow is not passed back.
    target.OnDragEnter = [](TOleDragEvent &e) { e.Effect = DROPEFFECT_LINK; };
    effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    EXPECT_EQ(t->DragEnter(data.Get(), MK_LBUTTON, POINTL{}, &effect), S_OK);
    // DROPEFFECT_LINK is 4 and the offer is 1 | 2 = 3. They share no bit, so no effect is left to
    // answer.
    EXPECT_EQ(effect, DROPEFFECT_NONE);

    // A failing handler refuses, and its exception goes where a window procedure's goes.
    target.OnDragOver = [](TOleDragEvent &) { throw Rtl::Exception(L"over failed"); };
    effect = DROPEFFECT_COPY;
    EXPECT_EQ(t->DragOver(MK_LBUTTON, POINTL{}, &effect), E_FAIL);
    EXPECT_EQ(effect, DROPEFFECT_NONE);
    bool left = false;
    target.OnDragLeave = [&] { left = true; };
    // The drag goes on after the failed move, and the leave still reaches its handler. After it
    // the target no longer holds the data object.
    EXPECT_EQ(t->DragLeave(), S_OK);
    EXPECT_TRUE(left);
    EXPECT_EQ(RefCount(data.Get()), 1u);

    target.OnDrop = [](TOleDragEvent &) { throw std::bad_alloc(); };
    effect = DROPEFFECT_COPY;
    // This drop follows the leave directly, without a new enter. An allocation failure has its own
    // code, E_OUTOFMEMORY, while the exception above became E_FAIL.
    EXPECT_EQ(t->Drop(data.Get(), 0, POINTL{}, &effect), E_OUTOFMEMORY);
    EXPECT_EQ(effect, DROPEFFECT_NONE);
    EXPECT_EQ(RefCount(data.Get()), 1u);

    // Both exceptions arrive here in the order they were thrown. Only the first text is compared,
    // because the message of std::bad_alloc is up to the standard library.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0], L"over failed");
    ASSERT_EQ(reports.size(), 2u);
    // Each report names the interface method in which the exception was caught, which tells the
    // two failures apart.
    EXPECT_NE(reports[0].find(L"in IDropTarget::DragOver"), std::wstring::npos) << reports[0];
    EXPECT_NE(reports[1].find(L"in IDropTarget::Drop"), std::wstring::npos) << reports[1];
}

TEST_F(OleDragDropTest, AnUnhandledMoveKeepsTheAnswerOfTheEnter)
{
    // The source passes its full offer again with each move. Without a move handler the target has
    // to repeat what it answered at the enter, or a refused drag would look accepted as soon as
    // the mouse moved. With copy chosen, the enter turns 3 into 1, and a later move that brings 3
    // must again give 1.
    const DWORD offered = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    struct Case
    {
        const char *name;
        std::function<void(TOleDragEvent &)> enter;
        DWORD expected;
    };
    const Case cases[] = {
        {"no handler: what the source offers", nullptr, offered},
        {"refused at the enter", [](TOleDragEvent &e) { e.Effect = DROPEFFECT_NONE; }, DROPEFFECT_NONE},
        {"copy chosen at the enter", [](TOleDragEvent &e) { e.Effect = DROPEFFECT_COPY; }, DROPEFFECT_COPY},
        {"enter failed", [](TOleDragEvent &) { throw Rtl::Exception(L"enter failed"); }, DROPEFFECT_NONE},
    };
    Rtl::ComPtr<IDataObject> data = NewDataObject();
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        TOleDropTarget target;
        target.OnDragEnter = c.enter;
        IDropTarget *t = target.Interface();
        DWORD effect = offered;
        // The result is not checked, because one of the handlers throws; the effect is what the
        // cases have in common.
        t->DragEnter(data.Get(), MK_LBUTTON, POINTL{}, &effect);
        EXPECT_EQ(effect, c.expected);
        // The second move shows that answering the first did not change the remembered effect.
        for (int move = 0; move < 2; ++move)
        {
            effect = offered;
            EXPECT_EQ(t->DragOver(MK_LBUTTON, POINTL{move, move}, &effect), S_OK);
            EXPECT_EQ(effect, c.expected);
        }
        EXPECT_EQ(t->DragLeave(), S_OK);
    }
    // One entry for the whole table: the moves and the leave after the failed enter add no further
    // error.
    EXPECT_EQ(errors, std::vector<std::wstring>{L"enter failed"});
}

TEST_F(OleDragDropTest, ADropHandlerMayFreeItsTarget)
{
    Rtl::ComPtr<IDataObject> data = NewDataObject();
    auto target = std::make_unique<TOleDropTarget>();
    IDropTarget *t = target->Interface();
    // The system's own reference during a drag.
    t->AddRef();
    // The handler is stored in the very target it frees. After the reset it therefore touches only
    // its parameter and none of its captures.
    target->OnDrop = [&](TOleDragEvent &e) {
        target.reset();
        e.Effect = DROPEFFECT_COPY;
    };
    DWORD effect = DROPEFFECT_COPY;
    // The interface object outlives the TOleDropTarget through the reference taken above, so the
    // call can finish and still pass back the effect the handler set.
    EXPECT_EQ(t->Drop(data.Get(), 0, POINTL{}, &effect), S_OK);
    EXPECT_EQ(target, nullptr);
    EXPECT_EQ(effect, DROPEFFECT_COPY);
    // A late call into the orphaned object is refused.
    effect = DROPEFFECT_COPY;
    // The refusal shows in the effect and not in the result, which stays S_OK.
    EXPECT_EQ(t->DragEnter(data.Get(), MK_LBUTTON, POINTL{}, &effect), S_OK);
    EXPECT_EQ(effect, DROPEFFECT_NONE);
    // Gives back the reference that stood in for the system's. The interface pointer must not be
    // used after this.
    t->Release();
    EXPECT_EQ(RefCount(data.Get()), 1u);
}

TEST_F(OleDragDropTest, TheRegistrationEndsWithTheTargetOrTheWindow)
{
    TOleDropTarget other;

    // The target goes first.
    TForm form(nullptr);
    HWND wnd = form.Handle();
    {
        TOleDropTarget target;
        ASSERT_EQ(target.Register(wnd), S_OK);
        EXPECT_EQ(target.Handle(), wnd);
        // A window takes one drop target at a time, so this refusal proves that the registration
        // reached the system.
        EXPECT_EQ(RegisterDragDrop(wnd, other.Interface()), DRAGDROP_E_ALREADYREGISTERED);
    }
    // This can succeed only if the target's destructor ended its registration at the close of the
    // block.
    ASSERT_EQ(RegisterDragDrop(wnd, other.Interface()), S_OK);
    EXPECT_EQ(RevokeDragDrop(wnd), S_OK);

    // The window goes first: the system lets go of the target while the window still exists.
    TOleDropTarget target;
    // The count before the registration is the baseline, so the test does not depend on how many
    // references the target keeps on itself.
    ULONG unregistered = RefCount(target.Interface());
    // A window of a system class, so the clean-up cannot depend on the window procedure of a form.
    HWND plain = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_EQ(target.Register(plain), S_OK);
    EXPECT_GT(RefCount(target.Interface()), unregistered);
    // The test makes no call to revoke. The target has to notice the destruction itself, clear its
    // handle and get the system's reference released.
    DestroyWindow(plain);
    EXPECT_EQ(target.Handle(), nullptr);
    EXPECT_EQ(RefCount(target.Interface()), unregistered);
}

TEST_F(OleDragDropTest, TheSystemsDragLoopDropsOnTheRegisteredWindowUnderTheMouse)
{
    // No such file is created; a file list carries only the text of the paths.
    std::vector<std::wstring> names{L"C:\\dragged.txt"};
    Rtl::ComPtr<IDataObject> data = NewDataObject();
    ASSERT_EQ(SetDataBlock(data.Get(), CF_HDROP, BuildFileList(names)), S_OK);

    TForm form(nullptr);
    form.SetBounds(120, 120, 200, 150);
    form.Show();
    form.BringToForeground();
    TOleDropTarget target;
    ASSERT_EQ(target.Register(form.Handle()), S_OK);
    std::vector<std::string> events;
    std::vector<std::wstring> files;
    // This handler leaves the effect as offered. That counts as accepting, which the drag needs in
    // order to end in a drop and not in a leave.
    target.OnDragEnter = [&](TOleDragEvent &) { events.push_back("enter"); };
    target.OnDrop = [&](TOleDragEvent &e) {
        events.push_back("drop");
        EXPECT_TRUE(ReadFileList(e.DataObject, files));
        e.Effect = DROPEFFECT_COPY;
    };
    RECT r;
    GetWindowRect(form.Handle(), &r);
    // The drag loop looks for the window under the mouse, so the form has to be visible, in front
    // and below the pointer before the loop starts.
    SetCursorPos((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    Application().ProcessMessages();

    // No button is down: the source drops at its first look, where the mouse is.
    DWORD effect = 0xFF;
    // The effect starts as 0xFF, which neither outcome gives, so a call that forgot to write it
    // would fail the next check. Copy and move are allowed, and the drop handler's copy is what
    // comes back.
    EXPECT_EQ(DoOleDragDrop(data.Get(), DROPEFFECT_COPY | DROPEFFECT_MOVE, &effect), DRAGDROP_S_DROP);
    EXPECT_EQ(effect, DROPEFFECT_COPY);
    EXPECT_EQ(events, (std::vector<std::string>{"enter", "drop"}));
    EXPECT_EQ(files, names);
    // Without data there is nothing to drag. The call still writes the effect, replacing the copy
    // left over from the drag before.
    EXPECT_EQ(DoOleDragDrop(nullptr, DROPEFFECT_COPY, &effect), E_INVALIDARG);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
    EXPECT_TRUE(errors.empty());
}

TEST_F(OleDragDropTest, AWindowOfAnotherThreadIsRefused)
{
    // Its destruction could not be watched, so the system would hold the target for good.
    HANDLE made = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE quit = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HWND foreign = nullptr;
    // A window can be destroyed only by the thread that made it, so the owner keeps it alive until
    // quit is set and then destroys it. The handle is stored before made is set, so it can be read
    // once that wait returns.
    std::thread owner([&] {
        foreign = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        SetEvent(made);
        WaitForSingleObject(quit, 5000);
        DestroyWindow(foreign);
    });
    WaitForSingleObject(made, 5000);
    ASSERT_NE(foreign, nullptr);
    TOleDropTarget target;
    ULONG unregistered = RefCount(target.Interface());
    HRESULT hr = target.Register(foreign);
    // A probe made directly with the system: had Register left an entry behind, this would report
    // DRAGDROP_E_ALREADYREGISTERED. Other results are accepted, and a success is undone at once.
    HRESULT again = RegisterDragDrop(foreign, target.Interface());
    if (SUCCEEDED(again))
        RevokeDragDrop(foreign);
    // The results are already stored, so the thread is joined and the events are closed before the
    // checks run.
    SetEvent(quit);
    owner.join();
    CloseHandle(made);
    CloseHandle(quit);
    EXPECT_EQ(hr, DRAGDROP_E_INVALIDHWND);
    EXPECT_NE(again, DRAGDROP_E_ALREADYREGISTERED) << "nothing of ours stays registered";
    EXPECT_EQ(target.Handle(), nullptr);
    EXPECT_EQ(RefCount(target.Interface()), unregistered);
}

TEST(OleDropSourceTest, TheDropFollowsTheButtonThatStartedTheDrag)
{
    struct Case
    {
        DWORD button;
        BOOL escape;
        DWORD keys;
        HRESULT expected;
    };
    // The drag goes on while the starting button is down, drops once it is up, and is cancelled by
    // Escape or by the other button. Shift and Ctrl do not count: a left drag with only MK_SHIFT
    // set has its button up and drops, while MK_LBUTTON | MK_RBUTTON cancels.
    const Case cases[] = {
        {MK_LBUTTON, FALSE, MK_LBUTTON, S_OK},
        {MK_LBUTTON, FALSE, MK_LBUTTON | MK_CONTROL, S_OK},
        {MK_LBUTTON, FALSE, 0, DRAGDROP_S_DROP},
        {MK_LBUTTON, FALSE, MK_SHIFT, DRAGDROP_S_DROP},
        {MK_LBUTTON, TRUE, MK_LBUTTON, DRAGDROP_S_CANCEL},
        {MK_LBUTTON, FALSE, MK_LBUTTON | MK_RBUTTON, DRAGDROP_S_CANCEL},
        {MK_RBUTTON, FALSE, MK_RBUTTON, S_OK},
        {MK_RBUTTON, FALSE, 0, DRAGDROP_S_DROP},
        {MK_RBUTTON, FALSE, MK_RBUTTON | MK_LBUTTON, DRAGDROP_S_CANCEL},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.button << " " << c.escape << " " << c.keys);
        Rtl::ComPtr<IDropSource> source = NewDropSource(c.button);
        EXPECT_EQ(source->QueryContinueDrag(c.escape, c.keys), c.expected);
        // This code asks OLE to show its own cursor for the effect.
        EXPECT_EQ(source->GiveFeedback(DROPEFFECT_COPY), DRAGDROP_S_USEDEFAULTCURSORS);
    }
}

TEST(ComBoundaryTest, ExceptionsBecomeHResultsAndAreRouted)
{
    // A result from the body passes through unchanged, even a success code other than S_OK. A body
    // that returns nothing counts as S_OK.
    EXPECT_EQ(Rtl::ComBoundary("Test::Value", [] { return S_FALSE; }), S_FALSE);
    EXPECT_EQ(Rtl::ComBoundary("Test::Void", [] {}), S_OK);

    // Off the main thread the exception takes a worker's route.
    std::vector<std::wstring> routed;
    // Each routed exception overwrites this, so it ends with the name of the second call.
    const char *where = nullptr;
    // The hook runs on the worker and writes to locals of this test. They are read only after the
    // join, so they need no lock.
    Rtl::SetThreadExceptionHook([&](const std::exception_ptr &e) {
        routed.push_back(Rtl::ExceptionMessage(e));
        where = Rtl::ComBoundaryInProgress();
    });
    HRESULT memory = S_OK, other = S_OK;
    std::thread worker([&] {
        memory = Rtl::ComBoundary("Test::Memory", []() -> HRESULT { throw std::bad_alloc(); });
        other = Rtl::ComBoundary("Test::Other", []() -> HRESULT { throw 42; });
    });
    worker.join();
    // The hook refers to locals of this test, so it must be gone before they are.
    Rtl::SetThreadExceptionHook(nullptr);
    EXPECT_EQ(memory, E_OUTOFMEMORY);
    EXPECT_EQ(other, E_FAIL);
    ASSERT_EQ(routed.size(), 2u);
    // An int carries no message, so a fixed text stands in for it.
    EXPECT_EQ(routed[1], L"Unknown exception");
    EXPECT_STREQ(where, "Test::Other");
    EXPECT_EQ(Rtl::ComBoundaryInProgress(), nullptr);
}

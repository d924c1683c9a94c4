// Window classification: the rules over made-up window trees, then real windows shaped like the
// other programs' windows, then a real program's own dialog.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "Folder/Targets/DLL.h"
#include "Platform/Runtime/Handles.h"
#include "Platform/Runtime/ProgramPath.h"
#include "tests/Folder/FakeTargets.h"
#include "tests/Support/TempDir.h"

using TestSupport::WaitUntil;

namespace
{

// A window tree in memory. Handles are made up; child lookups compare class names as the system
// does (ignoring case), the other comparisons are the code's own.
class TFakeTree : public TWindowQuery
{
  public:
    // Appends one window and hands back its handle. A parent must be added before its children,
    // since its handle goes in here, and siblings keep the order of the calls. The default process
    // id 100 is the number that cases compare with mainPid.
    HWND Add(HWND parent, std::wstring className, DWORD style = 0, DWORD exStyle = 0, std::wstring text = {},
             DWORD pid = 100)
    {
        nodes_.push_back({std::move(className), style, exStyle, std::move(text), parent, pid});
        // The new node is the last one, so its index is the size less one: the first window added
        // gets index 0 and the handle 4.
        return Handle(nodes_.size() - 1);
    }

    // Null until a case sets it, so a case that depends on the front window has to name one.
    HWND foreground = nullptr;
    // 0 stands for a main program that is not running; it matches no window added with the default
    // process id 100.
    DWORD mainPid = 0;
    // Cases run under the rules from Vista on unless they lower this to 5 or 4.
    DWORD major = 10;

    // Cuts the name to maxLength characters as a system buffer would, and gives an empty string
    // for a handle that is not in the tree. The case of the unreadable class rests on that empty
    // string.
    std::wstring ClassName(HWND wnd, int maxLength) const override
    {
        const TNode *n = Node(wnd);
        return n ? n->className.substr(0, static_cast<size_t>(maxLength)) : std::wstring();
    }
    DWORD Style(HWND wnd) const override
    {
        const TNode *n = Node(wnd);
        return n ? n->style : 0;
    }
    DWORD ExStyle(HWND wnd) const override
    {
        const TNode *n = Node(wnd);
        return n ? n->exStyle : 0;
    }
    std::wstring Text(HWND wnd, int maxLength) const override
    {
        const TNode *n = Node(wnd);
        return n ? n->text.substr(0, static_cast<size_t>(maxLength)) : std::wstring();
    }
    HWND Parent(HWND wnd) const override
    {
        const TNode *n = Node(wnd);
        return n ? n->parent : nullptr;
    }
    // Looks at direct children only, in the order they were added, and starts behind the given
    // sibling when there is one. A caller can so step through children of one class by passing the
    // last result back in. The sibling must be a handle from Add, as its index is not checked
    // here.
    HWND FindChild(HWND parent, HWND after, const std::wstring &className) const override
    {
        // Top-level nodes have a null parent too, so without this a null parent would find
        // top-level windows as if they were children.
        if (!parent)
            return nullptr;
        // With the sibling handle 8, which is index 1, the search starts at index 2; without a
        // sibling it starts at index 0.
        size_t i = after ? Index(after) + 1 : 0;
        for (; i < nodes_.size(); ++i)
            if (nodes_[i].parent == parent && _wcsicmp(nodes_[i].className.c_str(), className.c_str()) == 0)
                return Handle(i);
        return nullptr;
    }
    HWND Foreground() const override
    {
        return foreground;
    }
    // Read from the node, so a child has the id it was added with and does not take over its
    // parent's.
    DWORD ProcessId(HWND wnd) const override
    {
        const TNode *n = Node(wnd);
        return n ? n->pid : 0;
    }
    DWORD MainProgramProcessId() const override
    {
        return mainPid;
    }
    DWORD WindowsMajorVersion() const override
    {
        return major;
    }

  private:
    struct TNode
    {
        std::wstring className;
        DWORD style, exStyle;
        std::wstring text;
        HWND parent;
        DWORD pid;
    };
    // Turns an index into a nonzero multiple of 4: index 0 becomes 4 and index 2 becomes 12. Zero
    // stays free to mean no window.
    static HWND Handle(size_t index)
    {
        return reinterpret_cast<HWND>(static_cast<uintptr_t>((index + 1) * 4));
    }
    // The reverse of Handle: 12 / 4 - 1 is index 2. For a null handle the subtraction wraps round,
    // so the value means nothing until it is checked against the number of nodes.
    static size_t Index(HWND wnd)
    {
        return reinterpret_cast<uintptr_t>(wnd) / 4 - 1;
    }
    // Finds the node behind a handle, or null for one that Add did not give out. The pointer holds
    // only until the next Add, which may move the nodes.
    const TNode *Node(HWND wnd) const
    {
        const uintptr_t value = reinterpret_cast<uintptr_t>(wnd);
        // The made-up handle 0x1234567 leaves a remainder of 3 when divided by 4 and so is refused
        // here, however many nodes there are.
        if (value == 0 || value % 4 || Index(wnd) >= nodes_.size())
            return nullptr;
        return &nodes_[Index(wnd)];
    }

    // A handle is worked out from the position in this vector, so nodes are only appended;
    // removing or reordering them would make handles already given out mean other windows.
    std::vector<TNode> nodes_;
};

// The bit 0x200 is clear in this value; cases that need it add it with Dialog | 0x200.
constexpr DWORD Dialog = 0x94C800C4; // popup, visible, caption, system menu, modal frame

HWND Top(TFakeTree &t, const wchar_t *className, DWORD style = 0, DWORD exStyle = 0, const wchar_t *text = L"")
{
    return t.Add(nullptr, className, style, exStyle, text);
}

// Children of a dialog by class, each a bare window.
HWND DialogWith(TFakeTree &t, std::initializer_list<const wchar_t *> children, DWORD style = Dialog, DWORD exStyle = 0)
{
    // The title is the same for every dialog built here, so the cases differ only by children,
    // styles and the tree's settings.
    HWND dialog = Top(t, L"#32770", style, exStyle, L"Open");
    for (const wchar_t *c : children)
        t.Add(dialog, c, WS_CHILD | WS_VISIBLE);
    return dialog;
}

struct TCase
{
    // Printed with a failure, so it has to tell the cases apart.
    const char *what;
    // A plain function pointer, so the lambdas cannot capture anything; whatever a case needs it
    // sets on the tree it is given. It returns the window to classify, which need not be the top
    // one.
    HWND (*build)(TFakeTree &);
    TWindowType expected;
};

} // namespace

// Runs the classification over a table in which most kinds stand beside near misses: the same
// window with one style bit, child, title or version changed. A case that fits two kinds shows
// which test comes first, so moving a test in the classification can change its result.
TEST(FolderWindowType, TheFirstTestThatHoldsDecidesTheKind)
{
    const TCase cases[] = {
        {"no window", [](TFakeTree &) -> HWND { return nullptr; }, wtUnknown},
        {"a handle whose class cannot be read", [](TFakeTree &) { return reinterpret_cast<HWND>(0x1234567); },
         wtUnknown},
        {"the folder menu itself", [](TFakeTree &t) { return Top(t, L"TfrmFolderMenu", WS_POPUP); }, wtMenuItself},

        // The file manager: exactly one of four styles and nothing but the window edge as extended style.
        {"file manager 14CF0000", [](TFakeTree &t) { return Top(t, L"CabinetWClass", 0x14CF0000, 0x100); }, wtZivuvuru},
        {"file manager 15CF0000 (maximised)", [](TFakeTree &t) { return Top(t, L"CabinetWClass", 0x15CF0000, 0x100); },
         wtZivuvuru},
        {"file manager 16CF0000 (clips children)",
         [](TFakeTree &t) { return Top(t, L"CabinetWClass", 0x16CF0000, 0x100); }, wtZivuvuru},
        {"file manager 17CF0000", [](TFakeTree &t) { return Top(t, L"CabinetWClass", 0x17CF0000, 0x100); }, wtZivuvuru},
        {"file manager with the tree", [](TFakeTree &t) { return Top(t, L"ExploreWClass", 0x14CF0000, 0x100); },
         wtZivuvuru},
        {"topmost file manager (ex 108)", [](TFakeTree &t) { return Top(t, L"CabinetWClass", 0x14CF0000, 0x108); },
         wtUnknown},
        {"file manager without the window edge", [](TFakeTree &t) { return Top(t, L"CabinetWClass", 0x14CF0000); },
         wtUnknown},
        {"hidden file manager (04CF0000)", [](TFakeTree &t) { return Top(t, L"CabinetWClass", 0x04CF0000, 0x100); },
         wtUnknown},
        {"class in other case", [](TFakeTree &t) { return Top(t, L"cabinetwclass", 0x14CF0000, 0x100); }, wtUnknown},

        // The taskbar, but not the tray's notification area.
        {"taskbar without title", [](TFakeTree &t) { return Top(t, L"Shell_TrayWnd", WS_POPUP); }, wtTaskbar},
        {"taskbar with another title", [](TFakeTree &t) { return Top(t, L"Shell_TrayWnd", WS_POPUP, 0, L"Taskbar"); },
         wtTaskbar},
        {"the notification area",
         [](TFakeTree &t) { return Top(t, L"Shell_TrayWnd", WS_POPUP, 0, L"Notification Area"); }, wtUnknown},

        // The desktop.
        {"Progman", [](TFakeTree &t) { return Top(t, L"Progman"); }, wtDesktop},
        {"WorkerW", [](TFakeTree &t) { return Top(t, L"WorkerW"); }, wtDesktop},
        {"WorkerA", [](TFakeTree &t) { return Top(t, L"WorkerA"); }, wtDesktop},
        {"the desktop's list under Progman",
         [](TFakeTree &t) {
             // Built from the inside out: Progman, then the view in it, then the list in the view.
             // The innermost window is classified and no front window is set, so Progman at the
             // top is enough by itself.
             return t.Add(t.Add(Top(t, L"Progman"), L"SHELLDLL_DefView", WS_CHILD), L"SysListView32", WS_CHILD);
         },
         wtDesktop},
        {"the desktop's list under WorkerW with WorkerW in front",
         [](TFakeTree &t) {
             HWND worker = Top(t, L"WorkerW");
             // Under WorkerW the same list counts only with this line; the next case has the same
             // three windows with another one in front and expects wtUnknown.
             t.foreground = worker;
             return t.Add(t.Add(worker, L"SHELLDLL_DefView", WS_CHILD), L"SysListView32", WS_CHILD);
         },
         wtDesktop},
        {"a list under WorkerW with another window in front",
         [](TFakeTree &t) {
             HWND worker = Top(t, L"WorkerW");
             t.foreground = Top(t, L"Notepad");
             return t.Add(t.Add(worker, L"SHELLDLL_DefView", WS_CHILD), L"SysListView32", WS_CHILD);
         },
         wtUnknown},
        // The front window counts only for windows two levels down: a dialog stays a dialog.
        {"a top-level dialog while WorkerW is in front",
         [](TFakeTree &t) {
             // The tree has a WorkerW in front just as in the desktop case, but the window
             // classified is top-level and has no window two levels above it.
             t.foreground = Top(t, L"WorkerW");
             return DialogWith(t, {L"SHELLDLL_DefView", L"ComboBoxEx32"});
         },
         wtOpenSaveDialog},

        // Workspace windows: only the main program's beside us.
        {"the main program's workspace window",
         [](TFakeTree &t) {
             // Add gave the window the process id 100, so this makes it the main program's own.
             t.mainPid = 100;
             return Top(t, L"TfrmWorkspace", WS_OVERLAPPEDWINDOW);
         },
         wtQuorvelle},
        {"a stranger's workspace class",
         [](TFakeTree &t) {
             // The window has the id 100 and the main program 200, so the class name alone must
             // not be enough.
             t.mainPid = 200;
             return Top(t, L"TfrmWorkspace", WS_OVERLAPPEDWINDOW);
         },
         wtUnknown},
        {"a workspace class while the main program does not run",
         [](TFakeTree &t) { return Top(t, L"TfrmWorkspace", WS_OVERLAPPEDWINDOW); }, wtUnknown},
        {"a stranger's workspace class while WorkerW is in front",
         [](TFakeTree &t) {
             // The inner window sits two levels down with WorkerW in front, as the desktop's list
             // does, and bears the workspace class, but its process id is 100 and not 200. Neither
             // likeness may decide.
             t.mainPid = 200;
             t.foreground = Top(t, L"WorkerW");
             HWND view = t.Add(Top(t, L"TfrmWorkspace", WS_OVERLAPPEDWINDOW), L"TPanel", WS_CHILD);
             return t.Add(view, L"TfrmWorkspace", WS_CHILD);
         },
         wtUnknown},

        // Open and save dialogs from Vista on.
        {"modern dialog with style 200",
         [](TFakeTree &t) { return DialogWith(t, {L"DUIViewWndClassName"}, Dialog | 0x200); }, wtOpenSaveDialog},
        {"modern dialog without style 200", [](TFakeTree &t) { return DialogWith(t, {L"DUIViewWndClassName"}); },
         wtUnknown},
        // The modern layout decides alone, even with the older children beside it.
        {"modern layout without 200 and older children",
         [](TFakeTree &t) {
             // The last two children alone would make an open or save dialog, as the next case
             // shows. With the modern layout there, the missing 0x200 settles it, and the older
             // test must not be tried after it.
             return DialogWith(t, {L"DUIViewWndClassName", L"SHELLDLL_DefView", L"ComboBoxEx32"});
         },
         wtUnknown},
        {"view with ComboBoxEx32",
         [](TFakeTree &t) {
             return DialogWith(t, {L"SHELLDLL_DefView", L"ComboBoxEx32"});
         },
         wtOpenSaveDialog},
        {"view with ComboBox and Edit",
         [](TFakeTree &t) {
             // The view stands between the two boxes, so the result must not hang on the order of
             // the children.
             return DialogWith(t, {L"ComboBox", L"SHELLDLL_DefView", L"Edit"});
         },
         wtOpenSaveDialog},
        {"view with ComboBox alone",
         [](TFakeTree &t) {
             return DialogWith(t, {L"SHELLDLL_DefView", L"ComboBox"});
         },
         wtUnknown},
        {"view with Edit alone",
         [](TFakeTree &t) {
             return DialogWith(t, {L"SHELLDLL_DefView", L"Edit"});
         },
         wtUnknown},
        {"view alone", [](TFakeTree &t) { return DialogWith(t, {L"SHELLDLL_DefView"}); }, wtUnknown},
        {"boxes without the view",
         [](TFakeTree &t) {
             return DialogWith(t, {L"ComboBoxEx32", L"ComboBox", L"Edit"});
         },
         wtUnknown},
        {"the boxes only two levels down",
         [](TFakeTree &t) {
             HWND dialog = DialogWith(t, {L"SHELLDLL_DefView"});
             // The box is a grandchild of the dialog, and the lookup sees direct children only, so
             // the dialog counts as having the view alone.
             t.Add(t.Add(dialog, L"TPanel", WS_CHILD), L"ComboBoxEx32", WS_CHILD);
             return dialog;
         },
         wtUnknown},
        {"another class with the dialog's children",
         [](TFakeTree &t) {
             // Style and children are those of a recognised dialog; only the class of the window
             // itself differs.
             HWND form = Top(t, L"TOpenDialogForm", Dialog);
             t.Add(form, L"SHELLDLL_DefView", WS_CHILD);
             t.Add(form, L"ComboBoxEx32", WS_CHILD);
             return form;
         },
         wtUnknown},

        // Before Vista only the context-help bit tells an open or save dialog.
        {"XP dialog with ex 400",
         [](TFakeTree &t) {
             t.major = 5;
             // WS_EX_CONTEXTHELP is the 0x400 in the case's name. The view stands here without any
             // box, which from Vista on would give wtUnknown.
             return DialogWith(t, {L"SHELLDLL_DefView"}, Dialog, WS_EX_CONTEXTHELP);
         },
         wtOpenSaveDialog},
        {"XP dialog without ex 400",
         [](TFakeTree &t) {
             t.major = 5;
             // The children that suffice on major version 10 do not count here without the
             // extended style.
             return DialogWith(t, {L"SHELLDLL_DefView", L"ComboBoxEx32"});
         },
         wtUnknown},
        {"XP knows no modern layout",
         [](TFakeTree &t) {
             t.major = 5;
             return DialogWith(t, {L"DUIViewWndClassName"}, Dialog | 0x200);
         },
         wtUnknown},

        // Office.
        {"Office dialog",
         [](TFakeTree &t) {
             HWND dialog = Top(t, L"bosa_sdm_Mso96", Dialog);
             t.Add(dialog, L"Snake List", WS_CHILD);
             return dialog;
         },
         wtOfficeDialog},
        {"Office class without the list", [](TFakeTree &t) { return Top(t, L"bosa_sdm_Mso96", Dialog); }, wtUnknown},
        {"Office list under another class",
         [](TFakeTree &t) {
             // Only the capital B differs from the class above. The class of the window itself is
             // compared exactly, while the lookup of children ignores case.
             HWND dialog = Top(t, L"Bosa_sdm_Mso96", Dialog);
             t.Add(dialog, L"Snake List", WS_CHILD);
             return dialog;
         },
         wtUnknown},

        // Folder-browse dialogs; 2000 and XP: none.
        {"browse dialog", [](TFakeTree &t) { return DialogWith(t, {L"SHBrowseForFolder ShellNameSpace Control"}); },
         wtBrowseFolder},
        {"browse dialog on XP",
         [](TFakeTree &t) {
             t.major = 5;
             return DialogWith(t, {L"SHBrowseForFolder ShellNameSpace Control"});
         },
         wtUnknown},
        {"installer's browse dialog",
         [](TFakeTree &t) {
             HWND form = Top(t, L"TSelectFolderForm", Dialog);
             t.Add(form, L"TFolderTreeView", WS_CHILD);
             return form;
         },
         wtBrowseFolderInno},
        {"installer's browse dialog on XP",
         [](TFakeTree &t) {
             t.major = 5;
             HWND form = Top(t, L"TSelectFolderForm", Dialog);
             t.Add(form, L"TFolderTreeView", WS_CHILD);
             return form;
         },
         wtUnknown},
        {"installer's form without its tree", [](TFakeTree &t) { return Top(t, L"TSelectFolderForm", Dialog); },
         wtUnknown},
        {"a dialog of both kinds is an open or save dialog",
         [](TFakeTree &t) {
             // Has the children of both kinds, so the test for open and save dialogs has to run
             // before the one for browse dialogs.
             return DialogWith(t, {L"SHBrowseForFolder ShellNameSpace Control", L"SHELLDLL_DefView", L"ComboBoxEx32"});
         },
         wtOpenSaveDialog},
        {"a plain dialog",
         [](TFakeTree &t) {
             return DialogWith(t, {L"Button", L"Static"});
         },
         wtUnknown},
        // Windows 2000 and XP are major 5; NT 4 was none of them.
        {"browse dialog on NT 4",
         [](TFakeTree &t) {
             // Only major version 5 is shut out from browse dialogs, so a check for anything older
             // than Vista would break this case.
             t.major = 4;
             return DialogWith(t, {L"SHBrowseForFolder ShellNameSpace Control"});
         },
         wtBrowseFolder},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new tree for each case, so the front window, process id and version set by one case do
        // not reach the next, and the handles start at 4 again.
        TFakeTree tree;
        HWND wnd = c.build(tree);
        EXPECT_EQ(GetWindowType(wnd, tree), c.expected);
    }
}

// Builds the three dialogs in one tree and asks for each by its handle, once with a null window,
// once with an unknown handle and once with a class name passed in by the caller.
TEST(FolderWindowType, DialogWindowsAreFileAndOfficeDialogs)
{
    TFakeTree tree;
    HWND open = DialogWith(tree, {L"SHELLDLL_DefView", L"ComboBoxEx32"});
    HWND office = Top(tree, L"bosa_sdm_Mso96", Dialog);
    tree.Add(office, L"Snake List", WS_CHILD);
    HWND browse = DialogWith(tree, {L"SHBrowseForFolder ShellNameSpace Control"});

    // The class given is that of a dialog, yet a null window has to be refused first.
    EXPECT_FALSE(IsDialogWindow(nullptr, L"#32770", tree));
    EXPECT_TRUE(IsDialogWindow(open, L"", tree)) << "the class is read when not given";
    EXPECT_TRUE(IsDialogWindow(office, L"", tree));
    EXPECT_FALSE(IsDialogWindow(browse, L"", tree));
    EXPECT_FALSE(IsDialogWindow(reinterpret_cast<HWND>(0x1234567), L"", tree)) << "no class";
    // A class the caller already read is taken as it is.
    EXPECT_FALSE(IsDialogWindow(open, L"TForm", tree));
}

// The same rules over real windows of the classes and styles the other programs use.
TEST(FolderWindowType, RealWindowsShapedLikeOtherProgramsAreTold)
{
    using namespace FakeTargets;
    auto zivuvuru = ZivuvuruWindow();
    // The system can change the styles asked for when it creates a window, so the real ones are
    // checked before the classification is judged by them.
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtrW(zivuvuru.Window(), GWL_STYLE)), 0x14CF0000u);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLongPtrW(zivuvuru.Window(), GWL_EXSTYLE)), 0x100u);
    EXPECT_EQ(GetWindowType(zivuvuru.Window()), wtZivuvuru);

    // The topmost bit 0x8 on top of 0x100 gives the extended style 0x108, the value the table
    // above expects to be refused.
    auto topmost = ZivuvuruWindow(false, ZivuvuruStyle, ZivuvuruExStyle | WS_EX_TOPMOST);
    EXPECT_EQ(GetWindowType(topmost.Window()), wtUnknown);

    auto desktop = Desktop();
    EXPECT_EQ(GetWindowType(desktop.Window()), wtDesktop);
    // Asks for the list two levels below the top window, as the table does with its made-up tree.
    EXPECT_EQ(GetWindowType(desktop.Find({L"SHELLDLL_DefView", L"SysListView32"})), wtDesktop);

    auto taskbar = Taskbar();
    EXPECT_EQ(GetWindowType(taskbar.Window()), wtTaskbar);
    auto tray = Taskbar(L"Notification Area");
    EXPECT_EQ(GetWindowType(tray.Window()), wtUnknown);

    auto open = OpenDialog();
    EXPECT_EQ(GetWindowType(open.Window()), wtOpenSaveDialog);
    EXPECT_TRUE(IsDialogWindow(open.Window(), L""));
    auto comboAndEdit = OpenDialog(TDialogLayout::ComboAndEdit);
    EXPECT_EQ(GetWindowType(comboAndEdit.Window()), wtOpenSaveDialog);
    // The modern layout needs the bit 0x200 here as well; without it the window would be told as
    // wtUnknown.
    auto modern = OpenDialog(TDialogLayout::Modern, false, DialogStyle | 0x200);
    EXPECT_EQ(GetWindowType(modern.Window()), wtOpenSaveDialog);
    auto viewOnly = OpenDialog(TDialogLayout::ViewOnly);
    EXPECT_EQ(GetWindowType(viewOnly.Window()), wtUnknown);

    auto browse = BrowseDialog();
    EXPECT_EQ(GetWindowType(browse.Window()), wtBrowseFolder);
    auto inno = InnoBrowseDialog();
    EXPECT_EQ(GetWindowType(inno.Window()), wtBrowseFolderInno);
    auto office = OfficeDialog();
    EXPECT_EQ(GetWindowType(office.Window()), wtOfficeDialog);
    EXPECT_TRUE(IsDialogWindow(office.Window(), L""));
}

// The workspace class counts only in the process named in the main program's mapping, and only when
// that process runs the main program's file.
TEST(FolderWindowType, AWorkspaceWindowCountsOnlyInTheMainProgramBesideUs)
{
    // The process id in the name keeps two runs of the tests at the same time from sharing one
    // mapping.
    const std::wstring mapping = L"QzDllTestMain" + std::to_wstring(GetCurrentProcessId());
    auto workspace = FakeTargets::Plain(L"TfrmWorkspace");
    // The mapping names this window and not the workspace one. The two share only their process,
    // so a match shows that processes are compared, not handles.
    auto peer = FakeTargets::Plain(L"QzDllTestPeer", WS_POPUP);

    // The test's own file plays the part of the main program's file.
    const std::wstring self = Rtl::ProgramFilePath();
    EXPECT_EQ(GetWindowType(workspace.Window(), TSystemWindowQuery(mapping, self)), wtUnknown) << "no mapping";

    // Four bytes backed by the paging file, enough for one window handle stored as 32 bits. The
    // handle must stay open for the checks below, as the name lives only as long as something
    // holds the mapping.
    Rtl::UniqueHandle file(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4, mapping.c_str()));
    ASSERT_TRUE(file);
    auto *view = static_cast<uint32_t *>(MapViewOfFile(file.Get(), FILE_MAP_WRITE, 0, 0, 4));
    ASSERT_NE(view, nullptr);
    *view = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(peer.Window()));

    EXPECT_EQ(GetWindowType(workspace.Window(), TSystemWindowQuery(mapping, self)), wtQuorvelle);
    // The mapping is unchanged and only the expected file differs, so the path check alone turns
    // the result.
    EXPECT_EQ(GetWindowType(workspace.Window(), TSystemWindowQuery(mapping, L"C:\\windows\\system32\\notepad.exe")),
              wtUnknown)
        << "the process runs another program file";
    // Nobody here runs QuorvelleZivuvuru.exe beside the test exe.
    EXPECT_EQ(GetWindowType(workspace.Window()), wtUnknown);

    *view = 0x7FFFFF0; // a window that does not exist
    // No process can be found from a window that does not exist, so the workspace window is
    // nobody's, even though mapping and file path are in order.
    EXPECT_EQ(GetWindowType(workspace.Window(), TSystemWindowQuery(mapping, self)), wtUnknown);
    // The handle's destructor closes the mapping but not the view, which would keep the mapping
    // alive in the process.
    UnmapViewOfFile(view);
}

// Targets on their own threads are read across threads, and one that does not answer is told as
// quickly as any: the classification sends no message.
TEST(FolderWindowType, AHungTargetIsToldWithoutWaiting)
{
    using namespace FakeTargets;
    auto zivuvuru = ZivuvuruWindow(true);
    EXPECT_EQ(GetWindowType(zivuvuru.Window()), wtZivuvuru);

    // These two differ by title, so the title has to be read to tell them apart. GetWindowText
    // sends WM_GETTEXT to a window of the same process, and both targets hang on that message, so
    // a classification that used it would be held up here.
    auto tray = Taskbar(L"Notification Area", true);
    auto taskbar = Taskbar(L"", true);
    tray.HangOn(WM_GETTEXT);
    taskbar.HangOn(WM_GETTEXT);
    const ULONGLONG start = GetTickCount64();
    EXPECT_EQ(GetWindowType(tray.Window()), wtUnknown);
    EXPECT_EQ(GetWindowType(taskbar.Window()), wtTaskbar);
    // The tick count moves in steps of about 10 to 16 ms, so the bound leaves room for several
    // steps and is still short enough to show a wait.
    EXPECT_LT(GetTickCount64() - start, 100u);
}

namespace
{

// A visible top-level window of the process with the class, or 0.
HWND TopWindowOf(DWORD pid, const wchar_t *className)
{
    // Each search goes on behind the window found last, so windows of the same class that belong
    // to other processes or are still hidden are passed over. Null means not there yet, which lets
    // the caller poll.
    for (HWND w = FindWindowExW(nullptr, nullptr, className, nullptr); w;
         w = FindWindowExW(nullptr, w, className, nullptr))
    {
        DWORD owner = 0;
        if (GetWindowThreadProcessId(w, &owner) && owner == pid && IsWindowVisible(w))
            return w;
    }
    return nullptr;
}

// A program this test started, ended with it.
struct TStartedProgram
{
    // Zeroed at the start, so the destructor does nothing when the program could not be started.
    PROCESS_INFORMATION info{};
    // Also runs when a failed ASSERT leaves the test early, so the program does not outlive it.
    ~TStartedProgram()
    {
        if (info.hProcess)
        {
            TerminateProcess(info.hProcess, 0);
            // TerminateProcess only asks for the end and returns at once, so this waits up to five
            // seconds for the process to be gone.
            WaitForSingleObject(info.hProcess, 5000);
            CloseHandle(info.hProcess);
            CloseHandle(info.hThread);
        }
    }
};

} // namespace

// A real program's windows: Notepad is none of the kinds, its File > Open dialog is an open dialog.
TEST(FolderWindowType, NotepadAndItsOpenDialog)
{
    TStartedProgram notepad;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    // CreateProcessW may write into the command line, so it needs a buffer of its own and not a
    // literal.
    std::wstring command = L"notepad.exe";
    ASSERT_TRUE(
        CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &notepad.info));
    const DWORD pid = notepad.info.dwProcessId;
    HWND main = nullptr;
    // The condition stores the window it finds, so main is set as soon as the wait succeeds.
    // Starting a program takes time, hence the long bound.
    ASSERT_TRUE(WaitUntil([&] { return (main = TopWindowOf(pid, L"Notepad")) != nullptr; }, 15000));
    EXPECT_EQ(GetWindowType(main), wtUnknown);
    EXPECT_FALSE(IsDialogWindow(main, L""));

    // Posted and not sent: the dialog runs its own message loop inside the command, so a sent
    // message would come back only after the dialog closed.
    PostMessageW(main, WM_COMMAND, 257, 0);
    HWND dialog = nullptr;
    // The process id keeps dialogs of other programs out, since many programs use the class
    // #32770.
    ASSERT_TRUE(WaitUntil([&] { return (dialog = TopWindowOf(pid, L"#32770")) != nullptr; }, 15000));
    // Its children come with it, but give them a moment on a slow machine.
    EXPECT_TRUE(WaitUntil([&] { return GetWindowType(dialog) == wtOpenSaveDialog; }, 5000));
    EXPECT_TRUE(IsDialogWindow(dialog, L""));
}

// The fakes themselves: what other tests rely on.
TEST(FolderFakeTargets, TheBreadcrumbTurnsIntoTheAddressBoxOnAFarRightClick)
{
    using namespace FakeTargets;
    // The fake has to act the same whether its messages are handled directly on this thread or
    // across to its own.
    for (bool ownThread : {false, true})
    {
        SCOPED_TRACE(ownThread ? "own thread" : "this thread");
        auto window = ZivuvuruBreadcrumbWindow(ownThread);
        HWND progress = window.Find({L"WorkerW", L"ReBarWindow32", L"Address Band Root", L"msctls_progress32"});
        ASSERT_NE(progress, nullptr);
        // The box must not be there beforehand, or finding it after the click would prove nothing.
        EXPECT_EQ(FindWindowExW(progress, nullptr, L"ComboBoxEx32", nullptr), nullptr);
        HWND toolbar = window.Find({L"WorkerW", L"ReBarWindow32", L"Address Band Root", L"msctls_progress32",
                                    L"Breadcrumb Parent", L"ToolbarWindow32"});
        ASSERT_NE(toolbar, nullptr);

        SendMessageW(toolbar, WM_LBUTTONUP, 0, MAKELPARAM(10, 0));
        EXPECT_EQ(FindWindowExW(progress, nullptr, L"ComboBoxEx32", nullptr), nullptr) << "a click on a crumb";

        // MAKELPARAM keeps 16 bits for each coordinate; 20002 is below 32768, so it stays positive
        // when read as a signed number.
        SendMessageW(toolbar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20002, 0));
        SendMessageW(toolbar, WM_LBUTTONUP, MK_LBUTTON, MAKELPARAM(20002, 0));
        // SendMessageW returns after the window has handled the message, so the box can be looked
        // for at once, on either thread.
        HWND box = FindWindowExW(progress, nullptr, L"ComboBoxEx32", nullptr);
        ASSERT_NE(box, nullptr);
        HWND edit = FindWindowExW(FindWindowExW(box, nullptr, L"ComboBox", nullptr), nullptr, L"Edit", nullptr);
        EXPECT_NE(edit, nullptr);
        EXPECT_EQ(window.Box(), edit);
        // One switch in all: the earlier click at x = 10 was not counted.
        EXPECT_EQ(window.State().breadcrumbSwitches.load(), 1);
    }
}

TEST(FolderFakeTargets, TheBoxKeepsItsTextAndTakesItOnEnter)
{
    using namespace FakeTargets;
    struct Case
    {
        const char *what;
        // The case owns its target, and all of them live until the array goes at the end of the
        // test.
        TFakeTarget target;
        std::vector<const wchar_t *> chain; // from the top window down to the Edit
    };
    Case cases[] = {
        {"file manager", ZivuvuruWindow(true), {L"WorkerW", L"ReBarWindow32", L"ComboBoxEx32", L"ComboBox", L"Edit"}},
        {"classic dialog", OpenDialog(TDialogLayout::Classic, true), {L"ComboBoxEx32", L"ComboBox", L"Edit"}},
        {"combo and edit dialog", OpenDialog(TDialogLayout::ComboAndEdit, true), {L"Edit"}},
        {"modern dialog",
         OpenDialog(TDialogLayout::Modern, true),
         {L"DUIViewWndClassName", L"DirectUIHWND", L"FloatNotifySink", L"ComboBox", L"Edit"}},
    };
    for (auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        // Starts at the top window and goes down one class of the chain at a time, so the loop
        // ends at the Edit. That handle must be the one the fake itself names as its box.
        HWND edit = c.target.Window();
        for (const wchar_t *name : c.chain)
            edit = FindWindowExW(edit, nullptr, name, nullptr);
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(c.target.Box(), edit);

        SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"C:\\Data\\"));
        EXPECT_EQ(c.target.BoxText(), L"C:\\Data\\");
        // Posted, so the target handles it at some later time and the count has to be waited for.
        // The Enter sent further down is handled on return and is checked without a wait.
        PostMessageW(edit, WM_KEYDOWN, VK_RETURN, 0);
        EXPECT_TRUE(WaitUntil([&] { return c.target.State().enterDowns.load() == 1; }));
        EXPECT_EQ(c.target.State().Entered(), std::vector<std::wstring>{L"C:\\Data\\"});
        EXPECT_EQ(c.target.BoxText(), L"");

        // From here Enter is still counted, which brings enterDowns from 1 to 2, but the text is
        // neither taken nor cleared.
        c.target.State().takeOnEnter = false;
        SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"D:\\"));
        SendMessageW(edit, WM_KEYDOWN, VK_RETURN, 0);
        EXPECT_EQ(c.target.BoxText(), L"D:\\") << "ignoring Enter leaves the text";
        EXPECT_EQ(c.target.State().enterDowns.load(), 2);
    }
}

TEST(FolderFakeTargets, AHungTargetDropsTheMessageAndAClosingOneIsGone)
{
    using namespace FakeTargets;
    // The target needs a thread of its own: SendMessageTimeoutW calls a window of the same thread
    // directly and ignores the timeout, so the hang would hold up the test itself.
    auto dialog = OpenDialog(TDialogLayout::Classic, true);
    HWND edit = dialog.Box();
    ASSERT_NE(edit, nullptr);
    SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"old"));

    // The hang lasts 300 ms and the caller below waits 100 ms, so the send fails while the target
    // is still busy. The limit of 250 ms shows that the caller did not sit out the hang.
    dialog.HangOn(WM_SETTEXT, 300);
    DWORD_PTR answer = 0;
    const ULONGLONG start = GetTickCount64();
    EXPECT_FALSE(SendMessageTimeoutW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"new"), SMTO_NORMAL, 100, &answer));
    EXPECT_LT(GetTickCount64() - start, 250u);
    // A message after the hung one is handled once the hang is over.
    EXPECT_TRUE(SendMessageTimeoutW(edit, WM_NULL, 0, 0, SMTO_NORMAL, 2000, &answer));
    // Counted from before the first send: the second message had to wait for the rest of the 300
    // ms. The 10 ms less allow for the coarse tick count.
    EXPECT_GE(GetTickCount64() - start, 290u);
    EXPECT_EQ(dialog.BoxText(), L"old") << "the hung message was dropped, not handled late";

    // With the last argument true the message is handled after the hang and not dropped. 50 ms fit
    // well within the sender's 1000 ms, so the send succeeds and the text changes.
    dialog.HangOn(WM_SETTEXT, 50, true);
    EXPECT_TRUE(
        SendMessageTimeoutW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"late"), SMTO_NORMAL, 1000, &answer));
    EXPECT_EQ(dialog.BoxText(), L"late");

    dialog.CloseOn(WM_KEYDOWN);
    // Posted, because the window goes away while handling this key; the test then polls until the
    // handle is no longer valid.
    PostMessageW(edit, WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_TRUE(WaitUntil([&] { return !IsWindow(dialog.Window()); }));
    // Child windows are destroyed along with their parent, so the Edit's handle must be gone as
    // well.
    EXPECT_FALSE(IsWindow(edit));
}

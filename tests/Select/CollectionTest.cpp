// The program list over roots of the test's own: what each source adds, what is left out, the walk's
// limits, the open-folders block, the icon cache, and the loader's hand-over.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

#include "Common/Paths.h"
#include "Common/WorkspaceMessages.h"
#include "Platform/Runtime/FileNames.h"
#include "Platform/Runtime/ProgramPath.h"
#include "Select/Collection.h"
#include "Select/LinkCache.h"
#include "tests/Select/SelectTestSupport.h"
#include "tests/Support/LogCapture.h"

using namespace SelectTest;

namespace
{

// Points the search's folders, block name, window finder and caches at the test's own, so that the
// results do not depend on the user's Start Menu or desktop. The running programs are still those
// of the machine.
class ProgramList : public testing::Test
{
  protected:
    void SetUp() override
    {
        log.Start();
        // The hook reads roots whenever it is asked, so folders added by Root after this call are
        // seen too.
        SelectTesting::SetRoots([this] { return roots; });
        SelectTesting::SetWorkspaceWindowFinder([] { return HWND(nullptr); });
        // The process id keeps test programs running side by side apart. No block is made under
        // this name, so by default there are no open folders.
        SelectTesting::SetBlockName(L"QzSelectTestNoBlock" + std::to_wstring(GetCurrentProcessId()));
        SelectTesting::SetIconCacheFolder(dir.File(L"Icons\\"));
        SelectTesting::SetLinkCacheFile(dir.File(L"Cache\\ProgramLinks.ini"));
        // The link cache lives longer than a test, and shortcuts read by an earlier one would
        // otherwise be answered from memory.
        SelectTesting::ForgetLinkCache();
    }
    void TearDown() override
    {
        // The hook holds a pointer to this fixture and must not outlast it.
        SelectTesting::SetRoots(nullptr);
        SelectTesting::SetWorkspaceWindowFinder(nullptr);
        SelectTesting::SetBlockName(L"");
        SelectTesting::SetIconCacheFolder(L"");
        SelectTesting::SetLinkCacheFile(L"");
        SelectTesting::ForgetLinkCache();
        log.Stop();
    }
    // Makes a folder in the test's directory and adds it as a search root of the given kind. Roots
    // are searched in the order of these calls. The returned path ends in a backslash, since
    // callers append names to it directly.
    std::wstring Root(const std::wstring &name, TProgramItemType kind)
    {
        const std::wstring folder = dir.File(name + L"\\");
        CreateDirectoryW(folder.c_str(), nullptr);
        roots.push_back({folder, kind});
        return folder;
    }

    TestSupport::TempDir dir;
    TestSupport::LogCapture log;
    std::vector<TProgramRoot> roots;
};

// A published open-folders block under a name of the test.
class OpenFoldersBlock
{
  public:
    OpenFoldersBlock(const std::wstring &name, const std::vector<std::wstring> &paths)
    {
        // INVALID_HANDLE_VALUE asks for shared memory backed by the paging file instead of a file
        // on disk.
        mapping_ = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(TOpenFoldersBlock),
                                      name.c_str());
        void *view = MapViewOfFile(mapping_, FILE_MAP_WRITE, 0, 0, 0);
        std::vector<TOpenFolder> folders;
        for (const std::wstring &p : paths)
            folders.push_back({L"tab", p, 0});
        WriteOpenFolders({static_cast<std::byte *>(view), sizeof(TOpenFoldersBlock)}, folders);
        // Only the view goes. The named block exists as long as a handle to it is open, so
        // mapping_ keeps it until the destructor, and the object must live through the search.
        UnmapViewOfFile(view);
    }
    ~OpenFoldersBlock()
    {
        CloseHandle(mapping_);
    }

  private:
    HANDLE mapping_ = nullptr;
};

// A 16 x 16 icon file of one colour.
std::string IconFileBytes()
{
    std::string bytes;
    // Numbers are appended in memory order, which on Windows is the little-endian order that icon
    // files use.
    auto put16 = [&](uint16_t v) { bytes.append(reinterpret_cast<const char *>(&v), 2); };
    auto put32 = [&](uint32_t v) { bytes.append(reinterpret_cast<const char *>(&v), 4); };
    // 40 bytes of header, 16 * 16 * 4 = 1024 of pixels and a mask of 16 * 4 = 64, as a mask row of
    // 16 bits is padded to 4 bytes: 1128 in all.
    const uint32_t imageSize = 40 + 16 * 16 * 4 + 16 * 4;
    put16(0), put16(1), put16(1);                                   // icon directory, one image
    bytes += '\x10', bytes += '\x10', bytes += '\0', bytes += '\0'; // 16 x 16
    // The image starts at byte 22, after the directory's 6 bytes and its single entry of 16.
    put16(1), put16(32), put32(imageSize), put32(6 + 16);           // planes, bits, size, offset
    // The height is 32 for a 16 x 16 icon because the header counts the rows of the colour image
    // and of the mask below it.
    put32(40), put32(16), put32(32), put16(1), put16(32), put32(0); // header: image and mask high
    put32(0), put32(0), put32(0), put32(0), put32(0);
    for (int i = 0; i < 16 * 16; ++i)
        put32(0xFF2080E0);
    // A mask of zeros masks no pixel out.
    bytes.append(16 * 4, '\0');
    return bytes;
}

} // namespace

TEST_F(ProgramList, EachSourceAddsItsProgramsOnceAndLeavesOutWhatIsNoProgram)
{
    const std::wstring start = Root(L"Start", ptStartMenu);
    const std::wstring desktop = Root(L"Desktop", ptDesktop);
    const std::wstring tool = MakeFile(dir.File(L"Programs\\tool.exe"));
    const std::wstring deep = MakeFile(dir.File(L"Programs\\deep.exe"));
    const std::wstring remover = MakeFile(dir.File(L"Programs\\remover.exe"));
    const std::wstring unins = MakeFile(dir.File(L"Programs\\unins000.exe"));
    const std::wstring notes = MakeFile(dir.File(L"Programs\\notes.txt"));
    // This program can be found three ways: here, on the desktop and as a running process. It must
    // appear once, with the data of the first.
    MakeShortcut(start, L"Self", OwnProgram());
    MakeShortcut(start, L"Tool", tool, L"/fast");
    MakeShortcut(start, L"Notes", notes);
    // The capitals show that the word is recognised in any letter case. The target's own name
    // gives nothing away, so that the desktop shortcut below can still bring it in.
    MakeShortcut(start, L"Tool UNINSTALL", remover);
    // Here the shortcut's name does not contain the word uninstall; the target's file name is the
    // telling part.
    MakeShortcut(start, L"Remove tool", unins);
    MakeShortcut(start + L"Sub", L"Deep", deep);
    MakeShortcut(desktop, L"Self again", OwnProgram());
    MakeShortcut(desktop, L"Remover", remover);

    TProgramList list;
    SearchSelectPrograms(list);

    // Start Menu before Desktop before the running programs.
    const TProgramItem *self = Find(list, OwnProgram());
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(self->ItemType, ptStartMenu);
    EXPECT_EQ(self->Section, L"Start Menu");

    const TProgramItem *t = Find(list, tool);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Caption, L"Tool (tool.exe)");
    EXPECT_EQ(t->CaptionClean, L"Tool");
    EXPECT_EQ(t->FileNameIndex, 4);
    EXPECT_EQ(t->Params, L"/fast");
    // The text to search in is the section, a colon and the caption, all in lower case.
    EXPECT_EQ(t->Search, L"start menu: tool (tool.exe)");
    // The search itself loads no icons, so the index is still -1; the loader's test below finds it
    // filled in.
    EXPECT_EQ(t->ImageIndex, -1);

    EXPECT_NE(Find(list, deep), nullptr) << "sub-folders of the Start Menu are walked";
    EXPECT_EQ(Find(list, notes), nullptr) << "a document is no program";
    EXPECT_EQ(Find(list, unins), nullptr) << "uninstallers are left out";
    // Left out by its shortcut's name in the Start Menu, found by another name on the desktop.
    const TProgramItem *r = Find(list, remover);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->ItemType, ptDesktop);

    // Other running programs come after the folders; "Browse..." is always the last entry.
    bool running = false;
    // The test program itself is listed under the Start Menu, so another process has to supply the
    // running entry.
    for (const TProgramList::TEntry &e : list.Entries())
        running = running || e.Item.ItemType == ptRunning;
    EXPECT_TRUE(running);
    ASSERT_FALSE(list.Entries().empty());
    const TProgramList::TEntry &last = list.Entries().back();
    EXPECT_EQ(last.Key, L"browseforfiles");
    EXPECT_EQ(last.Item.ItemType, ptBrowse);
    EXPECT_EQ(last.Item.Caption, L"Browse...");
    EXPECT_EQ(last.Item.FileNameIndex, 100);
}

TEST_F(ProgramList, RunningProgramsAreLeftOutOnlyByTheExactNames)
{
    struct Case
    {
        const wchar_t *Name;
        bool Hidden;
    };
    // Letter case counts: dwm.exe is hidden, DWM.EXE is listed. An empty name hides nothing.
    const Case cases[] = {{L"dwm.exe", true},           {L"DWM.EXE", false},          {L"svchost.exe", true},
                          {L"SVCHOST.exe", false},      {L"SearchIndexer.exe", true}, {L"searchindexer.exe", false},
                          {L"RuntimeBroker.exe", true}, {L"notepad.exe", false},      {L"", false}};
    for (const Case &c : cases)
        EXPECT_EQ(IsHiddenProcessName(c.Name), c.Hidden) << c.Name;

    // The test runs: it is listed as running, with its file name as caption.
    TProgramList list;
    // Called on an empty list without the folder search, so no shortcut to this program can take
    // the place of its running entry.
    SearchProcesses(list);
    const TProgramItem *self = Find(list, OwnProgram());
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(self->Section, L"Running");
    EXPECT_EQ(self->Caption, Rtl::ExtractFileName(OwnProgram()));
    EXPECT_EQ(self->Search, Rtl::LowerCase(L"Running: " + Rtl::ExtractFileName(OwnProgram())));
}

TEST_F(ProgramList, AnOpenFolderListsItsOwnProgramsButNotItsSubFolders)
{
    const std::wstring open = dir.File(L"Open\\");
    const std::wstring direct = MakeFile(open + L"direct.exe");
    const std::wstring nested = MakeFile(open + L"Inner\\nested.exe");
    const std::wstring linked = MakeFile(dir.File(L"Programs\\linked.exe"));
    MakeShortcut(open, L"Linked", linked);
    const std::wstring name = L"QzSelectTestBlock" + std::to_wstring(GetCurrentProcessId());
    // The folder is published without its trailing backslash, while the paths above were built
    // with one. The block is a local, so it stays open until the end of the test.
    OpenFoldersBlock block(name, {open.substr(0, open.size() - 1)});
    SelectTesting::SetBlockName(name);

    TProgramList list;
    SearchSelectPrograms(list);
    const TProgramItem *d = Find(list, direct);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->ItemType, ptFolder);
    EXPECT_EQ(d->Section, L"Folder");
    EXPECT_EQ(d->Params, L"");
    EXPECT_NE(Find(list, linked), nullptr);
    // nested.exe lies one folder down, in Inner. A Start Menu root would be walked that far, an
    // open folder is not.
    EXPECT_EQ(Find(list, nested), nullptr);
}

TEST_F(ProgramList, WithoutTheMainProgramThereAreNoFolderEntries)
{
    // Nothing is set up here: the fixture's finder returns no window and no block exists under its
    // name, so the request for open folders has no one to answer it.
    TProgramList list;
    SearchSelectPrograms(list);
    for (const TProgramList::TEntry &e : list.Entries())
        EXPECT_NE(e.Item.ItemType, ptFolder) << e.Key;
    // The search carries on without the folders, and the log has to say which step found nothing.
    const std::wstring text = log.Text();
    EXPECT_NE(text.find(L"GetOpenFolders"), std::wstring::npos) << text;
    EXPECT_NE(text.find(L"Not found"), std::wstring::npos) << text;
}

TEST_F(ProgramList, TheWalkFollowsNoDirectoryLinksAndStopsEightLevelsDown)
{
    // Made by the host's "ln -s" before the exe runs: root\deep\up leads back to root, root\away to a
    // folder beside it.
    std::wstring links = Rtl::ProgramFilePath();
    links.resize(links.find_last_of(L'\\') + 1);
    links += L"select-links\\";
    // Checked first, because without the links nothing would lead the walk astray and the test
    // would prove nothing.
    ASSERT_NE(GetFileAttributesW((links + L"root\\deep\\up").c_str()), INVALID_FILE_ATTRIBUTES)
        << "the link fixture was not made";
    const std::wstring here = MakeFile(dir.File(L"Programs\\here.exe"));
    const std::wstring away = MakeFile(dir.File(L"Programs\\away.exe"));
    // Lies inside the loop: following "up" would lead back to this folder again and again.
    MakeShortcut(links + L"root\\deep", L"Here", here);
    // Lies outside the root and can be reached only through the link root\away, so finding it
    // proves that a link was followed.
    MakeShortcut(links + L"elsewhere", L"Away", away);
    roots.push_back({links + L"root\\", ptStartMenu});

    // Twelve nested folders with a program's shortcut in each.
    std::wstring folder = Root(L"Nested", ptDesktop);
    std::vector<std::wstring> programs;
    // The shortcut of level n lies n folders below the root, and each points to a program of its
    // own, so the list shows exactly how deep the walk went.
    for (int level = 1; level <= 12; ++level)
    {
        folder += L"L" + std::to_wstring(level) + L"\\";
        programs.push_back(MakeFile(dir.File(L"Programs\\level" + std::to_wstring(level) + L".exe")));
        MakeShortcut(folder, L"Level " + std::to_wstring(level), programs.back());
    }

    TProgramList list;
    const auto started = std::chrono::steady_clock::now();
    SearchSelectPrograms(list);
    // A generous limit that catches a walk caught in the loop rather than measuring speed.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
    EXPECT_NE(Find(list, here), nullptr);
    EXPECT_EQ(Find(list, away), nullptr) << "a directory link was followed";
    // Level 8 is the last one found and level 9 the first one missed. The programs are stored from
    // index 0, hence the minus one.
    for (int level = 1; level <= 12; ++level)
        EXPECT_EQ(Find(list, programs[static_cast<size_t>(level - 1)]) != nullptr, level <= 8) << level;
}

TEST_F(ProgramList, TenThousandShortcutsAndDeadTargetsEnd)
{
    const std::wstring start = Root(L"Many", ptStartMenu);
    const std::wstring live = MakeFile(dir.File(L"Programs\\live.exe"));
    const std::wstring gone = MakeFile(dir.File(L"Programs\\gone.exe"));
    // The model is written outside the root, so the walk meets its copies but not the model
    // itself.
    MakeShortcut(dir.File(L"Model"), L"Live", live);
    // The shortcut is made while its target exists. The target is deleted afterwards, which leaves
    // a dead link for the search to get past.
    MakeShortcut(start, L"Gone", gone);
    DeleteFileW(gone.c_str());
    // Copies of one shortcut file: the shell's writer would take minutes for ten thousand.
    const std::string model = TestSupport::ReadBytes(dir.File(L"Model\\Live.lnk"));
    ASSERT_FALSE(model.empty());
    for (int i = 0; i < 10000; ++i)
        TestSupport::WriteBytes(start + L"Live " + std::to_wstring(i) + L".lnk", model);

    TProgramList list;
    SearchSelectPrograms(list);
    EXPECT_NE(Find(list, live), nullptr);
    // The closing entry is in place, so the search ran through to its end.
    EXPECT_EQ(list.Entries().back().Key, L"browseforfiles");
}

TEST_F(ProgramList, ACachedIconServesPathsOfUpTo150Characters)
{
    CreateDirectoryW(dir.File(L"Icons").c_str(), nullptr);
    const std::string icon = IconFileBytes();
    auto pathOf = [](size_t length) {
        std::wstring p = L"C:\\NoSuchFolder\\";
        // The prefix has 16 characters and ".exe" has 4, so a length of 150 takes 130 letters: 16
        // + 130 + 4 = 150.
        p += std::wstring(length - p.size() - 4, L'p');
        return p + L".exe";
    };
    const std::wstring at150 = pathOf(150), at151 = pathOf(151);
    ASSERT_EQ(at150.size(), 150u);
    // Both paths get an icon file, so a missing file cannot explain why the longer one gets none.
    for (const std::wstring &p : {at150, at151})
        TestSupport::WriteBytes(dir.File(L"Icons\\") + XFile::CheckPathName(p, true) + L".ico", icon);

    TPickerImages images;
    const int before = images.Count();
    EXPECT_EQ(before, 1) << "the default application icon comes first";
    const int cached = LoadProgramIcon(images, at150);
    // The program does not exist, so its icon can come only from the cache. The new image goes to
    // the end, and its index equals the count before.
    EXPECT_EQ(cached, before);
    EXPECT_EQ(images.Count(), before + 1);
    // 0 is the index of the default application icon, which stands in where no other was found.
    EXPECT_EQ(LoadProgramIcon(images, at151), 0) << "the cache is not asked for longer paths";
    EXPECT_EQ(LoadProgramIcon(images, L""), 0);
}

TEST_F(ProgramList, AHungMainProgramCostsFiveSecondsNoMore)
{
    // A workspace window whose thread never takes its messages.
    std::atomic<HWND> window{nullptr};
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread hung([&] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"TfrmWorkspace";
        RegisterClassW(&wc);
        window = CreateWindowW(L"TfrmWorkspace", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, wc.hInstance, nullptr);
        // Waits without pumping messages, so whatever is sent to the window stays unanswered. The
        // limit of 30 s ends the thread even if the event is not set.
        WaitForSingleObject(release, 30000);
        // A window can be destroyed only by the thread that created it, so this is done here and
        // not in the test body.
        DestroyWindow(window);
    });
    ASSERT_TRUE(TestSupport::WaitUntil([&] { return window.load() != nullptr; }));
    SelectTesting::SetWorkspaceWindowFinder([&] { return window.load(); });

    const auto started = std::chrono::steady_clock::now();
    const std::vector<std::wstring> folders = GetOpenFolders();
    const auto took = std::chrono::steady_clock::now() - started;
    // The thread is released and joined before the event is closed, as it may still be waiting on
    // it, and before the results are checked.
    SetEvent(release);
    hung.join();
    CloseHandle(release);
    EXPECT_TRUE(folders.empty());
    // The lower limit shows that the window was really asked and waited for; a request that failed
    // at once would also return no folders.
    EXPECT_GE(took, std::chrono::milliseconds(4900));
    EXPECT_LT(took, std::chrono::milliseconds(6500));
}

TEST_F(ProgramList, TheLoaderHandsOverAndKeepsOneImagePerProgram)
{
    const std::wstring start = Root(L"Start", ptStartMenu);
    MakeShortcut(start, L"Self", OwnProgram());
    // A loader left over from an earlier test must end before the counter is read, or its work
    // would mix with this test's.
    ASSERT_TRUE(WaitForLoader());
    const int startedBefore = SelectTesting::LoadersStarted();

    StartLoadingPrograms();
    StartLoadingPrograms(); // while the first runs: none more now, one more once it ends
    EXPECT_EQ(SelectTesting::LoadersStarted(), startedBefore + 1);
    // Rows shown meanwhile keep their icons.
    EXPECT_NE(GetPickerImages(), nullptr) << "the main thread keeps the images while a loader runs";
    ASSERT_TRUE(WaitForLoader());
    ASSERT_NE(GetProgramList(), nullptr);
    ASSERT_NE(GetPickerImages(), nullptr);
    const TProgramItem *self = Find(*GetProgramList(), OwnProgram());
    ASSERT_NE(self, nullptr);
    // The index is copied, as the next hand-over may replace the list that self points into.
    const int selfImage = self->ImageIndex;
    EXPECT_GE(selfImage, 0);
    const int images = GetPickerImages()->Count();

    StartLoadingPrograms();
    ASSERT_TRUE(WaitForLoader());
    // The images are kept from one gathering to the next, so the same programs must get their old
    // indexes back instead of new images at the end.
    EXPECT_EQ(GetPickerImages()->Count(), images) << "a second gathering appended images again";
    const TProgramItem *again = Find(*GetProgramList(), OwnProgram());
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->ImageIndex, selfImage);
}

namespace
{

// Moves a file's last write a day on, as an editor saving it would.
void Touch(const std::wstring &path)
{
    HANDLE file = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    FILETIME written{};
    GetFileTime(file, nullptr, nullptr, &written);
    // FILETIME is two 32-bit halves of one number of 100 ns steps; they are joined so that the
    // addition carries from the low half into the high one.
    ULARGE_INTEGER t{{written.dwLowDateTime, written.dwHighDateTime}};
    // One day: 24 * 60 * 60 seconds of 10,000,000 steps each make 864,000,000,000.
    t.QuadPart += 864000000000ull;
    written = {t.LowPart, t.HighPart};
    SetFileTime(file, nullptr, nullptr, &written);
    CloseHandle(file);
}

} // namespace

TEST_F(ProgramList, TheLinkCacheServesAShortcutOnlyAsItWasRead)
{
    const std::wstring start = Root(L"Start", ptStartMenu);
    const std::wstring first = MakeFile(dir.File(L"Programs\\first.exe"));
    const std::wstring second = MakeFile(dir.File(L"Programs\\second.exe"));
    const std::wstring link = start + L"App.lnk";
    const std::wstring cacheFile = dir.File(L"Cache\\ProgramLinks.ini");

    struct Case
    {
        const char *Name;
        // What happens between the two gatherings; true: the second runs as a new process would,
        // from the cache file.
        std::function<bool()> Between;
        int Resolved;        // shortcuts read by the second gathering
        std::wstring Listed; // the program it lists for App.lnk; empty: none
    };
    // A well-formed cache entry for the very path of the shortcut, but with a time and size that
    // cannot match the real file. If it were used, second would be listed under the name "Evil".
    // The closing section is left off here and added by the case that uses it.
    const std::string cacheText = "[ProgramLinks]\r\nVersion=1\r\nCount=1\r\n[Link0]\r\nFile=\"" +
                                  Rtl::ToUtf8(Rtl::LowerCase(link)) + "\"\r\nTime=1\r\nSize=1\r\nTarget=\"" +
                                  Rtl::ToUtf8(second) + "\"\r\nParams=\"\"\r\nName=\"Evil\"\r\n";
    const Case cases[] = {
        {"unchanged", [] { return false; }, 0, first},
        {"unchanged, next process", [] { return true; }, 0, first},
        {"changed",
         [&] {
             DeleteFileW(link.c_str());
             MakeShortcut(start, L"App", second);
             // The new shortcut may be as long as the old one and written within the same tick of
             // the clock. Moving its time by a day makes sure the two can be told apart.
             Touch(link);
             return false;
         },
         1, second},
        {"removed",
         [&] {
             DeleteFileW(link.c_str());
             return false;
         },
         0, L""},
        {"cache file of garbage",
         [&] {
             TestSupport::WriteBytes(cacheFile, "\x01\x02not a cache\xff\xfe");
             return true;
         },
         1, first},
        {"cache file cut short",
         [&] {
             // The first 60 bytes lose the closing section, so the file shows that it is not
             // whole.
             TestSupport::WriteBytes(cacheFile, TestSupport::ReadBytes(cacheFile).substr(0, 60));
             return true;
         },
         1, first},
        {"cache file of another version",
         [&] {
             std::string text = TestSupport::ReadBytes(cacheFile);
             // Both strings have 9 characters, so only the digit changes and the rest of the file
             // stays valid.
             text.replace(text.find("Version=1"), 9, "Version=7");
             TestSupport::WriteBytes(cacheFile, text);
             return true;
         },
         1, first},
        // Whole and of our version, but written for a shortcut of another time: the shortcut is read.
        {"foreign cache file",
         [&] {
             TestSupport::WriteBytes(cacheFile, cacheText + "[End]\r\nFinish=Success\r\n");
             return true;
         },
         1, first},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.Name);
        // Each case starts from the same state, whatever the one before did: a shortcut to first,
        // an empty cache filled by one gathering, and that cache saved to the file.
        DeleteFileW(link.c_str());
        MakeShortcut(start, L"App", first);
        SelectTesting::ForgetLinkCache();
        TProgramList list;
        SearchSelectPrograms(list);
        ASSERT_NE(Find(list, first), nullptr);
        ASSERT_TRUE(ProgramLinkCache().Save(cacheFile));

        if (c.Between())
        {
            // Plays a new process: the memory is emptied and the file is all there is. The result
            // of Load is not checked, as several cases hand it a file it has to refuse.
            SelectTesting::ForgetLinkCache();
            ProgramLinkCache().Load(cacheFile);
        }
        const int resolvedBefore = SelectTesting::LinksResolved();
        // The same list is filled again. Where the shortcut has changed or gone, first must no
        // longer be in it, so entries of the first gathering may not linger.
        SearchSelectPrograms(list);
        EXPECT_EQ(SelectTesting::LinksResolved() - resolvedBefore, c.Resolved);
        for (const std::wstring &program : {first, second})
            EXPECT_EQ(Find(list, program) != nullptr, program == c.Listed) << Rtl::ToUtf8(program);
        // When nothing should be listed, this looks for first, which is then absent, and the check
        // is skipped.
        if (const TProgramItem *item = Find(list, c.Listed.empty() ? first : c.Listed))
        {
            // The name comes from the shortcut's file; "Evil" here would mean that the foreign
            // entry had been used.
            EXPECT_EQ(item->CaptionClean, L"App");
        }
        // What is saved now is whole again and holds exactly the shortcuts listed.
        ASSERT_TRUE(ProgramLinkCache().Save(cacheFile));
        // A separate cache object reads the file back, so the count comes from what was written
        // and not from memory. A replaced shortcut leaves one entry, a removed one none.
        TLinkCache reread;
        EXPECT_TRUE(reread.Load(cacheFile));
        EXPECT_EQ(reread.Count(), c.Listed.empty() ? 0u : 1u);
    }
}

TEST_F(ProgramList, ALaterLoaderReadsNoShortcutAndNoNameAgainNotEvenInANewProcess)
{
    const std::wstring start = Root(L"Start", ptStartMenu);
    for (int i = 0; i < 3; ++i)
        MakeShortcut(start, L"Tool " + std::to_wstring(i),
                     MakeFile(dir.File(L"Programs\\tool" + std::to_wstring(i) + L".exe")), L"/x");
    ASSERT_TRUE(WaitForLoader());
    // Both counters are compared with these values to the end of the test, so a later total of 3
    // means that nothing was read after the first loader.
    const int resolvedBefore = SelectTesting::LinksResolved();
    const int namesBefore = SelectTesting::NamesRead();
    StartLoadingPrograms();
    ASSERT_TRUE(WaitForLoader());
    EXPECT_EQ(SelectTesting::LinksResolved() - resolvedBefore, 3);
    EXPECT_EQ(SelectTesting::NamesRead() - namesBefore, 3);
    const TProgramItem *tool = Find(*GetProgramList(), dir.File(L"Programs\\tool1.exe"));
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->Caption, L"Tool 1 (tool1.exe)");
    EXPECT_EQ(tool->Params, L"/x");
    EXPECT_TRUE(tool->NameFile.empty()) << "the name was read";

    // The first pass can answer from memory. The second forgets it, and as the test calls neither
    // Save nor Load, the loaders themselves must have written the cache file and read it again.
    for (bool newProcess : {false, true})
    {
        SCOPED_TRACE(newProcess);
        if (newProcess)
            SelectTesting::ForgetLinkCache();
        StartLoadingPrograms();
        ASSERT_TRUE(WaitForLoader());
        EXPECT_EQ(SelectTesting::LinksResolved() - resolvedBefore, 3);
        EXPECT_EQ(SelectTesting::NamesRead() - namesBefore, 3);
        const TProgramItem *again = Find(*GetProgramList(), dir.File(L"Programs\\tool1.exe"));
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->Caption, L"Tool 1 (tool1.exe)");
        EXPECT_EQ(again->Params, L"/x");
    }
}

namespace
{

// A small icon of one half-transparent colour: drawn over a background, it shows a blend of both.
HICON HalfTransparentIcon(COLORREF color)
{
    const int size = GetSystemMetrics(SM_CXSMICON);
    BITMAPINFO info{};
    // The negative height makes the rows run from the top down.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), size, -size, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void *bits = nullptr;
    HBITMAP color32 = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    const uint32_t alpha = 0x80;
    // Each colour is scaled by alpha: a red of 200 becomes 200 * 128 / 255 = 100. COLORREF keeps
    // red in its lowest byte and the bitmap keeps blue there, so the channels are placed one by
    // one.
    const uint32_t pixel = alpha << 24 | (GetRValue(color) * alpha / 255) << 16 |
                           (GetGValue(color) * alpha / 255) << 8 | (GetBValue(color) * alpha / 255);
    std::fill_n(static_cast<uint32_t *>(bits), size * size, pixel);
    HBITMAP mask = CreateBitmap(size, size, 1, 1, nullptr);
    ICONINFO icon{TRUE, 0, 0, mask, color32};
    HICON made = CreateIconIndirect(&icon);
    // CreateIconIndirect makes copies of both bitmaps, so these still belong to this function.
    DeleteObject(color32);
    DeleteObject(mask);
    return made;
}

// The pixels of a 24 x 24 cell of background with image index drawn at 4, 4 by draw.
std::vector<uint32_t> CellPixels(COLORREF background, const std::function<void(HDC)> &draw)
{
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 24, -24, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void *bits = nullptr;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    HBITMAP cell = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, cell);
    const RECT all{0, 0, 24, 24};
    HBRUSH brush = CreateSolidBrush(background);
    FillRect(dc, &all, brush);
    DeleteObject(brush);
    draw(dc);
    // GDI may hold drawing calls back in a batch; they must be carried out before the bitmap's
    // memory is read directly.
    GdiFlush();
    std::vector<uint32_t> pixels(static_cast<const uint32_t *>(bits), static_cast<const uint32_t *>(bits) + 24 * 24);
    // The top byte is not part of the colour, and the two ways of drawing may leave different
    // values in it.
    for (uint32_t &p : pixels)
        p &= 0xFFFFFF;
    // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back first.
    SelectObject(dc, old);
    DeleteObject(cell);
    DeleteDC(dc);
    return pixels;
}

} // namespace

TEST_F(ProgramList, AnIconIsBlendedOncePerBackgroundAndLooksAsTheImageListDrawsIt)
{
    TPickerImages images;
    for (int i = 0; i < 40; ++i)
    {
        HICON icon = HalfTransparentIcon(RGB(i * 6, 200 - i * 5, 40 + i * 4));
        // Image 0 is the default icon, so the first one added gets index 1. Every icon has a
        // colour of its own, which makes a mixed-up index show in the pixels.
        ASSERT_EQ(images.AddIcon(icon), i + 1);
        DestroyIcon(icon);
    }
    // The reference: the image list blends the icon afresh at each call. The lambda below draws
    // the same cell through the kept picture.
    auto direct = [&](int index) {
        return [&images, index](HDC dc) { ImageList_Draw(images.Handle(), index, dc, 4, 4, ILD_TRANSPARENT); };
    };
    auto kept = [&](int index, COLORREF background) {
        return [&images, index, background](HDC dc) { images.Draw(dc, index, 4, 4, background); };
    };
    const COLORREF backgrounds[] = {RGB(255, 255, 255), RGB(0x90, 0xC8, 0xF6)};
    struct Case
    {
        int Index;
        int Background;
    };
    // Images in the first and the second row of the kept picture, over both backgrounds, twice.
    const Case cases[] = {{1, 0}, {1, 1}, {33, 0}, {40, 1}, {1, 0}, {33, 0}, {40, 1}};
    for (const Case &c : cases)
    {
        SCOPED_TRACE(testing::Message() << "image " << c.Index << " over background " << c.Background);
        const COLORREF bg = backgrounds[c.Background];
        const std::vector<uint32_t> want = CellPixels(bg, direct(c.Index));
        // Compared with a bare background, so that two empty cells cannot pass as equal drawings.
        EXPECT_NE(want, CellPixels(bg, [](HDC) {})) << "the icon shows";
        EXPECT_EQ(CellPixels(bg, kept(c.Index, bg)), want);
    }
    // Seven draws, but four different pairs of image and background: 1 on the first, 1 on the
    // second, 33 on the first and 40 on the second.
    EXPECT_EQ(images.Blends(), 4) << "each image is blended once per background";

    // Icons added after the picture was made: it grows, and what was blended before is blended again.
    for (int i = 0; i < 40; ++i)
    {
        HICON icon = HalfTransparentIcon(RGB(250 - i * 6, 20 + i * 5, 200 - i * 4));
        images.AddIcon(icon);
        DestroyIcon(icon);
    }
    // 80 is the last of now 81 images and new to the kept picture; 1 had been blended before it
    // grew. Both are blended now, which takes the count from 4 to 6.
    for (int index : {80, 1})
        EXPECT_EQ(CellPixels(backgrounds[0], kept(index, backgrounds[0])), CellPixels(backgrounds[0], direct(index)))
            << index;
    EXPECT_EQ(images.Blends(), 6);
    // Out of range draws nothing.
    EXPECT_EQ(CellPixels(backgrounds[0], kept(81, backgrounds[0])), CellPixels(backgrounds[0], [](HDC) {}));
}

TEST_F(ProgramList, AnIconFirstDrawnIntoAMonochromeDCStillShowsInColourAfter)
{
    TPickerImages images;
    HICON icon = HalfTransparentIcon(RGB(200, 40, 40));
    ASSERT_EQ(images.AddIcon(icon), 1);
    DestroyIcon(icon);
    const COLORREF white = RGB(255, 255, 255);
    HDC mono = CreateCompatibleDC(nullptr); // its bitmap is one monochrome pixel
    // A kept picture made to match this DC would be monochrome as well, and the colour drawing
    // below would then come out in black and white.
    images.Draw(mono, 1, 0, 0, white);
    DeleteDC(mono);
    EXPECT_EQ(CellPixels(white, [&](HDC dc) { images.Draw(dc, 1, 4, 4, white); }),
              CellPixels(white, [&](HDC dc) { ImageList_Draw(images.Handle(), 1, dc, 4, 4, ILD_TRANSPARENT); }));
}

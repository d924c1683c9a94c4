// End-to-end: the built QuorvelleFolder.exe run with the installer's switches from a folder of the test's
// own, read back through its exit code, the files beside it and its log.
#include "tests/FolderProgram/FolderProgramFixture.h"

#include <map>

#include "Platform/Runtime/Strings.h"
#include "tests/Support/UpdateFixture.h"

namespace
{

using namespace TestFolderProgram;
using Files = std::map<std::wstring, std::string>;

constexpr wchar_t SuiteKey[] = L"Software\\VantrelTools\\Ombrelay";

class Switches : public FolderProgram
{
  protected:
    void SetUp() override
    {
        FolderProgram::SetUp();
        const std::wstring fixture = TestSupport::UpdateFixtureFolder();
        if (fixture.empty() || !TestSupport::FileExists(fixture + L"UpdateFixtureB.dll"))
            GTEST_SKIP() << "needs the update-fixture step (ctest)";
        a = TestSupport::ReadBytes(fixture + L"UpdateFixtureA.dll");
        b = TestSupport::ReadBytes(fixture + L"UpdateFixtureB.dll");
        ASSERT_FALSE(a.empty());
        ASSERT_NE(a, b);
        bin = dir.File(L"bin\\");
        ASSERT_TRUE(CreateDirectoryW(bin.c_str(), nullptr));
        ASSERT_TRUE(CopyFileW(ProgramPath().c_str(), (bin + L"QuorvelleFolder.exe").c_str(), FALSE));
    }

    // Lays the files beside the program copy (nothing else of the folder is kept but the program).
    void Lay(const Files &files)
    {
        for (const auto &[name, bytes] : TestSupport::FolderFiles(bin))
            if (name != L"QuorvelleFolder.exe")
                DeleteFileW((bin + name).c_str());
        for (const auto &[name, bytes] : files)
            TestSupport::WriteBytes(bin + name, bytes);
    }
    Files Beside() const
    {
        Files files = TestSupport::FolderFiles(bin);
        files.erase(L"QuorvelleFolder.exe");
        return files;
    }
    // Runs the copy with the switch from a fresh log; its exit code.
    DWORD Run(const std::wstring &switchName)
    {
        DeleteFileW(dir.File(L"Log\\folder.log").c_str());
        HANDLE process = Start(switchName, bin + L"QuorvelleFolder.exe");
        EXPECT_TRUE(Ended(process)) << "the run did not end";
        return ExitCode(process);
    }

    std::string a, b;
    std::wstring bin;
};

// The other program's key below the suite key, made for the test when it is not there: the full
// uninstall then keeps the suite key and its values (this prefix's "ServiceUrl" among them).
class KeepSuiteKey
{
  public:
    KeepSuiteKey()
    {
        const std::wstring key = std::wstring(SuiteKey) + L"\\Zivuvuru";
        HKEY h = nullptr;
        DWORD disposition = 0;
        if (RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_READ, nullptr, &h, &disposition) ==
            ERROR_SUCCESS)
        {
            made_ = disposition == REG_CREATED_NEW_KEY;
            RegCloseKey(h);
        }
    }
    ~KeepSuiteKey()
    {
        if (made_)
            RegDeleteKeyW(HKEY_CURRENT_USER, (std::wstring(SuiteKey) + L"\\Zivuvuru").c_str());
    }
    KeepSuiteKey(const KeepSuiteKey &) = delete;
    KeepSuiteKey &operator=(const KeepSuiteKey &) = delete;

  private:
    bool made_ = false;
};

bool FolderExists(const std::wstring &path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool KeyExists(const std::wstring &key)
{
    HKEY h = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS)
        return false;
    RegCloseKey(h);
    return true;
}

} // namespace

// "/update" ends with 0 when it replaced the library or had nothing to do, 2 when the new copy was
// refused (nothing touched, a cut-off copy included) and 1 when a file step failed; each run logs its
// switch and its code.
TEST_F(Switches, UpdateEndsWithTheCodeOfItsWorstStep)
{
    const std::wstring f = L"Folder.dll", n = L"Folder.dll_new", bk = L"Folder.dll_backup";
    const std::string text = "this is no library\r\n";
    struct Case
    {
        const char *what;
        Files before;
        bool tmpFolder; // "Folder.dll.tmp" is a folder: the copy cannot be written
        DWORD code;
        Files after;
        const wchar_t *logged;
    } cases[] = {
        {"nothing to do", {{f, a}}, false, 0, {{f, a}, {bk, a}}, L"File was not found"},
        {"nothing there at all", {}, false, 0, {}, L"File was not found"},
        {"a checked copy replaces the library", {{f, a}, {n, b}}, false, 0, {{f, b}, {n, b}, {bk, b}}, nullptr},
        {"a text copy is refused",
         {{f, a}, {n, text}, {bk, "old"}},
         false,
         2,
         {{f, a}, {n, text}, {bk, "old"}},
         L"Not trusted"},
        {"a copy cut to 50 %: refused, the library and its backup stay",
         {{f, a}, {n, b.substr(0, b.size() / 2)}, {bk, a}},
         false,
         2,
         {{f, a}, {n, b.substr(0, b.size() / 2)}, {bk, a}},
         L"past the end"},
        {"a copy cut to 90 %: refused, the library and its backup stay",
         {{f, a}, {n, b.substr(0, b.size() * 9 / 10)}, {bk, a}},
         false,
         2,
         {{f, a}, {n, b.substr(0, b.size() * 9 / 10)}, {bk, a}},
         L"past the end"},
        {"the copy cannot be written: the backup keeps the library that works",
         {{f, a}, {n, b}, {bk, a}},
         true,
         1,
         {{f, a}, {n, b}, {bk, a}},
         L"CopyFile fail"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        Lay(c.before);
        const std::wstring tmp = bin + L"Folder.dll.tmp";
        if (c.tmpFolder)
        {
            ASSERT_TRUE(CreateDirectoryW(tmp.c_str(), nullptr));
        }
        EXPECT_EQ(Run(L"/update"), c.code);
        if (c.tmpFolder)
            RemoveDirectoryW(tmp.c_str());
        EXPECT_EQ(Beside(), c.after);
        const std::wstring log = Log();
        EXPECT_TRUE(Contains(log, L"Run /update")) << Rtl::ToUtf8(log);
        EXPECT_TRUE(Contains(log, L"Exit code " + std::to_wstring(c.code))) << Rtl::ToUtf8(log);
        if (c.logged)
        {
            EXPECT_TRUE(Contains(log, c.logged)) << Rtl::ToUtf8(log);
        }
        EXPECT_FALSE(MappingExists()) << "a maintenance run never starts the program";
    }
}

// "/uninstallfull" erases the program's configuration and key and deletes the library: 0; a file of the
// configuration that another process holds cannot go: 1.
TEST_F(Switches, FullUninstallEndsWithOneWhenTheConfigurationCannotGo)
{
    KeepSuiteKey keep;
    const std::wstring configuration = dir.File(L"Folder configuration\\");
    const std::wstring programKey = std::wstring(SuiteKey) + L"\\Folder";
    for (const bool held : {true, false})
    {
        SCOPED_TRACE(held ? "a file held" : "nothing held");
        Lay({{L"Folder.dll", a}});
        CreateDirectoryW(configuration.c_str(), nullptr);
        TestSupport::WriteBytes(configuration + L"favorites.ini", "[Favorites]\r\n");
        HKEY h = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, programKey.c_str(), 0, nullptr, 0, KEY_READ, nullptr, &h, nullptr),
                  ERROR_SUCCESS);
        RegCloseKey(h);
        Rtl::UniqueHandle holder;
        if (held)
            holder.Reset(CreateFileW((configuration + L"favorites.ini").c_str(), GENERIC_READ, 0, nullptr,
                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        EXPECT_EQ(Run(L"/uninstallfull"), held ? 1u : 0u);
        holder.Reset();
        EXPECT_EQ(FolderExists(configuration), held);
        EXPECT_FALSE(KeyExists(programKey)) << "the program's key goes either way";
        EXPECT_TRUE(KeyExists(SuiteKey));
        EXPECT_EQ(Beside(), Files{}) << "the library goes either way";
    }
}

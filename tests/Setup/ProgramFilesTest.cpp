#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Common/Settings.h"
#include "Common/XFile.h"
#include "Platform/Runtime/Handles.h"
#include "Platform/Runtime/RegKey.h"
#include "Platform/Runtime/Strings.h"
#include "Setup/ProgramFiles.h"
#include "tests/Support/UpdateFixture.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/TempDir.h"

using TestSupport::FolderFiles;
using TestSupport::TempDir;
using TestSupport::WriteBytes;

namespace
{

class ProgramFolderOfTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        log.Start();
        ProgramFilesTesting::SetProgramFolder(dir.Path());
    }
    void TearDown() override
    {
        ProgramFilesTesting::SetProgramFolder({});
        log.Stop();
    }
    void Lay(const std::map<std::wstring, std::string> &files)
    {
        for (const auto &[name, bytes] : FolderFiles(dir.Path()))
            DeleteFileW(dir.File(name).c_str());
        for (const auto &[name, bytes] : files)
            WriteBytes(dir.File(name), bytes);
    }

    TestSupport::LogCapture log;
    TempDir dir;
};

} // namespace

TEST_F(ProgramFolderOfTest, DeleteProgramFileRemovesOnlyThatFile)
{
    Lay({{L"Folder64.dll", "x"}, {L"Folder.dll", "y"}});
    DeleteProgramFile(L"Folder64.dll");
    DeleteProgramFile(L"Missing.dll");
    EXPECT_EQ(FolderFiles(dir.Path()), (std::map<std::wstring, std::string>{{L"Folder.dll", "y"}}));
    EXPECT_FALSE(log.Contains(L"DeleteProgramFile"));
}

namespace
{

std::wstring FixtureFolder()
{
    return TestSupport::UpdateFixtureFolder();
}

std::string Fixture(const wchar_t *name)
{
    return TestSupport::ReadBytes(FixtureFolder() + name);
}

// The bytes with every occurrence of one text replaced by another of the same length.
std::string Patched(std::string bytes, const std::string &from, const std::string &to)
{
    for (size_t at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at + 1))
        bytes.replace(at, to.size(), to);
    return bytes;
}

std::string WithMachine(std::string bytes, WORD machine)
{
    DWORD nt = 0;
    memcpy(&nt, bytes.data() + 0x3C, 4);
    memcpy(&bytes[nt + 4], &machine, 2);
    return bytes;
}

// The fixture libraries are built for this tree's machine: the names of that machine's libraries.
const bool Fixture64 = sizeof(void *) == 8;
const std::wstring Ostrevan = Fixture64 ? L"Ostrevan64.dll" : L"Ostrevan32.dll";
const std::wstring OtherOstrevan = Fixture64 ? L"Ostrevan32.dll" : L"Ostrevan64.dll";
const std::wstring FolderLibrary = Fixture64 ? L"Folder64.dll" : L"Folder.dll";

const wchar_t SessionManager[] = L"SYSTEM\\CurrentControlSet\\Control\\Session Manager";

// The strings of PendingFileRenameOperations, empty ones (a deletion's target) included.
bool PendingRenames(std::vector<std::wstring> &entries, std::vector<BYTE> &raw)
{
    entries.clear();
    raw.clear();
    Rtl::UniqueRegKey key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, SessionManager, 0, KEY_QUERY_VALUE, key.Put()) != ERROR_SUCCESS)
        return false;
    DWORD size = 0, type = 0;
    if (RegQueryValueExW(key.Get(), L"PendingFileRenameOperations", nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
        return false;
    raw.resize(size);
    if (RegQueryValueExW(key.Get(), L"PendingFileRenameOperations", nullptr, &type, raw.data(), &size) != ERROR_SUCCESS)
        return false;
    raw.resize(size);
    std::wstring text(reinterpret_cast<const wchar_t *>(raw.data()), size / sizeof(wchar_t));
    // The list ends with one more zero after the last string's own.
    if (text.size() >= 2 && text.back() == L'\0' && text[text.size() - 2] == L'\0')
        text.pop_back();
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == L'\0')
        {
            entries.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    return true;
}

void RestorePendingRenames(const std::vector<BYTE> &raw, bool existed)
{
    Rtl::UniqueRegKey key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, SessionManager, 0, KEY_SET_VALUE, key.Put()) != ERROR_SUCCESS)
        return;
    if (existed)
        RegSetValueExW(key.Get(), L"PendingFileRenameOperations", 0, REG_MULTI_SZ, raw.data(),
                       static_cast<DWORD>(raw.size()));
    else
        RegDeleteValueW(key.Get(), L"PendingFileRenameOperations");
}

std::wstring Full(const std::wstring &path)
{
    wchar_t buffer[MAX_PATH * 2];
    const DWORD n = GetFullPathNameW(path.c_str(), MAX_PATH * 2, buffer, nullptr);
    return n && n < MAX_PATH * 2 ? std::wstring(buffer, n) : path;
}

class UpdateFileTest : public ProgramFolderOfTest
{
  protected:
    void SetUp() override
    {
        if (FixtureFolder().empty() || !TestSupport::FileExists(FixtureFolder() + L"B-own.dll"))
            GTEST_SKIP() << "needs the update-fixture step (ctest)";
        ProgramFolderOfTest::SetUp();
        a = Fixture(L"UpdateFixtureA.dll");
        b = Fixture(L"UpdateFixtureB.dll");
        ASSERT_FALSE(a.empty());
        ASSERT_NE(a, b);
    }
    void TearDown() override
    {
        ProgramFilesTesting::SetSignerReference({});
        ProgramFilesTesting::SetRestartMove(nullptr);
        ProgramFolderOfTest::TearDown();
    }

    std::string a, b;
};

} // namespace

// At start a missing library is put back from its "_new" copy only when the copy passes the update's
// check (else nothing changes), or from its backup; every present library gets a backup.
TEST_F(UpdateFileTest, CheckFileRestoresACheckedLibraryAndKeepsABackup)
{
    using Files = std::map<std::wstring, std::string>;
    const std::wstring f = L"Folder.dll", n = L"Folder.dll_new", bk = L"Folder.dll_backup";
    const std::string text = "this is no library\r\n";
    const std::string noExport = Patched(b, "SetHook", "SetHooX");
    struct Case
    {
        const char *what;
        Files before;
        Files after;
        const wchar_t *logged; // nullptr: nothing
    } cases[] = {
        {"only the update copy: it is put in place and backed up", {{n, b}}, {{f, b}, {n, b}, {bk, b}}, nullptr},
        {"the update replaces an old backup", {{n, b}, {bk, a}}, {{f, b}, {n, b}, {bk, b}}, nullptr},
        {"only the backup: it is put back", {{bk, a}}, {{f, a}, {bk, a}}, nullptr},
        {"present without backup: a backup is made", {{f, a}}, {{f, a}, {bk, a}}, nullptr},
        {"present with an update copy: left alone",
         {{f, a}, {n, text}, {bk, "v0"}},
         {{f, a}, {n, text}, {bk, "v0"}},
         nullptr},
        {"nothing at all: logged", {}, {}, L"Not found"},
        {"a text as the update copy: refused, the backup not used either",
         {{n, text}, {bk, a}},
         {{n, text}, {bk, a}},
         L"Folder.dll: not a program library"},
        {"an update copy without the hook's exports: refused",
         {{n, noExport}},
         {{n, noExport}},
         L"Folder.dll: no export SetHook"},
        {"an empty update copy: refused", {{n, ""}}, {{n, ""}}, L"Folder.dll: empty"},
        {"an update copy cut to 90 %: refused",
         {{n, b.substr(0, b.size() * 9 / 10)}, {bk, a}},
         {{n, b.substr(0, b.size() * 9 / 10)}, {bk, a}},
         L"past the end"},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        log.Stop();
        DeleteFileW(log.File().c_str());
        log.Start();
        Lay(c.before);
        CheckProgramFile(f);
        EXPECT_EQ(FolderFiles(dir.Path()), c.after);
        const std::wstring logText = log.Text();
        if (c.logged)
        {
            EXPECT_NE(logText.find(c.logged), std::wstring::npos) << Rtl::ToUtf8(logText);
            EXPECT_NE(logText.find(L"CheckFile"), std::wstring::npos);
        }
        else
            EXPECT_TRUE(logText.empty()) << Rtl::ToUtf8(logText);
        EXPECT_EQ(logText.find(L"fail"), std::wstring::npos) << Rtl::ToUtf8(logText);
    }
    // A folder in the update copy's place is refused as well.
    Lay({{bk, a}});
    ASSERT_TRUE(CreateDirectoryW(dir.File(n).c_str(), nullptr));
    CheckProgramFile(f);
    EXPECT_EQ(FolderFiles(dir.Path()), (Files{{bk, a}}));
    EXPECT_TRUE(log.Contains(L"a folder"));
    RemoveDirectoryW(dir.File(n).c_str());
}

// The installer leaves "_new" beside the installed file; a different copy replaces the file and stays
// until a later run finds it equal and deletes it, the backup ends as a copy of the installed file,
// and the rerun finds nothing left to do.
TEST_F(UpdateFileTest, ReplacesFromTheNewCopyAndKeepsABackup)
{
    using Files = std::map<std::wstring, std::string>;
    const std::wstring f = Ostrevan, n = Ostrevan + L"_new", bk = Ostrevan + L"_backup";
    struct Case
    {
        const char *what;
        Files before;
        Files after;
        const wchar_t *logged; // nullptr: no error
    } cases[] = {
        {"no new copy: the backup is refreshed", {{f, a}, {bk, "old"}}, {{f, a}, {bk, a}}, L"File was not found"},
        {"no new copy and no file: the backup stays", {{bk, a}}, {{bk, a}}, L"File was not found"},
        {"a copy equal to the file is deleted", {{f, a}, {n, a}}, {{f, a}, {bk, a}}, nullptr},
        {"a different copy replaces the file and stays",
         {{f, a}, {n, b}, {bk, "old"}},
         {{f, b}, {n, b}, {bk, b}},
         nullptr},
        {"a missing file is put in place", {{n, b}}, {{f, b}, {n, b}, {bk, b}}, nullptr},
        {"an old file renamed aside by an earlier run goes",
         {{f, a}, {f + L"_old", "x"}},
         {{f, a}, {bk, a}},
         L"File was not found"},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        Lay(c.before);
        EXPECT_EQ(UpdateFile(f), TUpdateResult::Done);
        EXPECT_EQ(FolderFiles(dir.Path()), c.after);
        if (c.logged)
        {
            EXPECT_TRUE(log.Contains(c.logged));
        }
    }
    // A rerun after the replacement deletes the copy, which now equals the file.
    Lay({{f, a}, {n, b}});
    EXPECT_EQ(UpdateFile(f), TUpdateResult::Done);
    EXPECT_EQ(UpdateFile(f), TUpdateResult::Done);
    EXPECT_EQ(FolderFiles(dir.Path()), (Files{{f, b}, {bk, b}}));
    // The hook libraries of the folder menu, with their own exports; "Folder.dll" is of the program's
    // own machine.
    for (const std::wstring &library : {FolderLibrary, std::wstring(L"Folder.dll")})
    {
        Lay({{library, a}, {library + L"_new", b}});
        EXPECT_EQ(UpdateFile(library), TUpdateResult::Done);
        EXPECT_EQ(TestSupport::ReadBytes(dir.File(library)), b);
    }
    EXPECT_FALSE(log.Contains(L"fail"));
    EXPECT_FALSE(log.Contains(L"Not trusted"));
}

// A new copy that another process holds open for writing (sharing everything) cannot be checked: it is
// still compared with the installed file, so an equal one is deleted as before, and a different one is
// refused with the installed file left alone.
TEST_F(UpdateFileTest, ANewCopyOpenForWritingElsewhereIsComparedButNeverTaken)
{
    using Files = std::map<std::wstring, std::string>;
    const std::wstring f = Ostrevan, n = Ostrevan + L"_new", bk = Ostrevan + L"_backup";
    struct Case
    {
        const char *what;
        Files before;
        TUpdateResult result;
        Files after;
    } cases[] = {
        {"equal to the installed file: deleted", {{f, a}, {n, a}}, TUpdateResult::Done, {{f, a}, {bk, a}}},
        {"different: refused", {{f, a}, {n, b}, {bk, "old"}}, TUpdateResult::Refused, {{f, a}, {n, b}, {bk, "old"}}},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        Lay(c.before);
        {
            Rtl::UniqueHandle writer(CreateFileW(dir.File(n).c_str(), GENERIC_READ | GENERIC_WRITE,
                                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
            ASSERT_TRUE(writer);
            EXPECT_EQ(UpdateFile(f), c.result) << Rtl::ToUtf8(log.Text());
        }
        EXPECT_EQ(FolderFiles(dir.Path()), c.after);
    }
    EXPECT_TRUE(log.Contains(L"Not trusted"));
}

// The backup keeps the last library that worked until the new one is in place: not when the new one
// cannot be written, nor from an installed file that is no longer whole.
TEST_F(UpdateFileTest, TheBackupKeepsTheLibraryThatWorked)
{
    using Files = std::map<std::wstring, std::string>;
    const std::wstring f = Ostrevan, n = Ostrevan + L"_new", bk = Ostrevan + L"_backup";
    Lay({{f, a}, {n, b}, {bk, a}});
    ASSERT_TRUE(CreateDirectoryW(dir.File(f + L".tmp").c_str(), nullptr));
    EXPECT_EQ(UpdateFile(f), TUpdateResult::Failed);
    RemoveDirectoryW(dir.File(f + L".tmp").c_str());
    EXPECT_EQ(FolderFiles(dir.Path()), (Files{{f, a}, {n, b}, {bk, a}}));
    EXPECT_TRUE(log.Contains(L"CopyFile fail"));

    const std::string cut = a.substr(0, a.size() / 2);
    Lay({{f, cut}, {bk, a}});
    EXPECT_EQ(UpdateFile(f), TUpdateResult::Failed);
    EXPECT_EQ(FolderFiles(dir.Path()), (Files{{f, cut}, {bk, a}}));
    EXPECT_TRUE(log.Contains(L"Backup kept")) << Rtl::ToUtf8(log.Text());
}

// A copy that is not the library its name stands for, or not all of it, is refused with its reason,
// and the file, its backup and the copy stay as they were.
TEST_F(UpdateFileTest, RefusesACopyThatIsNotTheLibrary)
{
    const WORD otherMachine = Fixture64 ? IMAGE_FILE_MACHINE_I386 : IMAGE_FILE_MACHINE_AMD64;
    struct Case
    {
        const char *what;
        std::wstring name;
        std::string installed;
        std::string copy; // with folderCopy: a folder instead
        bool folderCopy;
        const wchar_t *reason;
    } cases[] = {
        {"another machine in the header", Ostrevan, a, WithMachine(b, otherMachine), false, L"machine"},
        {"the other machine's name", OtherOstrevan, a, b, false, L"machine"},
        {"export renamed", Ostrevan, a, Patched(b, "DllGetClassObject", "DllGetClassObjecX"), false,
         L"no export DllGetClassObject"},
        {"the folder menu's exports missing", FolderLibrary, a, Patched(b, "RemoveHook", "RemoveHooX"), false,
         L"no export RemoveHook"},
        {"0 bytes", Ostrevan, a, "", false, L"empty"},
        {"text", Ostrevan, a, "this is no library\r\n", false, L"not a program library"},
        {"a folder", Ostrevan, a, "", true, L"a folder"},
        {"cut to 50 %", Ostrevan, a, b.substr(0, b.size() / 2), false, L"past the end"},
        {"the folder menu's library cut to 90 %", FolderLibrary, a, b.substr(0, b.size() * 9 / 10), false,
         L"past the end"},
        {"the last byte missing", Ostrevan, a, b.substr(0, b.size() - 1), false, L"past the end"},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        Lay({{c.name, c.installed}, {c.name + L"_backup", "backup"}});
        const std::wstring copy = dir.File(c.name + L"_new");
        if (c.folderCopy)
        {
            ASSERT_TRUE(CreateDirectoryW(copy.c_str(), nullptr));
        }
        else
            WriteBytes(copy, c.copy);
        const auto before = FolderFiles(dir.Path());
        EXPECT_EQ(UpdateFile(c.name), TUpdateResult::Refused);
        EXPECT_EQ(FolderFiles(dir.Path()), before);
        const std::wstring text = log.Text();
        EXPECT_NE(text.find(L"Not trusted"), std::wstring::npos);
        EXPECT_NE(text.find(c.reason), std::wstring::npos) << Rtl::ToUtf8(text);
        if (c.folderCopy)
            RemoveDirectoryW(copy.c_str());
        log.Stop();
        log.Start();
    }
}

namespace
{

std::vector<std::pair<std::wstring, std::wstring>> scheduledMoves;

bool RecordRestartMove(const std::wstring &from, const std::wstring &to)
{
    scheduledMoves.emplace_back(from, to);
    return true;
}

} // namespace

// While the program file is signed, a new copy must be validly signed by its signer, whatever the
// installed file is: signed, unsigned, missing, or held by another process without any sharing (the
// copy then takes its place at the restart). An unsigned program file asks no signature.
TEST_F(UpdateFileTest, TheProgramFilesSignerDecidesWhateverTheInstalledFileIs)
{
    using Files = std::map<std::wstring, std::string>;
    const std::string signedA = Fixture(L"A-own.dll"), ownB = Fixture(L"B-own.dll");
    ASSERT_FALSE(signedA.empty());
    ASSERT_FALSE(ownB.empty());
    ProgramFilesTesting::SetRestartMove(RecordRestartMove);
    const std::wstring f = Ostrevan, n = Ostrevan + L"_new", bk = Ostrevan + L"_backup";
    enum TInstalled
    {
        Signed,
        Unsigned,
        Missing,
        Held,
    };
    struct Copy
    {
        const char *what;
        std::string bytes;
        const wchar_t *refusal; // nullptr: taken
    } copies[] = {
        {"same signer", ownB, nullptr},
        {"another signer", Fixture(L"B-foreign.dll"), L"signed by"},
        {"unsigned", b, L"signature 0x800B0100"},
        {"same signer, changed after signing", Fixture(L"B-tampered.dll"), L"signature 0x"},
    };
    const char *const installedNames[] = {"signed", "unsigned", "missing", "held"};
    for (const std::wstring &reference : {FixtureFolder() + L"A-own.dll", FixtureFolder() + L"UpdateFixtureA.dll"})
    {
        const bool signedProgram = reference.find(L"A-own") != std::wstring::npos;
        ProgramFilesTesting::SetSignerReference(reference);
        for (const TInstalled installed : {Signed, Unsigned, Missing, Held})
            for (const Copy &copy : copies)
            {
                SCOPED_TRACE(std::string(signedProgram ? "signed" : "unsigned") + " program, installed " +
                             installedNames[installed] + ", new copy " + copy.what);
                log.Stop();
                DeleteFileW(log.File().c_str());
                log.Start();
                Files before{{n, copy.bytes}, {bk, "backup"}};
                if (installed != Missing)
                    before[f] = installed == Unsigned ? a : signedA;
                Lay(before);
                scheduledMoves.clear();
                Rtl::UniqueHandle held;
                if (installed == Held)
                {
                    held.Reset(CreateFileW(dir.File(f).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                           FILE_ATTRIBUTE_NORMAL, nullptr));
                    ASSERT_TRUE(held);
                }
                const TUpdateResult result = UpdateFile(f);
                held.Reset();
                const std::wstring logText = log.Text();
                if (copy.refusal && signedProgram)
                {
                    EXPECT_EQ(result, TUpdateResult::Refused);
                    EXPECT_EQ(FolderFiles(dir.Path()), before);
                    EXPECT_NE(logText.find(copy.refusal), std::wstring::npos) << Rtl::ToUtf8(logText);
                    EXPECT_TRUE(scheduledMoves.empty());
                    continue;
                }
                EXPECT_EQ(result, TUpdateResult::Done) << Rtl::ToUtf8(logText);
                Files after{{n, copy.bytes}, {bk, copy.bytes}};
                if (installed == Held)
                {
                    after[f] = signedA;
                    after[f + L".tmp"] = copy.bytes;
                    after[L"restart_required"] = "";
                    ASSERT_EQ(scheduledMoves.size(), 2u);
                    EXPECT_EQ(scheduledMoves[0], std::make_pair(dir.File(f + L".tmp"), dir.File(f)));
                    EXPECT_EQ(scheduledMoves[1], std::make_pair(dir.File(L"restart_required"), std::wstring()));
                }
                else
                {
                    after[f] = copy.bytes;
                    EXPECT_TRUE(scheduledMoves.empty());
                }
                EXPECT_EQ(FolderFiles(dir.Path()), after);
            }
    }
    // A program file whose signature names no signer we can read takes no copy at all.
    ProgramFilesTesting::SetSignerReference(dir.File(L"missing.exe"));
    Lay({{f, a}, {n, ownB}});
    EXPECT_EQ(UpdateFile(f), TUpdateResult::Refused);
    EXPECT_TRUE(log.Contains(L"the program file cannot be read"));
}

// The program file's signer is read again whenever the file under its name changed since the last
// run: one program file replaced by another (another signer, or none) decides the next copy.
TEST_F(UpdateFileTest, AProgramFileReplacedSinceTheLastRunDecidesAnew)
{
    const std::string ownB = Fixture(L"B-own.dll"), foreign = Fixture(L"B-foreign.dll");
    const std::string signedA = Fixture(L"A-own.dll");
    ASSERT_FALSE(foreign.empty());
    TempDir programDir;
    const std::wstring program = programDir.File(L"program.exe");
    ProgramFilesTesting::SetSignerReference(program);
    const std::wstring f = Ostrevan, n = Ostrevan + L"_new";
    struct Step
    {
        const char *what;
        std::string program, copy;
        TUpdateResult result;
    } steps[] = {
        {"own signer, own copy", signedA, ownB, TUpdateResult::Done},
        {"another signer now", foreign, ownB, TUpdateResult::Refused},
        {"own signer again", signedA, ownB, TUpdateResult::Done},
        {"unsigned now, unsigned copy", a, b, TUpdateResult::Done},
        {"own signer again, unsigned copy", signedA, b, TUpdateResult::Refused},
    };
    for (const Step &step : steps)
    {
        SCOPED_TRACE(step.what);
        WriteBytes(program, step.program);
        Lay({{f, a}, {n, step.copy}});
        EXPECT_EQ(UpdateFile(f), step.result) << Rtl::ToUtf8(log.Text());
    }
}

// While another process holds the installed file, the checked temporary copy (never "_new" itself)
// takes its place at the next restart, and the marker is made and scheduled for deletion.
TEST_F(UpdateFileTest, AFileInUseIsReplacedAtTheRestart)
{
    std::vector<std::wstring> before;
    std::vector<BYTE> raw;
    const bool existed = PendingRenames(before, raw);
    Lay({{Ostrevan, a}, {Ostrevan + L"_new", b}, {Ostrevan + L"_backup", "old"}});
    const std::wstring f = dir.File(Ostrevan);
    {
        Rtl::UniqueHandle held(CreateFileW(f.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                           FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(held);
        EXPECT_EQ(UpdateFile(Ostrevan), TUpdateResult::Done) << Rtl::ToUtf8(log.Text());
    }
    std::vector<std::wstring> after;
    std::vector<BYTE> ignored;
    ASSERT_TRUE(PendingRenames(after, ignored));
    RestorePendingRenames(raw, existed);

    EXPECT_EQ(TestSupport::ReadBytes(f), a) << "unchanged until the restart";
    EXPECT_EQ(TestSupport::ReadBytes(f + L"_backup"), b) << "the backup holds the new version";
    EXPECT_EQ(TestSupport::ReadBytes(f + L".tmp"), b);
    EXPECT_EQ(TestSupport::ReadBytes(f + L"_new"), b);
    EXPECT_TRUE(TestSupport::FileExists(dir.File(L"restart_required")));
    ASSERT_GE(after.size(), before.size());
    const std::vector<std::wstring> added(after.begin() + static_cast<std::ptrdiff_t>(before.size()), after.end());
    const std::vector<std::wstring> expected = {L"\\??\\" + Full(f + L".tmp"), L"!\\??\\" + Full(f),
                                                L"\\??\\" + Full(dir.File(L"restart_required")), L""};
    ASSERT_EQ(added.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_TRUE(Rtl::SameText(added[i], expected[i])) << Rtl::ToUtf8(added[i]) << " / " << Rtl::ToUtf8(expected[i]);
}

namespace
{

bool RefuseRestartMove(const std::wstring &, const std::wstring &)
{
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
}

} // namespace

// Without the right to schedule the restart's move, a library in use that may still be renamed (as a
// loaded one may) is renamed aside to "_old" and the checked copy takes its place at once; the next run
// deletes "_old". One that cannot be renamed either stays, and the run fails.
TEST_F(UpdateFileTest, WithoutTheRestartMoveTheFileInUseIsRenamedAside)
{
    ProgramFilesTesting::SetRestartMove(RefuseRestartMove);
    struct Restore
    {
        ~Restore()
        {
            ProgramFilesTesting::SetRestartMove(nullptr);
        }
    } restore;
    const std::wstring f = dir.File(Ostrevan);
    for (const DWORD sharing : {DWORD(FILE_SHARE_READ | FILE_SHARE_DELETE), DWORD(FILE_SHARE_READ)})
    {
        const bool renamable = (sharing & FILE_SHARE_DELETE) != 0;
        SCOPED_TRACE(renamable ? "renamable" : "not renamable");
        Lay({{Ostrevan, a}, {Ostrevan + L"_new", b}, {Ostrevan + L"_backup", "old"}});
        Rtl::UniqueHandle held(
            CreateFileW(f.c_str(), GENERIC_READ, sharing, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(held);
        const TUpdateResult result = UpdateFile(Ostrevan);
        held.Reset();
        if (renamable)
        {
            EXPECT_EQ(result, TUpdateResult::Done) << Rtl::ToUtf8(log.Text());
            EXPECT_EQ(
                FolderFiles(dir.Path()),
                (std::map<std::wstring, std::string>{
                    {Ostrevan, b}, {Ostrevan + L"_old", a}, {Ostrevan + L"_new", b}, {Ostrevan + L"_backup", b}}));
            // The next run: the copy now equals the file and goes, and so does the old file.
            EXPECT_EQ(UpdateFile(Ostrevan), TUpdateResult::Done);
            EXPECT_EQ(FolderFiles(dir.Path()),
                      (std::map<std::wstring, std::string>{{Ostrevan, b}, {Ostrevan + L"_backup", b}}));
        }
        else
        {
            EXPECT_EQ(result, TUpdateResult::Failed);
            EXPECT_TRUE(log.Contains(L"MoveFile old fail")) << Rtl::ToUtf8(log.Text());
            EXPECT_EQ(TestSupport::ReadBytes(f), a) << "the file in use stays as it was";
            EXPECT_FALSE(TestSupport::FileExists(f + L".tmp"));
            EXPECT_FALSE(TestSupport::FileExists(f + L"_old"));
        }
        EXPECT_FALSE(TestSupport::FileExists(dir.File(L"restart_required"))) << "no restart is waited for";
    }
}

TEST(FilesEqualByMd5Test, ComparesDigestsAndFailsClosed)
{
    TempDir dir;
    WriteBytes(dir.File(L"a"), "abc");
    WriteBytes(dir.File(L"b"), "abc");
    WriteBytes(dir.File(L"c"), "abd");
    WriteBytes(dir.File(L"big"), std::string(10000, 'x'));
    EXPECT_EQ(FileMd5(dir.File(L"a")), L"900150983cd24fb0d6963f7d28e17f72"); // RFC 1321's "abc"
    EXPECT_EQ(FileMd5(dir.File(L"big")).size(), 32u);
    EXPECT_TRUE(FilesEqualByMd5(dir.File(L"a"), dir.File(L"b")));
    EXPECT_FALSE(FilesEqualByMd5(dir.File(L"a"), dir.File(L"c")));
    EXPECT_FALSE(FilesEqualByMd5(dir.File(L"a"), dir.File(L"missing")));
    EXPECT_FALSE(FilesEqualByMd5(dir.File(L"missing"), dir.File(L"missing")));
}

namespace
{

// A suite key and a maker's key of the test's own, and a data folder that the suite key names.
class EraseProgramDataTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        log.Start();
        maker = L"Software\\QuorvelleTests\\Erase" + std::to_wstring(GetCurrentProcessId());
        suite = maker + L"\\Ombrelay";
        XSettings::SetRegSuitePath(suite);
    }
    void TearDown() override
    {
        XSettings::SetRegSuitePath({});
        RegDeleteTreeW(HKEY_CURRENT_USER, maker.c_str());
        log.Stop();
    }
    void Keys(const std::vector<std::wstring> &subKeys, bool otherMakerKey = false)
    {
        RegDeleteTreeW(HKEY_CURRENT_USER, maker.c_str());
        for (const std::wstring &sub : subKeys)
        {
            Rtl::UniqueRegKey key;
            ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, (suite + L"\\" + sub).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                      nullptr, key.Put(), nullptr),
                      ERROR_SUCCESS);
            RegSetValueExW(key.Get(), L"v", 0, REG_SZ, reinterpret_cast<const BYTE *>(L"x"), 4);
        }
        Rtl::UniqueRegKey key;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, suite.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.Put(),
                                  nullptr),
                  ERROR_SUCCESS);
        const std::wstring saveDir = data.Path();
        RegSetValueExW(key.Get(), L"SaveDir", 0, REG_SZ, reinterpret_cast<const BYTE *>(saveDir.c_str()),
                       static_cast<DWORD>((saveDir.size() + 1) * sizeof(wchar_t)));
        if (otherMakerKey)
        {
            Rtl::UniqueRegKey other;
            RegCreateKeyExW(HKEY_CURRENT_USER, (maker + L"\\Other").c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            other.Put(), nullptr);
        }
    }
    static bool KeyExists(const std::wstring &key)
    {
        Rtl::UniqueRegKey k;
        return RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, k.Put()) == ERROR_SUCCESS;
    }

    TestSupport::LogCapture log;
    TempDir data;
    std::wstring maker, suite;
};

} // namespace

// The program's key always goes; the suite's and the maker's keys only when nothing but "Dump" and
// "Common" is left in them.
TEST_F(EraseProgramDataTest, RegistryKeysGoOnlyWhenNoOtherProgramIsLeft)
{
    struct Case
    {
        const char *what;
        std::vector<std::wstring> subKeys;
        bool otherMakerKey;
        bool suiteStays;
        bool makerStays;
    } cases[] = {
        {"only Dump and Common besides the program", {L"Zivuvuru", L"Dump", L"Common"}, false, false, false},
        {"another program still installed", {L"Zivuvuru", L"Folder"}, false, true, true},
        {"three left, two of them Dump and Common", {L"Zivuvuru", L"Dump", L"Common", L"Folder"}, false, true, true},
        {"the maker's other product keeps the maker's key", {L"Zivuvuru"}, true, false, true},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        Keys(c.subKeys, c.otherMakerKey);
        EXPECT_TRUE(EraseProgramData(L"Zivuvuru"));
        EXPECT_FALSE(KeyExists(suite + L"\\Zivuvuru"));
        EXPECT_EQ(KeyExists(suite), c.suiteStays);
        EXPECT_EQ(KeyExists(maker), c.makerStays);
    }
}

// The program's configuration folder goes; the data folder (named by the suite key, which goes first)
// only when nothing but the log and the bug report is left in it.
TEST_F(EraseProgramDataTest, TheDataFolderGoesOnlyWhenNothingOfAnotherProgramIsLeft)
{
    struct Case
    {
        const char *what;
        bool folderConfiguration;
        bool dataStays;
    } cases[] = {
        {"only the log and the bug report besides", false, false},
        {"the folder menu's configuration too", true, true},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        CreateDirectoryW(data.Path().c_str(), nullptr);
        ASSERT_TRUE(XFile::ForceDirectories(data.File(L"Zivuvuru configuration\\sub")));
        ASSERT_TRUE(XFile::ForceDirectories(data.File(L"Log")));
        WriteBytes(data.File(L"Log\\zivuvuru.log"), "log");
        WriteBytes(data.File(L"bug-report.zip"), "zip");
        WriteBytes(data.File(L"Zivuvuru configuration\\sub\\x.ini"), "x");
        if (c.folderConfiguration)
        {
            ASSERT_TRUE(XFile::ForceDirectories(data.File(L"Folder configuration")));
        }
        Keys({L"Zivuvuru", L"Dump"});
        EXPECT_TRUE(EraseProgramData(L"Zivuvuru"));
        EXPECT_FALSE(KeyExists(suite));
        EXPECT_FALSE(XFile::DirectoryExists(data.File(L"Zivuvuru configuration")));
        EXPECT_EQ(XFile::DirectoryExists(data.Path()), c.dataStays);
        if (c.dataStays)
        {
            EXPECT_TRUE(XFile::DirectoryExists(data.File(L"Folder configuration")));
            EXPECT_TRUE(TestSupport::FileExists(data.File(L"Log\\zivuvuru.log")));
        }
        XFile::DeleteFolder(data.File(L"Folder configuration"));
    }
}

// The AutoPlay handler in process: its registration under an overridden HKEY_CURRENT_USER, its
// factory, and Drop of real shell data objects and of crafted blocks.
#include <gtest/gtest.h>

#include <windows.h>

#include <shellapi.h>
#include <shobjidl.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Autoplay/Main.h"
#include "Common/Settings.h"
#include "Platform/Com/Registration.h"
#include "Platform/Com/ServerLifetime.h"
#include "Platform/Runtime/ProgramPath.h"
#include "tests/Support/RegistryTestKey.h"
#include "tests/Support/TempDir.h"
#include "tests/Autoplay/AutoplayDataObject.h"

namespace
{

using namespace AutoplayTesting;
using Values = std::map<std::wstring, std::wstring>; // "key|name" -> data

// This prefix ends in a backslash, so a subkey can be appended directly. ClassKey and ProgIdKey
// below have none, and their users add a backslash or the "|" of a value themselves. All are
// relative to HKEY_CURRENT_USER, as the paths collected from the scratch key are.
const std::wstring Handlers = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\AutoplayHandlers\\";
const std::wstring ClassKey = L"Software\\Classes\\CLSID\\{A20662AD-1909-4774-8FC2-5F8BDC3A21AB}";
const std::wstring ProgIdKey = L"Software\\Classes\\QuorvelleZivuvuru.AutoplayEventHandler";
// One text in three roles: a value name under the event keys, a key name under Handlers, and the
// data of a user's choice. A change here moves all three expectations together.
const std::wstring Us = L"QuorvelleZivuvuruAutoplay";

// The registration as the handler must write it: every value, relative to HKEY_CURRENT_USER.
Values ExpectedRegistration()
{
    const std::wstring program = Rtl::ProgramFilePath();
    // The part before "|" is the key and the part after it the value's name, so an entry ending in
    // "|" is a key's default value.
    Values v = {
        {ClassKey + L"|", L"Quorvelle Zivuvuru Autoplay COM Server"},
        {ClassKey + L"\\LocalServer32|", program},
        {ClassKey + L"\\ProgID|", L"QuorvelleZivuvuru.AutoplayEventHandler"},
        {ProgIdKey + L"|", L"Quorvelle Zivuvuru Autoplay COM Server"},
        {ProgIdKey + L"\\CLSID|", L"{A20662AD-1909-4774-8FC2-5F8BDC3A21AB}"},
        {ProgIdKey + L"\\shell\\open\\DropTarget|CLSID", L"{A20662AD-1909-4774-8FC2-5F8BDC3A21AB}"},
    };
    // Event keys are shared between handlers: each handler adds a value named after itself with
    // empty data, which is why our name stands after the "|" here and not in the key.
    for (const wchar_t *e :
         {L"CameraMemoryOnArrival", L"HandleBDBurningOnArrival", L"HandleCDBurningOnArrival",
          L"HandleDVDBurningOnArrival", L"MixedContentOnArrival", L"PlayVideoFilesOnArrival", L"ShowPicturesOnArrival",
          L"UnknownContentOnArrival", L"WPD\\Function\\{23F05BBC-15DE-4C2A-A55B-A9AF5CE412EF}",
          L"WPD\\Source\\{9261B03C-3D78-4519-85E3-02C5E1F50BB9}",
          L"WPD\\Source\\{EF2107D5-A52A-4243-A26B-62D4176D7603}"})
        v[Handlers + L"EventHandlers\\" + e + L"|" + Us] = L"";
    for (const wchar_t *e :
         {L"CameraAlternate\\ShowPicturesOnArrival", L"CameraMemoryOnArrival", L"HandleBDBurningOnArrival",
          L"HandleCDBurningOnArrival", L"HandleDVDBurningOnArrival", L"StorageOnArrival", L"UnknownContentOnArrival"})
        v[Handlers + L"EventHandlersDefaultSelection\\" + e + L"|" + Us] = L"";
    const std::wstring handler = Handlers + L"Handlers\\" + Us + L"|";
    v[handler + L"Action"] = L"Open folder to view files";
    v[handler + L"DefaultIcon"] = program;
    v[handler + L"Provider"] = L"Quorvelle Zivuvuru";
    v[handler + L"ProgID"] = L"QuorvelleZivuvuru.AutoplayEventHandler";
    v[handler + L"InvokeProgId"] = L"QuorvelleZivuvuru.AutoplayEventHandler";
    v[handler + L"InvokeVerb"] = L"open";
    // Here the choice is the key's default value, so an event holds one handler at a time and
    // registering ours displaces an earlier one. That is what the restoring test below is about.
    for (const wchar_t *e :
         {L"AutorunINFLegacyArrival", L"CameraAlternate\\ShowPicturesOnArrival", L"HandleBDBurningOnArrival",
          L"HandleCDBurningOnArrival", L"HandleDVDBurningOnArrival", L"StorageOnArrival"})
        v[Handlers + L"UserChosenExecuteHandlers\\" + e + L"|"] = Us;
    return v;
}

// HKEY_CURRENT_USER of this process is a scratch key while the test runs.
class AutoplayRegistryTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The scratch key is opened before the override, while HKEY_CURRENT_USER still means the
        // user's real hive. The override lasts for the whole process, so code called by the tests
        // needs no knowledge of it.
        ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, scratch.Path().c_str(), 0, KEY_ALL_ACCESS, &root), ERROR_SUCCESS);
        ASSERT_EQ(RegOverridePredefKey(HKEY_CURRENT_USER, root), ERROR_SUCCESS);
    }
    void TearDown() override
    {
        // Passing null gives the process its real HKEY_CURRENT_USER back. It runs before the
        // handle is closed, and also after a failed SetUp, when root may still be null.
        RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
        if (root)
            RegCloseKey(root);
    }
    Values All() const
    {
        // Collects values only: a key that holds none leaves no trace in the map. Tests that care
        // about empty keys ask SubKeyExists as well.
        Values v;
        TestSupport::CollectRegistryValues(root, L"", v);
        return v;
    }
    void SetChosen(const std::wstring &event, const std::wstring &handler)
    {
        // The size is in bytes and includes the terminator: "OtherHandler" has 12 characters, so
        // (12 + 1) * 2 = 26 bytes.
        scratch.Set(Handlers + L"UserChosenExecuteHandlers\\" + event, L"", REG_SZ, handler.c_str(),
                    static_cast<DWORD>((handler.size() + 1) * 2));
    }

    TestSupport::RegistryTestKey scratch;
    HKEY root = nullptr;
};

TEST_F(AutoplayRegistryTest, RegisterWritesExactlyTheHandlersValues)
{
    RegisterAutoplayHandler();
    Values expected = ExpectedRegistration();
    // 6 class and ProgID values, 11 event handlers, 7 default selections, 6 values of the handler
    // itself and 6 user choices make 36. A map folds equal keys into one, so the count also shows
    // that no two rows of the expectation collide.
    ASSERT_EQ(expected.size(), 36u);
    EXPECT_EQ(All(), expected);

    RegisterAutoplayHandler(); // again, as each switching on does: nothing more
    EXPECT_EQ(All(), expected);
}

TEST_F(AutoplayRegistryTest, OtherHandlersTheUserChoseComeBackWhenOursAreTakenBack)
{
    const std::wstring chosen = Handlers + L"UserChosenExecuteHandlers\\";
    const std::wstring events = Handlers + L"EventHandlers\\";
    // Another handler's own rows, which are none of ours to touch.
    scratch.Set(events + L"StorageOnArrival", L"OtherHandler", REG_SZ, L"", 2);
    // Registration puts our value into this same key, so removing it must delete the value and not
    // the key, or this row would be lost.
    scratch.Set(events + L"CameraMemoryOnArrival", L"OtherHandler", REG_SZ, L"", 2);
    SetChosen(L"StorageOnArrival", L"OtherHandler");
    SetChosen(L"CameraAlternate\\ShowPicturesOnArrival", L"PhotoHandler");
    // Taken before the first registration: two event rows and two choices of other handlers. The
    // full comparison at the end of the second pass is made against it.
    const Values before = All();

    // Both ways of taking the choices back are tried on the same key. The second pass starts from
    // what the first left: the registration without its choices, and BurnerChosenLater for CD
    // burning.
    for (bool unregister : {false, true})
    {
        RegisterAutoplayHandler();
        Values registered = All();
        // Indexing the map adds an empty text for a missing value, so a choice that was not
        // written differs from Us and fails here too.
        EXPECT_EQ(registered[chosen + L"StorageOnArrival|"], Us);
        EXPECT_EQ(registered[chosen + L"CameraAlternate\\ShowPicturesOnArrival|"], Us);
        // The user picks yet another handler for one event while ours is registered: that choice stays.
        SetChosen(L"HandleCDBurningOnArrival", L"BurnerChosenLater");

        if (unregister)
            UnregisterAutoplayHandler();
        else
            RemoveUserChosenHandlers();
        Values after = All();
        EXPECT_EQ(after[chosen + L"StorageOnArrival|"], L"OtherHandler") << unregister;
        EXPECT_EQ(after[chosen + L"CameraAlternate\\ShowPicturesOnArrival|"], L"PhotoHandler") << unregister;
        EXPECT_EQ(after[chosen + L"HandleCDBurningOnArrival|"], L"BurnerChosenLater") << unregister;
        // Nobody had chosen a handler for these events before, so there is nothing to give back
        // and the key itself has to go, not just its data.
        for (const wchar_t *ours :
             {L"AutorunINFLegacyArrival", L"HandleBDBurningOnArrival", L"HandleDVDBurningOnArrival"})
            EXPECT_FALSE(scratch.SubKeyExists(chosen + ours)) << unregister;
        // The replaced choices may be kept here only while ours stand. An entry left behind could
        // bring an outdated choice back at a later removal.
        EXPECT_FALSE(scratch.SubKeyExists(XSettings::GetRegMainPath(ixZivuvuru) + L"\\AutoplayReplacedChoices"))
            << "nothing is left waiting to be given back";
        // Withdrawing the choices leaves the rest of the registration; removing it leaves others' rows.
        if (!unregister)
            EXPECT_EQ(after[events + L"StorageOnArrival|" + Us], L"");
        else
        {
            // The later choice for CD burning is the user's own, so it is the one row added to the
            // four from the start.
            Values expected = before;
            expected[chosen + L"HandleCDBurningOnArrival|"] = L"BurnerChosenLater";
            EXPECT_EQ(after, expected);
        }
    }
}

TEST_F(AutoplayRegistryTest, UnregisterLeavesTheEventKeysWithoutOurValue)
{
    RegisterAutoplayHandler();
    UnregisterAutoplayHandler();

    // This shows only that no values remain. The loops below tell the keys that may stay, being
    // shared by handlers, from those that belong to ours alone and must be gone.
    EXPECT_EQ(All(), Values{}) << "no value of ours is left";
    for (const wchar_t *key : {L"EventHandlers\\CameraMemoryOnArrival",
                               L"EventHandlers\\WPD\\Source\\{EF2107D5-A52A-4243-A26B-62D4176D7603}",
                               L"EventHandlersDefaultSelection\\CameraAlternate\\ShowPicturesOnArrival",
                               L"EventHandlersDefaultSelection\\UnknownContentOnArrival"})
        EXPECT_TRUE(scratch.SubKeyExists(Handlers + key)) << std::string(key, key + wcslen(key));
    for (const std::wstring &gone : {Handlers + L"Handlers\\" + Us, ClassKey, ProgIdKey})
        EXPECT_FALSE(scratch.SubKeyExists(gone)) << std::string(gone.begin(), gone.end());
}

// A shorter idle time under the program's key is the server's; anything else leaves it the minute.
TEST_F(AutoplayRegistryTest, TheServerTakesAShorterIdleTimeFromTheProgramsKey)
{
    const std::wstring key = XSettings::GetRegMainPath(ixZivuvuru);
    const DWORD shortTime = 2500, tooShort = 500;
    const std::wstring text = L"2500";
    // IdleTime is the expected result in milliseconds. A null Data means that nothing is written,
    // so the first case covers the default of 60000.
    const struct
    {
        const char *Name;
        DWORD Type;
        const void *Data;
        DWORD Size;
        uint64_t IdleTime;
    } cases[] = {
        {"no value", REG_NONE, nullptr, 0, 60000},
        {"two and a half seconds", REG_DWORD, &shortTime, sizeof(DWORD), 2500},
        {"below a second", REG_DWORD, &tooShort, sizeof(DWORD), 60000},
        {"a text", REG_SZ, text.c_str(), static_cast<DWORD>((text.size() + 1) * 2), 60000},
    };
    for (const auto &c : cases)
    {
        // Clears the previous case's value, so that "a text" is not judged by a number left over.
        // The result is ignored, since the key need not exist.
        RegDeleteTreeW(root, key.c_str());
        if (c.Data)
            scratch.Set(key, AutoplayIdleTimeoutValue, c.Type, c.Data, c.Size);
        // The value has to be in place before this call, and the lifetime is looked at before
        // DoneAutoplay. Each case thus gets a fresh start: 2500 is taken, while 500 falls back to
        // 60000.
        InitAutoplay(L"-Embedding");
        ASSERT_NE(AutoplayServerLifetime(), nullptr) << c.Name;
        EXPECT_EQ(AutoplayServerLifetime()->IdleTimeout(), c.IdleTime) << c.Name;
        DoneAutoplay();
    }
}

TEST(AutoplayServerTest, OnlyAStartByComCreatesTheFactory)
{
    // The argument must match exactly, case and leading dash included. COM itself adds
    // "-Embedding" when it starts a local server, so the near misses count as ordinary starts.
    const std::pair<const wchar_t *, bool> cases[] = {
        {L"-Embedding", true},  {L"-embedding", false}, {L"/Embedding", false},
        {L"-EMBEDDING", false}, {L"Embedding", false},  {L"", false},
    };
    for (const auto &[argument, creates] : cases)
    {
        InitAutoplay(argument);
        EXPECT_EQ(AutoplayClassFactory() != nullptr, creates) << std::string(argument, argument + wcslen(argument));
        EXPECT_EQ(AutoplayServerLifetime() != nullptr, creates);
        // Called even when nothing was created, so it must cope with a start that made no factory.
        DoneAutoplay();
        EXPECT_EQ(AutoplayClassFactory(), nullptr);
    }
}

TEST(AutoplayServerTest, TheFactorysObjectsAreDropTargetsAndEventHandlersCountedByTheServer)
{
    InitAutoplay(L"-Embedding");
    IClassFactory *factory = AutoplayClassFactory();
    ASSERT_NE(factory, nullptr);
    IDropTarget *target = nullptr;
    // The new object raises the server's count to 1. Both interface references below belong to
    // this one object.
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IDropTarget, reinterpret_cast<void **>(&target)), S_OK);
    EXPECT_EQ(AutoplayServerLifetime()->Objects(), 1);
    Rtl::ComPtr<IHWEventHandler> events;
    ASSERT_EQ(target->QueryInterface(IID_IHWEventHandler, events.PutVoid()), S_OK);

    // The offered effect is deliberately not the DROPEFFECT_COPY used elsewhere, so a handler that
    // wrote a fixed effect would be noticed.
    DWORD effect = DROPEFFECT_LINK;
    EXPECT_EQ(target->DragEnter(nullptr, 0, POINTL{}, &effect), S_OK);
    EXPECT_EQ(target->DragOver(0, POINTL{}, &effect), S_OK);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_LINK)) << "the offered effect stays";
    EXPECT_EQ(target->DragLeave(), S_OK);
    EXPECT_EQ(events->Initialize(L""), S_OK);
    EXPECT_EQ(events->HandleEvent(L"", L"", L"StorageOnArrival"), S_OK);
    EXPECT_EQ(events->HandleEventWithContent(L"", L"", L"StorageOnArrival", L"", nullptr), S_OK);

    // Both references must be given up before the count can fall to 0. The count is read before
    // DoneAutoplay, while the server's lifetime is still there to ask.
    events = nullptr;
    target->Release();
    EXPECT_EQ(AutoplayServerLifetime()->Objects(), 0);
    DoneAutoplay();
}

// Drop's launches, recorded instead of started.
class AutoplayDropTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The launch is recorded before the answer is given, so a start that "fails" still shows
        // up in Launches. LaunchStarts is read at each call, so a test can change it between
        // drops.
        SetAutoplayLauncher([this](const std::wstring &program, const std::wstring &parameters) {
            Launches.push_back({program, parameters});
            return LaunchStarts;
        });
        ASSERT_EQ(CreateAutoplayObject(nullptr, IID_IDropTarget, target.PutVoid()), S_OK);
        for (const wchar_t *name : {L"First", L"Second"})
            CreateDirectoryW(dir.File(name).c_str(), nullptr);
        TestSupport::WriteBytes(dir.File(L"Second\\photo.jpg"), "jpeg");
    }
    void TearDown() override
    {
        // The launcher holds a pointer to this fixture, so it must not outlive the test.
        SetAutoplayLauncher(nullptr);
    }
    // Drop's answer; a drop it did not take leaves no effect.
    HRESULT Drop(IDataObject *data)
    {
        // The effect goes in as a copy, so both outcomes can be told apart: it stays after a
        // success and must be cleared to none after a failure.
        DWORD effect = DROPEFFECT_COPY;
        const HRESULT hr = target->Drop(data, 0, POINTL{}, &effect);
        EXPECT_EQ(effect, SUCCEEDED(hr) ? static_cast<DWORD>(DROPEFFECT_COPY) : static_cast<DWORD>(DROPEFFECT_NONE));
        return hr;
    }
    std::wstring Folder() const
    {
        // The directory's path ends in a backslash, which ShellDataObject does not accept: "C:\T\"
        // becomes "C:\T".
        return dir.Path().substr(0, dir.Path().size() - 1);
    }
    // The one launch Drop made: the program's own file, with the folder, quoted, as the whole parameter
    // text.
    std::wstring OnlyLaunch() const
    {
        // The marker, such as "<0 launches>", can never equal a quoted path, so a wrong count
        // fails the caller's comparison and shows the number. Launches adds up over a test, so one
        // with several drops clears it in between.
        if (Launches.size() != 1)
            return L"<" + std::to_wstring(Launches.size()) + L" launches>";
        EXPECT_EQ(Launches[0].first, Rtl::ProgramFilePath());
        return Launches[0].second;
    }
    static std::wstring Quoted(const std::wstring &path)
    {
        return L"\"" + path + L"\"";
    }

    TestSupport::TempDir dir;
    Rtl::ComPtr<IDropTarget> target;
    std::vector<std::pair<std::wstring, std::wstring>> Launches;
    bool LaunchStarts = true; // what the recorded start answers
};

TEST_F(AutoplayDropTest, SeveralItemsOpenOnlyTheFirst)
{
    Rtl::ComPtr<IDataObject> data = ShellDataObject(Folder(), {L"First", L"Second"});
    ASSERT_TRUE(data);
    EXPECT_EQ(Drop(data.Get()), S_OK);
    EXPECT_EQ(OnlyLaunch(), Quoted(dir.File(L"First")));
}

// A medium names its folders: whatever a name holds, the started program reads one path and no
// switch of its own.
TEST_F(AutoplayDropTest, AFolderNameNeverAddsArgumentsOrSwitches)
{
    // The spaces would split an unquoted path and make its second part look like a switch. The
    // last name is a switch in itself, harmless only because the full path precedes it.
    for (const wchar_t *name : {L"Card -UnregServerPerUser", L"x -regserver y", L"-Embedding"})
    {
        const std::string label(name, name + wcslen(name));
        ASSERT_TRUE(CreateDirectoryW(dir.File(name).c_str(), nullptr)) << label;
        Launches.clear();
        EXPECT_EQ(Drop(ShellDataObject(Folder(), {name}).Get()), S_OK) << label;
        const std::wstring parameters = OnlyLaunch();
        EXPECT_EQ(parameters, Quoted(dir.File(name))) << label;

        int argc = 0;
        // The first word of a command line is read by the rules for a program name, so the program
        // is put in front and skipped afterwards. Only then is the parameter text split as the
        // started program would see it.
        LPWSTR *argv = CommandLineToArgvW((L"\"" + Rtl::ProgramFilePath() + L"\" " + parameters).c_str(), &argc);
        ASSERT_NE(argv, nullptr);
        std::vector<std::wstring> arguments(argv + 1, argv + argc);
        // The strings are copied and the block freed before the next assertion, which may leave
        // the test.
        LocalFree(argv);
        ASSERT_EQ(arguments.size(), 1u) << label;
        EXPECT_EQ(arguments[0], dir.File(name)) << label;
        EXPECT_EQ(Com::FindServerSwitch(arguments), Com::TServerSwitch::None) << label;
    }
}

TEST_F(AutoplayDropTest, AFileOpensItsFolderWithATrailingBackslash)
{
    Rtl::ComPtr<IDataObject> data = ShellDataObject(Folder() + L"\\Second", {L"photo.jpg"});
    ASSERT_TRUE(data);
    EXPECT_EQ(Drop(data.Get()), S_OK);
    // For a file the launch names its folder: "Second\photo.jpg" becomes "Second\", with the
    // backslash kept. A dropped folder, as in the tests above, is passed without one.
    EXPECT_EQ(OnlyLaunch(), Quoted(dir.File(L"Second\\")));
}

TEST_F(AutoplayDropTest, TheMediasOwnListWithoutItemsOpensItsFolder)
{
    // The shell hands a medium's root as the AutoPlay format alone, with no items.
    Bytes block = FolderOnlyBlock(Folder());
    // FolderOnlyBlock returns an empty block when the path cannot be parsed. Stopping here keeps
    // that from looking like a fault of Drop.
    ASSERT_FALSE(block.empty());
    EXPECT_EQ(Drop(TBlockDataObject::Make(AutoplayFormat(), block).Get()), S_OK);
    EXPECT_EQ(OnlyLaunch(), Quoted(Folder()));
}

TEST_F(AutoplayDropTest, ABlockThatLiesAboutItsBoundsOpensNothing)
{
    Rtl::ComPtr<IDataObject> real = ShellDataObject(Folder(), {L"First"});
    Bytes oneItem = IdListBlock(real.Get());
    // The block starts with the item count, the folder's offset and the item's offset, 12 bytes in
    // all. CraftedBlocks reads and writes the third at byte 8, so a shorter block, or the empty
    // one of a missing data object, must stop the test here.
    ASSERT_GE(oneItem.size(), 3 * sizeof(UINT));
    // The well-formed block opens its item: only the lies below make it open nothing.
    EXPECT_EQ(Drop(TBlockDataObject::Make(ShellIdListFormat(), oneItem).Get()), S_OK);
    EXPECT_EQ(OnlyLaunch(), Quoted(dir.File(L"First")));

    // Nothing opened is no success: the caller is told the drop was not taken.
    for (const TCrafted &c : CraftedBlocks(oneItem))
    {
        // Removes the launch of the well-formed block, or that of an earlier case, so that an
        // empty list means this case started nothing. Both formats are tried, as each could be
        // read by its own path.
        Launches.clear();
        for (CLIPFORMAT format : {ShellIdListFormat(), AutoplayFormat()})
            EXPECT_TRUE(FAILED(Drop(TBlockDataObject::Make(format, c.Block).Get()))) << c.Name;
        EXPECT_TRUE(Launches.empty()) << c.Name;
    }
    Launches.clear();
    EXPECT_TRUE(FAILED(Drop(nullptr)));
    // The block itself is good, but it is offered only as CF_HDROP, so a request for either list
    // format gets DV_E_FORMATETC.
    EXPECT_TRUE(FAILED(Drop(TBlockDataObject::Make(CF_HDROP, oneItem).Get())));
    EXPECT_TRUE(Launches.empty()) << "no list in either format";
}

// A program that could not be started opened nothing, and Drop says so.
TEST_F(AutoplayDropTest, AStartThatFailsIsNoSuccess)
{
    LaunchStarts = false;
    EXPECT_TRUE(FAILED(Drop(ShellDataObject(Folder(), {L"First"}).Get())));
    // The attempt was made with the right path, so the failure comes from the launcher's answer
    // and not from a list that could not be read.
    EXPECT_EQ(OnlyLaunch(), Quoted(dir.File(L"First")));
    LaunchStarts = true;
    // Without this the retry would be the second entry, and OnlyLaunch would return "<2
    // launches>".
    Launches.clear();
    EXPECT_EQ(Drop(ShellDataObject(Folder(), {L"First"}).Get()), S_OK);
    EXPECT_EQ(OnlyLaunch(), Quoted(dir.File(L"First")));
}

} // namespace

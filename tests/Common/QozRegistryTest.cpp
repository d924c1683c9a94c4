/*
 * Checks the registry class against real keys of the current user. The fixture opens a test key
 * through the class under test, while a separate helper stores and reads raw values, so what the
 * class writes is checked by other code. The tests cover the 32-bit and 64-bit views, typed reads
 * with a default and their writing back, typed writes, moving, erasing and deleting of keys, and
 * opening with reduced rights. Those on the 64-bit view and on access rights adapt to the system
 * they run on.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <sddl.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "Common/QozRegistry.h"
#include "Common/XSystem.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/Runtime/Wow64.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/RegistryTestKey.h"

using TestSupport::RawValue;
using TestSupport::RegistryTestKey;

namespace
{

// Registry names ignore letter case, so the search does too.
bool Contains(const std::vector<std::wstring> &names, const std::wstring &name)
{
    return std::any_of(names.begin(), names.end(),
                       [&](const std::wstring &n) { return _wcsicmp(n.c_str(), name.c_str()) == 0; });
}

// Asks for the native system, since a 32-bit process under WOW64 would otherwise be told about the
// emulated processor. Everything but 32-bit x86 counts as 64-bit.
bool NativeIs64Bit()
{
    SYSTEM_INFO info{};
    GetNativeSystemInfo(&info);
    return info.wProcessorArchitecture != PROCESSOR_ARCHITECTURE_INTEL;
}

std::vector<BYTE> Bytes(const void *p, size_t n)
{
    const BYTE *b = static_cast<const BYTE *>(p);
    return std::vector<BYTE>(b, b + n);
}

} // namespace

TEST(QozRegistryView, FlagOnlyUnderWow64AndNeverForCurrentUser)
{
    // The flag needs three things at once: the 64-bit view is asked for, the process runs under
    // WOW64, and the root is not the current user.
    struct Case
    {
        HKEY root;
        bool x64, wow64;
        DWORD want;
    } cases[] = {
        {HKEY_LOCAL_MACHINE, true, true, KEY_WOW64_64KEY},
        {HKEY_LOCAL_MACHINE, true, false, 0},
        {HKEY_LOCAL_MACHINE, false, true, 0},
        {HKEY_CLASSES_ROOT, true, true, KEY_WOW64_64KEY},
        {HKEY_CURRENT_USER, true, true, 0},
        {HKEY_CURRENT_USER, false, false, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TQozRegistry::ViewFlag(c.root, c.x64, c.wow64), c.want) << c.x64 << c.wow64;
}

TEST(QozRegistryView, Wow64TestTellsTheTruthForThisBuild)
{
#ifdef _WIN64
    EXPECT_FALSE(Rtl::IsWow64());
#else
    EXPECT_EQ(Rtl::IsWow64(), NativeIs64Bit());
#endif
}

TEST(QozRegistryView, LocalMachineOpenSeesTheNativeViewWhenAsked)
{
    TQozRegistry reg;
    ASSERT_TRUE(reg.OpenRegistryKey(false, L"SOFTWARE", false, true));
    std::vector<std::wstring> names;
    ASSERT_TRUE(reg.GetKeyNames(names));
    // The redirection node shows only in the native view of 64-bit Windows.
    EXPECT_EQ(Contains(names, L"Wow6432Node"), NativeIs64Bit());
#ifdef _WIN64
    // A 64-bit process is in the native view anyway: the flag is never added.
    EXPECT_FALSE(reg.X64());
    EXPECT_EQ(reg.Access() & KEY_WOW64_64KEY, 0u);
#else
    EXPECT_EQ(reg.X64(), Rtl::IsWow64());
    EXPECT_EQ((reg.Access() & KEY_WOW64_64KEY) != 0, Rtl::IsWow64());
    // Under WOW64 the same object is opened again without the 64-bit request; it must drop the
    // flag and list the redirected view, where the node is missing.
    if (Rtl::IsWow64())
    {
        ASSERT_TRUE(reg.OpenRegistryKey(false, L"SOFTWARE", false, false));
        ASSERT_TRUE(reg.GetKeyNames(names));
        EXPECT_FALSE(Contains(names, L"Wow6432Node"));
    }
#endif
    // The request for the 64-bit view is ignored for the current user, and the state of the
    // earlier open must not linger.
    ASSERT_TRUE(reg.OpenRegistryKey(true, L"Software", false, true));
    EXPECT_FALSE(reg.X64());
    EXPECT_EQ(reg.Access() & KEY_WOW64_64KEY, 0u);
}

class QozRegistryTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so tests may rely on an open key.
        // The last argument asks for the key to be created.
        ASSERT_TRUE(reg.OpenRegistryKey(true, key.Path(), true));
    }

    // Declared before reg, so that reg is destroyed first and has closed its key by the time the
    // helper's destructor runs.
    RegistryTestKey key;
    TQozRegistry reg;
};

TEST_F(QozRegistryTest, ReadStringDefTakesStringsAndReplacesOtherTypesOnly)
{
    // The length is given because the text holds a zero in the middle; without it the string would
    // end after "abc".
    const std::wstring withZero(L"abc\0def", 7);
    struct Case
    {
        const char *what;
        // Puts the value under test in place; it does nothing for the case of a missing value.
        std::function<void()> store;
        std::wstring want;
        DWORD typeAfter; // REG_NONE: no value afterwards
        // Compared with the raw data including the closing zero: the stored default "def" has four
        // characters.
        std::wstring textAfter;
    } cases[] = {
        {"missing: nothing written", [] {}, L"def", REG_NONE, L""},
        {"dword: replaced", [&] { key.SetDword(L"V", 5); }, L"def", REG_SZ, std::wstring(L"def\0", 4)},
        {"string cut at zero", [&] { key.SetString(L"V", withZero); }, L"abc", REG_SZ, withZero + L'\0'},
        {"expand string not expanded", [&] { key.SetString(L"V", L"%TEMP%", REG_EXPAND_SZ); }, L"%TEMP%", REG_EXPAND_SZ,
         std::wstring(L"%TEMP%\0", 7)},
        {"zero length: left alone", [&] { key.Set(L"", L"V", REG_SZ, nullptr, 0); }, L"def", REG_SZ, L""},
        {"stored empty string", [&] { key.SetString(L"V", L""); }, L"", REG_SZ, std::wstring(L"\0", 1)},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case starts without a value, so the type left by the previous case cannot leak in.
        reg.DeleteValue(L"V");
        c.store();
        // With the flag set, a value of another type is replaced by the default. A missing value
        // is not created, and a string of zero length yields the default but stays as it is.
        EXPECT_EQ(reg.ReadStringDef(L"V", L"def", true), c.want);
        auto after = key.Get(L"V");
        ASSERT_EQ(after.has_value(), c.typeAfter != REG_NONE);
        if (!after)
            continue;
        EXPECT_EQ(after->type, c.typeAfter);
        EXPECT_EQ(after->Text(), c.textAfter);
    }
    // Without the flag a value of another type stays as it is.
    key.SetDword(L"W", 9);
    // The default is returned all the same; the flag decides only whether it is stored as well.
    EXPECT_EQ(reg.ReadStringDef(L"W", L"def", false), L"def");
    EXPECT_EQ(key.Get(L"W")->type, DWORD(REG_DWORD));
}

TEST_F(QozRegistryTest, TypedReadsWriteTheDefaultBackInTheirOwnForm)
{
    // 3.25 has an exact binary form, so comparing with == and comparing the stored bytes both
    // hold.
    const double pi = 3.25;
    struct Case
    {
        const char *what;
        std::function<void()> store;
        // Returns whether the read gave the default. Reading with the flag set also stores it,
        // which the loop then checks through the helper.
        std::function<bool()> readIsDefault; // reads with createIfNotExists
        DWORD wantType;
        std::vector<BYTE> wantData;
    };
    const int seven = 7, one = 1;
    // A value must fit in type and in size. The four binary bytes in the bool case have the size
    // of a DWORD but the wrong type; the date-time has the right type but four bytes instead of
    // eight. Unlike strings, a missing integer is written too.
    Case cases[] = {
        {"integer missing", [] {}, [&] { return reg.ReadIntegerDef(L"V", 7, true) == 7; }, REG_DWORD, Bytes(&seven, 4)},
        {"integer from string", [&] { key.SetString(L"V", L"12"); },
         [&] { return reg.ReadIntegerDef(L"V", 7, true) == 7; }, REG_DWORD, Bytes(&seven, 4)},
        {"bool from binary", [&] { key.Set(L"", L"V", REG_BINARY, "\1\0\0\0", 4); },
         [&] { return reg.ReadBoolDef(L"V", true, true); }, REG_DWORD, Bytes(&one, 4)},
        {"float from dword", [&] { key.SetDword(L"V", 1); }, [&] { return reg.ReadFloatDef(L"V", pi, true) == pi; },
         REG_BINARY, Bytes(&pi, 8)},
        {"date-time of 4 bytes", [&] { key.Set(L"", L"V", REG_BINARY, "abcd", 4); },
         [&] { return reg.ReadDateTimeDef(L"V", pi, true) == pi; }, REG_BINARY, Bytes(&pi, 8)},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        reg.DeleteValue(L"V");
        c.store();
        // This call has to come before the value is fetched, because it is what writes the default
        // back.
        EXPECT_TRUE(c.readIsDefault());
        auto after = key.Get(L"V");
        ASSERT_TRUE(after.has_value());
        EXPECT_EQ(after->type, c.wantType);
        EXPECT_EQ(after->data, c.wantData);
    }
}

TEST_F(QozRegistryTest, TypedReadsTakeValuesOfTheirForm)
{
    const double when = 45000.5;
    key.SetDword(L"I", DWORD(-3));
    // Any number but 0 reads as true. The stored 2 must stay 2 and not be rewritten as 1.
    key.SetDword(L"B", 2);
    key.Set(L"", L"D", REG_BINARY, &when, 8);
    EXPECT_EQ(reg.ReadIntegerDef(L"I", 0, true), -3);
    EXPECT_TRUE(reg.ReadBoolDef(L"B", false, true));
    EXPECT_EQ(reg.ReadDateTimeDef(L"D", 0, true), when);
    // Date-times and floats share one form, eight bytes of a double, so the same value can be read
    // either way.
    EXPECT_EQ(reg.ReadFloatDef(L"D", 0, true), when);
    EXPECT_EQ(key.Get(L"B")->data, Bytes("\2\0\0\0", 4)) << "a good value is not rewritten";
}

TEST_F(QozRegistryTest, WritesStoreTheirTypes)
{
    // A leading backslash makes the path start at the root key instead of at the key now open.
    ASSERT_TRUE(reg.OpenKey(L"\\" + key.Path(), false));
    EXPECT_TRUE(reg.WriteString(L"S", L"text"));
    EXPECT_TRUE(reg.WriteExpandString(L"E", L"%x%"));
    reg.WriteInteger(L"I", 42);
    reg.WriteBool(L"B", true);
    reg.WriteCurrency(L"C", 1.5);
    reg.WriteDate(L"T", 45000.0);
    // Each item is followed by the character 1, the last one included, and a bool is written as a
    // word.
    EXPECT_TRUE(reg.WriteMixed(L"M", {std::wstring(L"a"), 12LL, true}));
    // Currency is stored as a 64-bit integer in ten-thousandths, so 1.5 becomes 15000.
    const long long currency = 15000;
    const double date = 45000.0;
    const int fortyTwo = 42, one = 1;
    EXPECT_EQ(key.Get(L"S")->Text(), std::wstring(L"text\0", 5));
    EXPECT_EQ(key.Get(L"E")->type, DWORD(REG_EXPAND_SZ));
    EXPECT_EQ(key.Get(L"I")->data, Bytes(&fortyTwo, 4));
    EXPECT_EQ(key.Get(L"B")->data, Bytes(&one, 4));
    EXPECT_EQ(key.Get(L"C")->data, Bytes(&currency, 8));
    EXPECT_EQ(key.Get(L"T")->data, Bytes(&date, 8));
    // The literal is split because a hexadecimal escape takes in every hex digit that follows;
    // \x01 directly before "12" would be read as one larger number. The 11 characters include the
    // closing zero.
    EXPECT_EQ(key.Get(L"M")->Text(), std::wstring(L"a\x01"
                                                  L"12\x01True\x01\0",
                                                  11));
}

TEST_F(QozRegistryTest, RefusedStringWriteIsReportedAndOtherWritesRaise)
{
    key.SetString(L"S", L"old");
    TQozRegistry readOnly;
    ASSERT_TRUE(readOnly.OpenKeyReadOnly(L"\\" + key.Path()));
    // The recorded access is what later opens will ask for, not what the present handle was
    // granted, so it shows the right to set values although writes fail.
    ASSERT_EQ(readOnly.Access() & KEY_SET_VALUE, DWORD(KEY_SET_VALUE)) << "later GetKey calls ask for full access";
    // String writes report failure through the return value and the system's last error, so
    // callers have to check them. An integer write raises an exception instead, as shown below.
    EXPECT_FALSE(readOnly.WriteString(L"S", L"new"));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_ACCESS_DENIED));
    EXPECT_EQ(key.Get(L"S")->Text(), std::wstring(L"old\0", 4));
    EXPECT_THROW(readOnly.WriteInteger(L"I", 1), ERegistryException);
    EXPECT_FALSE(key.Get(L"I").has_value());
}

TEST_F(QozRegistryTest, ADefaultThatCannotBeWrittenBackIsLoggedAndStillRead)
{
    TestSupport::LogCapture log;
    log.Start();
    // The string has the wrong type for an integer, so the read wants to store its default, which
    // the read-only key refuses.
    key.SetString(L"I", L"12");
    TQozRegistry readOnly;
    ASSERT_TRUE(readOnly.OpenKeyReadOnly(L"\\" + key.Path()));
    // The caller still gets the default; the failed store neither raises nor changes the old
    // value.
    EXPECT_EQ(readOnly.ReadIntegerDef(L"I", 7, true), 7);
    EXPECT_EQ(key.Get(L"I")->type, DWORD(REG_SZ));
    EXPECT_TRUE(log.Contains(L"TQozRegistry.WriteBack")) << Rtl::ToUtf8(log.Text());
    EXPECT_TRUE(log.Contains(L"'I'")) << "the value's name";
    log.Stop();
}

TEST_F(QozRegistryTest, FailedWriteRaisesWithTheValueName)
{
    key.Set(L"Gone", L"x", REG_DWORD, "\0\0\0\0", 4);
    ASSERT_TRUE(reg.OpenKey(L"Gone", false));
    // Deletes the key behind the object's back. The object's handle stays open, but every write
    // through it now fails.
    ASSERT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, (key.Path() + L"\\Gone").c_str()), ERROR_SUCCESS);
    try
    {
        reg.WriteInteger(L"Count", 1);
        FAIL() << "no exception";
    }
    catch (const ERegistryException &e)
    {
        // Only the start of the message is fixed; the rest is left open.
        EXPECT_EQ(e.Message().rfind(L"Failed to set data for 'Count' ", 0), 0u) << e.what();
    }
}

TEST_F(QozRegistryTest, MultiStringsAreReadWholeUpToTheFirstEmptyOne)
{
    // Builds a list larger than a few thousand characters. With its zero an entry takes 22 to 24
    // characters, and 300 of them come to 7090, above the 6144 asserted below, so a reader that
    // stops after a fixed-size block loses entries.
    std::wstring longList;
    std::vector<std::wstring> want;
    for (int i = 0; i < 300; ++i)
    {
        want.push_back(L"entry number " + std::to_wstring(i) + L" xxxxxx");
        longList += want.back() + L'\0';
    }
    // The second zero in a row marks the end of the list.
    longList += L'\0';
    ASSERT_GT(longList.size(), 2048u * 3);
    // The empty string after "b" ends the list, so "c" must not appear although it is stored.
    const std::wstring withGap(L"a\0b\0\0c\0\0", 8);
    // Without any closing zero the last text has to end with the data: "y" is still returned, and
    // nothing behind it is read.
    const std::wstring noEnd(L"x\0y", 3);
    struct Case
    {
        const char *what;
        DWORD type;
        std::wstring data;
        std::vector<std::wstring> want;
    } cases[] = {
        {"long", REG_MULTI_SZ, longList, want},
        {"stops at empty", REG_MULTI_SZ, withGap, {L"a", L"b"}},
        {"missing terminator", REG_MULTI_SZ, noEnd, {L"x", L"y"}},
        {"not a multi-string", REG_SZ, std::wstring(L"a\0", 2), {}},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        // The size is given in bytes, two for each character.
        key.Set(L"", L"M", c.type, c.data.data(), DWORD(c.data.size() * 2));
        // The call must replace the list, not add to it; for the value of another type it must
        // leave the list empty.
        std::vector<std::wstring> got{L"stale"};
        reg.ReadMultiStringDef(L"M", got);
        EXPECT_EQ(got, c.want);
    }
}

TEST_F(QozRegistryTest, BinaryReadNeverOverrunsTheBuffer)
{
    key.Set(L"", L"B", REG_BINARY, "123456", 6);
    char buffer[8];
    memset(buffer, '#', sizeof(buffer));
    // The value has six bytes and the buffer offers four: the call fails and writes nothing, not
    // even the part that would fit. The eight marks show that no byte changed.
    EXPECT_FALSE(reg.ReadBinaryDataDef(L"B", buffer, 4));
    EXPECT_EQ(std::string(buffer, 8), "########");
    // An exact fit succeeds, and the last two marks prove that nothing is written past the sixth
    // byte.
    EXPECT_TRUE(reg.ReadBinaryDataDef(L"B", buffer, 6));
    EXPECT_EQ(std::string(buffer, 8), "123456##");
    key.Set(L"", L"E", REG_BINARY, nullptr, 0);
    // A value without data counts as a failed read, although it exists and the buffer has room.
    EXPECT_FALSE(reg.ReadBinaryDataDef(L"E", buffer, 8));
}

TEST_F(QozRegistryTest, MoveKeyCopiesEveryValueAndSubkeyWithItsType)
{
    // All eight bytes differ, so a cut or reordered copy shows.
    const unsigned long long big = 0x1122334455667788ull;
    const std::wstring multi(L"one\0two\0\0", 9);
    key.Set(L"Src", L"", REG_SZ, L"default", 16);
    key.Set(L"Src", L"Expand", REG_EXPAND_SZ, L"%PATH%", 14);
    key.Set(L"Src", L"Dword", REG_DWORD, "\7\0\0\0", 4);
    key.Set(L"Src", L"Qword", REG_QWORD, &big, 8);
    key.Set(L"Src", L"Multi", REG_MULTI_SZ, multi.data(), DWORD(multi.size() * 2));
    // Values without data, like the unnamed value and the one of type REG_NONE, are easily lost by
    // a copy that treats empty as missing.
    key.Set(L"Src", L"Empty", REG_BINARY, nullptr, 0);
    key.Set(L"Src\\Sub\\Deeper", L"Leaf", REG_SZ, L"x", 4);
    key.Set(L"Src\\Sub", L"Mid", REG_DWORD, "\1\0\0\0", 4);
    key.Set(L"Src\\Other", L"", REG_NONE, "z", 1);

    ASSERT_TRUE(reg.OpenKey(L"\\" + key.Path(), false));
    // The names are relative to the key just opened, and the last argument removes the source
    // after the copy.
    ASSERT_TRUE(reg.MoveKey(L"Src", L"Dst", true));
    EXPECT_FALSE(key.SubKeyExists(L"Src"));
    const std::pair<std::wstring, std::wstring> values[] = {
        {L"", L""},
        {L"", L"Expand"},
        {L"", L"Dword"},
        {L"", L"Qword"},
        {L"", L"Multi"},
        {L"", L"Empty"},
        {L"\\Sub\\Deeper", L"Leaf"},
        {L"\\Sub", L"Mid"},
        {L"\\Other", L""},
    };
    // Build the expected side again, since the source is gone.
    RegistryTestKey reference(L"_reference");
    // Must repeat the values stored under the source above exactly; a change to one list has to be
    // made in the other as well.
    reference.Set(L"Src", L"", REG_SZ, L"default", 16);
    reference.Set(L"Src", L"Expand", REG_EXPAND_SZ, L"%PATH%", 14);
    reference.Set(L"Src", L"Dword", REG_DWORD, "\7\0\0\0", 4);
    reference.Set(L"Src", L"Qword", REG_QWORD, &big, 8);
    reference.Set(L"Src", L"Multi", REG_MULTI_SZ, multi.data(), DWORD(multi.size() * 2));
    reference.Set(L"Src", L"Empty", REG_BINARY, nullptr, 0);
    reference.Set(L"Src\\Sub\\Deeper", L"Leaf", REG_SZ, L"x", 4);
    reference.Set(L"Src\\Sub", L"Mid", REG_DWORD, "\1\0\0\0", 4);
    reference.Set(L"Src\\Other", L"", REG_NONE, "z", 1);
    for (const auto &[sub, name] : values)
    {
        SCOPED_TRACE(testing::Message() << "value '" << std::string(name.begin(), name.end()) << "'");
        auto got = key.Get(L"Dst" + sub, name);
        auto want = reference.Get(L"Src" + sub, name);
        // Fatal on purpose: the lines below read through the pointer-like result, which must not
        // be empty.
        ASSERT_TRUE(got.has_value());
        ASSERT_TRUE(want.has_value());
        EXPECT_EQ(got->type, want->type);
        EXPECT_EQ(got->data, want->data);
    }
}

TEST_F(QozRegistryTest, MoveKeyRefusesWhatItCannotDoCleanly)
{
    key.Set(L"A", L"v", REG_DWORD, "\1\0\0\0", 4);
    key.Set(L"B", L"v", REG_DWORD, "\2\0\0\0", 4);
    ASSERT_TRUE(reg.OpenKey(L"\\" + key.Path(), false));

    // An existing target is refused instead of merged. Both keys hold a value of the same name, so
    // overwriting it would show as a changed number.
    EXPECT_FALSE(reg.MoveKey(L"A", L"B", true)) << "existing target";
    EXPECT_EQ(key.Get(L"A", L"v")->data, Bytes("\1\0\0\0", 4));
    EXPECT_EQ(key.Get(L"B", L"v")->data, Bytes("\2\0\0\0", 4));

    EXPECT_FALSE(reg.MoveKey(L"Missing", L"C", true)) << "missing source";
    // The target must not be created before the source is known to exist.
    EXPECT_FALSE(key.SubKeyExists(L"C"));

    // A copy into its own subtree would keep finding the keys it has just made, and deleting the
    // source would take the copy along.
    EXPECT_FALSE(reg.MoveKey(L"A", L"A\\Inner", true)) << "target inside the source";
    EXPECT_FALSE(key.SubKeyExists(L"A\\Inner"));

    EXPECT_TRUE(reg.MoveKey(L"A", L"C", false));
    EXPECT_TRUE(key.SubKeyExists(L"A")) << "kept without the delete flag";
    EXPECT_EQ(key.Get(L"C", L"v")->data, Bytes("\1\0\0\0", 4));
}

TEST_F(QozRegistryTest, DeleteKeyRemovesTheWholeTreeAndRefusesBareNamesAtTheRoot)
{
    key.Set(L"T\\A\\B", L"v", REG_SZ, L"", 2);
    key.Set(L"T\\C", L"v", REG_SZ, L"", 2);
    // A bare name with no key open is refused, even when such a key exists at the root.
    const wchar_t *bare = L"QuorvelleTestsBareKey";
    HKEY bareKey = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, bare, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &bareKey, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(bareKey);
    // A new object with no key open, so that a name without a path could refer to nothing but the
    // root.
    TQozRegistry fresh;
    EXPECT_FALSE(fresh.DeleteKey(L""));
    EXPECT_FALSE(fresh.DeleteKey(bare));
    EXPECT_TRUE(TQozRegistry::CheckRegKeyExist(true, bare));
    // The third argument lifts the refusal for callers that do mean a key directly below the root;
    // it also cleans up this test's key.
    EXPECT_TRUE(fresh.DeleteKey(bare, false, true));
    EXPECT_FALSE(TQozRegistry::CheckRegKeyExist(true, bare));

    // A path with several parts is accepted without a key being open, and everything beneath it
    // goes as well.
    EXPECT_TRUE(fresh.DeleteKey(key.Path() + L"\\T"));
    EXPECT_FALSE(key.SubKeyExists(L"T"));

    key.Set(L"U\\A", L"v", REG_SZ, L"", 2);
    ASSERT_TRUE(reg.OpenKey(L"\\" + key.Path(), false));
    // With a key open a bare name is relative to it and needs no extra permission.
    EXPECT_TRUE(reg.DeleteKey(L"U"));
    EXPECT_FALSE(key.SubKeyExists(L"U"));
}

TEST_F(QozRegistryTest, EraseKeyDeletesValuesAndKeepsSubkeys)
{
    // The unnamed value counts as a value too and has to disappear with the others.
    key.SetString(L"", L"default");
    key.SetString(L"a", L"1");
    key.SetDword(L"b", 2);
    key.Set(L"Child", L"c", REG_DWORD, "\3\0\0\0", 4);
    ASSERT_TRUE(reg.OpenKey(L"\\" + key.Path(), false));
    EXPECT_TRUE(reg.EraseKey());
    std::vector<std::wstring> names;
    ASSERT_TRUE(reg.GetValueNames(names));
    EXPECT_TRUE(names.empty());
    EXPECT_TRUE(key.Get(L"Child", L"c").has_value());
}

TEST_F(QozRegistryTest, OpenKeyFollowsRelativePathsAndOpenRegistryKeyStartsAtTheRoot)
{
    key.Set(L"A\\B", L"v", REG_DWORD, "\1\0\0\0", 4);
    // Without a leading backslash the path continues from the open key, so two calls in a row lead
    // down to A\B.
    ASSERT_TRUE(reg.OpenKey(L"A", false));
    EXPECT_EQ(reg.CurrentPath(), key.Path() + L"\\A");
    ASSERT_TRUE(reg.OpenKey(L"B", false));
    EXPECT_EQ(reg.CurrentPath(), key.Path() + L"\\A\\B");
    EXPECT_TRUE(reg.ValueExists(L"v"));
    EXPECT_TRUE(reg.KeyExists(L"\\" + key.Path() + L"\\A"));
    EXPECT_FALSE(reg.KeyExists(L"Nope"));

    // The second call must not land beneath the key the first one left open.
    ASSERT_TRUE(reg.OpenRegistryKey(true, key.Path() + L"\\New", true));
    // Both places are checked: the key has to appear below the root path, and not at the end of
    // the path opened before.
    EXPECT_TRUE(key.SubKeyExists(L"New"));
    EXPECT_FALSE(key.SubKeyExists(L"A\\B\\" + key.Path()));
    EXPECT_EQ(reg.CurrentPath(), key.Path() + L"\\New");

    reg.CloseKey();
    EXPECT_EQ(reg.CurrentKey(), nullptr);
    // With the last argument false a missing key is a failure and must not be created on the way.
    EXPECT_FALSE(reg.OpenRegistryKey(true, key.Path() + L"\\Missing", false));
    EXPECT_FALSE(key.SubKeyExists(L"Missing"));
}

TEST_F(QozRegistryTest, ClassChecksOpenReadOnly)
{
    key.SetDword(L"Flag", 1);
    EXPECT_TRUE(TQozRegistry::CheckRegKeyExist(true, key.Path()));
    EXPECT_FALSE(TQozRegistry::CheckRegKeyExist(true, key.Path() + L"\\No"));
    EXPECT_TRUE(TQozRegistry::CheckRegValueExist(true, key.Path(), L"Flag"));
    EXPECT_FALSE(TQozRegistry::CheckRegValueExist(true, key.Path(), L"Other"));
    EXPECT_TRUE(TQozRegistry::ReadBoolQuick(true, key.Path(), L"Flag", false, false));
    // The last argument is the default returned when the key is missing. The call above passes
    // false and still gets true, so that result comes from the stored 1.
    EXPECT_TRUE(TQozRegistry::ReadBoolQuick(true, key.Path() + L"\\No", L"Flag", false, true));
    EXPECT_FALSE(key.SubKeyExists(L"No"));
}

// Gives a key of the current user the DACL of the text form sddl; the owner may always do that.
bool SetKeyDacl(const std::wstring &path, const wchar_t *sddl)
{
    HKEY k = nullptr;
    // Asks for the right to change the DACL and nothing else, because a locked key would refuse
    // any wider request.
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, WRITE_DAC, &k) != ERROR_SUCCESS)
        return false;
    PSECURITY_DESCRIPTOR sd = nullptr;
    // The order matters: the descriptor exists only if the conversion succeeded, and && skips the
    // second call otherwise.
    bool ok = ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &sd, nullptr) &&
              RegSetKeySecurity(k, DACL_SECURITY_INFORMATION, sd) == ERROR_SUCCESS;
    // Releases what the conversion allocated; LocalFree accepts null, so a failed conversion needs
    // no branch of its own.
    LocalFree(sd);
    RegCloseKey(k);
    return ok;
}

TEST(QozRegistryAccess, ReadOnlyOpenFallsBackToQueryRightsAlone)
{
    const std::wstring locked = L"Software\\QuorvelleTests\\QozRegistryAccess_Locked";
    // Opens the key up again and deletes it when the test ends, also when an assertion or the skip
    // leaves early. The access has to be restored first, since the locked key does not grant the
    // right to delete it.
    struct Unlock
    {
        std::wstring path;
        ~Unlock()
        {
            SetKeyDacl(path, L"D:(A;;KA;;;WD)");
            RegDeleteKeyW(HKEY_CURRENT_USER, path.c_str());
        }
    } unlock{locked};
    // The result is ignored because the key is normally absent at this point, and then the call
    // simply fails.
    SetKeyDacl(locked, L"D:(A;;KA;;;WD)"); // a run that stopped half-way may have left it locked
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, locked.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
              ERROR_SUCCESS);
    // Stored while the key is still open to writing; once the DACL below is set, no one may add
    // values.
    const DWORD five = 5;
    RegSetValueExW(k, L"v", 0, REG_DWORD, reinterpret_cast<const BYTE *>(&five), 4);
    RegCloseKey(k);
    // Nothing for anyone but the right to query values.
    ASSERT_TRUE(SetKeyDacl(locked, L"D:P(A;;0x1;;;WD)"));

    HKEY probe = nullptr;
    // Tries to open the key with more than the right to query values. If that succeeds, the lock
    // has no effect and the fallback could not be observed, so the test is skipped instead of
    // passing without proof.
    if (RegOpenKeyExW(HKEY_CURRENT_USER, locked.c_str(), 0,
                      STANDARD_RIGHTS_READ | KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS, &probe) == ERROR_SUCCESS)
    {
        RegCloseKey(probe);
        GTEST_SKIP() << "the registry does not enforce key ACLs here";
    }
    TQozRegistry ro;
    // Succeeds only if the class, after its wider request is refused, tries again with the right
    // to query values.
    ASSERT_TRUE(ro.OpenKeyReadOnly(L"\\" + locked));
    // The default is 0, so the 5 must have come from the key.
    EXPECT_EQ(ro.ReadIntegerDef(L"v", 0), 5);
}

TEST(QozRegistryUser, UnknownOrSameUserUsesTheCurrentHive)
{
    RegistryTestKey key;
    key.SetDword(L"Mine", 1);
    TQozRegistry same(TQozRegistry::CurrentUserName());
    // Naming the user who is running the program is the same as naming none, so no other hive is
    // looked up.
    EXPECT_TRUE(same.CurrentUser().empty());
    TQozRegistry other(L"no-such-user-qz");
    EXPECT_EQ(other.CurrentUser(), L"no-such-user-qz");
    // A user whose SID cannot be found leaves the key as it was.
    ASSERT_TRUE(other.OpenRegistryKey(true, key.Path(), false));
    // The value was stored in the current user's hive, so finding it shows that the unknown name
    // did not redirect the open.
    EXPECT_TRUE(other.ValueExists(L"Mine"));
    EXPECT_FALSE(TQozRegistry::CurrentUserName().empty());
}

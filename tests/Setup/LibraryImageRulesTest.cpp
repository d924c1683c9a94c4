/*
 * Damages copies of a real library byte by byte and checks that ParsePe names the right reason for
 * each, while the undamaged ones pass. TLayout turns the headers of a good copy into file offsets,
 * and Read and Patched use those to look at or overwrite one field. The test class loads an
 * unsigned and a signed build of the same library, which its tests share and leave unchanged. The
 * last test stands apart from that class and parses the libraries found in the folder above the
 * test program.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>

#include "Platform/Runtime/FileNames.h"
#include "Platform/Runtime/ProgramPath.h"
#include "Platform/Runtime/Strings.h"
#include "Setup/LibraryImageRules.h"
#include "tests/Support/TempDir.h"
#include "tests/Support/UpdateFixture.h"

namespace
{

// Where the fixture library's headers lie, so that a case can damage one field.
struct TLayout
{
    // All positions are byte offsets from the start of the file, not addresses in the loaded
    // image.
    size_t fileHeader = 0;
    size_t optional = 0;
    size_t sections = 0;
    WORD sectionCount = 0;
    bool is64 = false;
    // Gives where the entry lies, not what it holds. An entry is two DWORDs, address then size, so
    // callers add 4 to reach the size. In a 64-bit image the entries start 112 bytes into the
    // optional header, so index 4 lies at optional + 112 + 4 * 8 = optional + 144.
    size_t Directory(int index) const
    {
        return optional +
               (is64 ? offsetof(IMAGE_OPTIONAL_HEADER64, DataDirectory)
                     : offsetof(IMAGE_OPTIONAL_HEADER32, DataDirectory)) +
               index * sizeof(IMAGE_DATA_DIRECTORY);
    }
    size_t SizeOfHeaders() const
    {
        return optional + (is64 ? offsetof(IMAGE_OPTIONAL_HEADER64, SizeOfHeaders)
                                : offsetof(IMAGE_OPTIONAL_HEADER32, SizeOfHeaders));
    }
    // An index equal to sectionCount is allowed and gives the end of the table, which the cases
    // use to cut or shrink the headers one byte short of it.
    size_t Section(WORD index) const
    {
        return sections + index * sizeof(IMAGE_SECTION_HEADER);
    }
};

// Copies instead of casting the pointer, because a field may lie at an unaligned offset. The
// caller must keep offset + sizeof(T) within the bytes.
template <typename T> T Read(const std::string &bytes, size_t offset)
{
    T value{};
    std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return value;
}

// Takes the bytes by value, so the caller's image stays whole for the next case. T sets how many
// bytes are overwritten, which is why callers spell out DWORD or WORD.
template <typename T> std::string Patched(std::string bytes, size_t offset, T value)
{
    std::memcpy(&bytes[offset], &value, sizeof(T));
    return bytes;
}

// Expects an intact image and checks nothing itself, so take the layout before doing any damage.
TLayout Layout(const std::string &bytes)
{
    TLayout l;
    const size_t nt = Read<DWORD>(bytes, 0x3C);
    // Skips the four signature bytes "PE\0\0" in front of the file header.
    l.fileHeader = nt + 4;
    l.optional = l.fileHeader + sizeof(IMAGE_FILE_HEADER);
    const IMAGE_FILE_HEADER header = Read<IMAGE_FILE_HEADER>(bytes, l.fileHeader);
    // The section table follows the optional header at the size the file states, not at the size
    // of a structure.
    l.sections = l.optional + header.SizeOfOptionalHeader;
    l.sectionCount = header.NumberOfSections;
    l.is64 = Read<WORD>(bytes, l.optional) == IMAGE_NT_OPTIONAL_HDR64_MAGIC;
    return l;
}

// The section whose raw data ends last in the file.
WORD LastSection(const std::string &bytes, const TLayout &l)
{
    WORD last = 0;
    DWORD end = 0;
    for (WORD i = 0; i < l.sectionCount; ++i)
    {
        const IMAGE_SECTION_HEADER s = Read<IMAGE_SECTION_HEADER>(bytes, l.Section(i));
        // The strict comparison keeps the earlier section on a tie, and a section with neither
        // offset nor raw data never wins.
        if (s.PointerToRawData + s.SizeOfRawData > end)
        {
            end = s.PointerToRawData + s.SizeOfRawData;
            last = i;
        }
    }
    return last;
}

// Skips its tests when the prepared libraries are absent, so a run outside ctest does not report
// them as failures.
class LibraryImageRules : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        const std::wstring folder = TestSupport::UpdateFixtureFolder();
        if (folder.empty() || !TestSupport::FileExists(folder + L"B-own.dll"))
            GTEST_SKIP() << "needs the update-fixture step (ctest)";
        plain = TestSupport::ReadBytes(folder + L"UpdateFixtureB.dll");
        signedCopy = TestSupport::ReadBytes(folder + L"B-own.dll");
        ASSERT_FALSE(plain.empty());
        // The signature is appended to the image, so the signed copy must be longer; the
        // whole-image cases later tell the two apart by size.
        ASSERT_GT(signedCopy.size(), plain.size());
    }

    std::string plain, signedCopy;
};

} // namespace

// A copy cut off in transfer, or one whose headers name data the file lacks, is no whole library;
// the whole ones are read with their exports.
TEST_F(LibraryImageRules, OnlyAWholeImageIsALibrary)
{
    const TLayout l = Layout(plain);
    const TLayout sl = Layout(signedCopy);
    const IMAGE_FILE_HEADER header = Read<IMAGE_FILE_HEADER>(plain, l.fileHeader);
    const IMAGE_SECTION_HEADER last = Read<IMAGE_SECTION_HEADER>(plain, l.Section(LastSection(plain, l)));
    const IMAGE_DATA_DIRECTORY exports = Read<IMAGE_DATA_DIRECTORY>(plain, l.Directory(IMAGE_DIRECTORY_ENTRY_EXPORT));
    // Unlike the other directories, this one holds a file offset in VirtualAddress, so cutting the
    // file there removes exactly the certificate table.
    const IMAGE_DATA_DIRECTORY security =
        Read<IMAGE_DATA_DIRECTORY>(signedCopy, sl.Directory(IMAGE_DIRECTORY_ENTRY_SECURITY));
    // With an empty directory the cases that damage it would prove nothing.
    ASSERT_NE(exports.Size, 0u);
    ASSERT_NE(security.Size, 0u);
    // The damage is worked out from this size to miss by little. With 0x1000 bytes and a last
    // section of 0x200, the moved section starts at 0xE01 and ends at 0x1001, one byte too far.
    const size_t size = plain.size();
    struct Case
    {
        const char *what;
        std::string bytes;
        const wchar_t *reason; // nullptr: whole
    } cases[] = {
        {"whole", plain, nullptr},
        {"whole and signed", signedCopy, nullptr},
        {"cut to 50 %", plain.substr(0, size / 2), L"past the end"},
        {"cut to 90 %", plain.substr(0, size * 9 / 10), L"past the end"},
        {"the last byte missing", plain.substr(0, size - 1), L"past the end"},
        {"signed, the last byte missing", signedCopy.substr(0, signedCopy.size() - 1), L"certificate table"},
        {"signed, cut at the end of its image", signedCopy.substr(0, security.VirtualAddress), L"certificate table"},
        {"cut inside the section table", plain.substr(0, l.Section(l.sectionCount) - 1), L"headers cut off"},
        {"a section pointing past the end",
         Patched<DWORD>(plain, l.Section(LastSection(plain, l)) + offsetof(IMAGE_SECTION_HEADER, PointerToRawData),
                        static_cast<DWORD>(size - last.SizeOfRawData + 1)),
         L"section "},
        {"a section's raw size past the end",
         Patched<DWORD>(plain, l.Section(0) + offsetof(IMAGE_SECTION_HEADER, SizeOfRawData), static_cast<DWORD>(size)),
         L"section "},
        {"the headers' size beyond the file", Patched<DWORD>(plain, l.SizeOfHeaders(), static_cast<DWORD>(size + 1)),
         L"headers cut off"},
        {"the headers' size short of the section table",
         Patched<DWORD>(plain, l.SizeOfHeaders(), static_cast<DWORD>(l.Section(l.sectionCount) - 1)), L"headers' size"},
        {"the optional header too small for its directories",
         Patched<WORD>(plain, l.fileHeader + offsetof(IMAGE_FILE_HEADER, SizeOfOptionalHeader),
                       static_cast<WORD>(header.SizeOfOptionalHeader - sizeof(IMAGE_DATA_DIRECTORY))),
         L"optional header size"},
        {"the export directory outside every section",
         Patched<DWORD>(plain, l.Directory(IMAGE_DIRECTORY_ENTRY_EXPORT), 0x7FFF0000u), L"export directory"},
        {"the export directory longer than its section",
         Patched<DWORD>(plain, l.Directory(IMAGE_DIRECTORY_ENTRY_EXPORT) + 4, 0x01000000u), L"export directory"},
        {"the certificate table longer than the file",
         Patched<DWORD>(signedCopy, sl.Directory(IMAGE_DIRECTORY_ENTRY_SECURITY) + 4, security.Size + 8),
         L"certificate table"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        TPeImage image;
        std::wstring reason;
        const bool whole = ParsePe(c.bytes, image, reason);
        if (!c.reason)
        {
            EXPECT_TRUE(whole) << Rtl::ToUtf8(reason);
            EXPECT_TRUE(reason.empty());
            // The comparison includes the order: the names stand alphabetically, not as the
            // library's source defines them.
            EXPECT_EQ(image.exports, (std::vector<std::string>{"DllGetClassObject", "RemoveHook", "SetHook"}));
            EXPECT_EQ(image.signedImage, c.bytes.size() == signedCopy.size());
        }
        else
        {
            EXPECT_FALSE(whole);
            // Looks for a fragment only, so the wording around it may change.
            EXPECT_NE(reason.find(c.reason), std::wstring::npos) << Rtl::ToUtf8(reason);
        }
    }
    // An unstripped image ends with its symbols: those cut off are caught as well.
    if (header.PointerToSymbolTable != 0)
    {
        TPeImage image;
        std::wstring reason;
        // Each symbol takes more than one byte, so adding the file's size to the count must push
        // the table past the end.
        EXPECT_FALSE(ParsePe(Patched<DWORD>(plain, l.fileHeader + offsetof(IMAGE_FILE_HEADER, NumberOfSymbols),
                                            header.NumberOfSymbols + static_cast<DWORD>(size)),
                             image, reason));
        EXPECT_NE(reason.find(L"symbol table"), std::wstring::npos) << Rtl::ToUtf8(reason);
    }
}

// The headers alone tell whether the program file is signed; its beginning is enough.
TEST_F(LibraryImageRules, TheHeadersTellASignedImage)
{
    // Starts as the opposite of the expected answer, so the check below proves that the call wrote
    // it.
    bool isSigned = true;
    ASSERT_TRUE(PeNamesSignature(plain.substr(0, 4096), isSigned));
    EXPECT_FALSE(isSigned);
    ASSERT_TRUE(PeNamesSignature(signedCopy.substr(0, 4096), isSigned));
    EXPECT_TRUE(isSigned);
    // The text starts like a program but its 19 characters end before offset 0x3C, so the call
    // itself fails instead of answering "unsigned".
    EXPECT_FALSE(PeNamesSignature("MZ and nothing more", isSigned));
}

// The libraries this tree builds, as the linker leaves them, are whole: the rule never refuses our own.
TEST(LibraryImageRulesOfTheBuild, TheBuiltHookLibrariesAreWhole)
{
    const std::wstring tree = Rtl::ExtractFilePath(Rtl::ProgramFilePath()) + L"..\\";
    int found = 0;
    for (const wchar_t *name : {L"Ostrevan32.dll", L"Ostrevan64.dll", L"Folder.dll", L"Folder64.dll"})
    {
        if (!TestSupport::FileExists(tree + name))
            continue;
        SCOPED_TRACE(Rtl::ToUtf8(name));
        ++found;
        TPeImage image;
        std::wstring reason;
        EXPECT_TRUE(ParsePe(TestSupport::ReadBytes(tree + name), image, reason)) << Rtl::ToUtf8(reason);
        EXPECT_FALSE(image.exports.empty());
    }
    // Missing libraries are passed over above, so without this minimum the test would succeed
    // having parsed none.
    EXPECT_GE(found, 2);
}

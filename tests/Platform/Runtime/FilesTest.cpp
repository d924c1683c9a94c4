/*
 * Runs the file helpers in a temporary folder. It first makes steps fail and compares what the
 * sink was told, then makes nested folders, writes one line and checks the bytes on disk.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/Runtime/Files.h"
#include "Platform/Runtime/Handles.h"
#include "tests/Support/TempDir.h"

namespace
{

struct Told
{
    // The defaulted comparison covers these fields and the error, so comparing vectors also checks
    // the order and number of reports.
    std::wstring message, param;
    DWORD error;
    bool operator==(const Told &) const = default;
};

} // namespace

TEST(Files, EachFailedStepIsToldToTheSinkAndNothingElseHappens)
{
    TestSupport::TempDir dir;
    std::vector<Told> told;
    const Rtl::FileFailureSink sink = [&](const wchar_t *message, const std::wstring &param, DWORD error) {
        told.push_back({message, param, error});
    };

    const std::wstring missing = dir.File(L"missing.log");
    // With the third argument false a missing file is an error and is not created; the later call
    // passes true and gets a new file.
    EXPECT_EQ(Rtl::OpenUtf16TextFile(missing, false, false, sink), INVALID_HANDLE_VALUE);
    EXPECT_FALSE(Rtl::WriteUtf16Line(INVALID_HANDLE_VALUE, L"text", sink));
    EXPECT_EQ(told,
              (std::vector<Told>{{L"CreateFileW fail", missing, ERROR_FILE_NOT_FOUND}, {L"Invalid handle", L"", 0}}));
    EXPECT_FALSE(Rtl::FileExists(missing));
    // Without a sink a failure is only the answer.
    EXPECT_EQ(Rtl::OpenUtf16TextFile(missing, false, false), INVALID_HANDLE_VALUE);

    told.clear();
    const std::wstring log = dir.File(L"sub\\deeper\\file.log");
    ASSERT_TRUE(Rtl::ForceDirectories(dir.File(L"sub\\deeper")));
    EXPECT_TRUE(Rtl::DirectoryExists(dir.File(L"sub")));
    {
        // The handle must be closed before the bytes are read back, hence the inner block.
        Rtl::UniqueHandle h(Rtl::OpenUtf16TextFile(log, false, true, sink));
        ASSERT_TRUE(h);
        EXPECT_TRUE(Rtl::WriteUtf16Line(h.Get(), L"one", sink));
    }
    EXPECT_TRUE(told.empty());
    EXPECT_TRUE(Rtl::FileExists(log));
    EXPECT_FALSE(Rtl::FileExists(dir.File(L"sub")));
    // The length is given because the literal holds zero bytes: 2 for the mark and 5 characters of
    // 2 bytes make 12.
    EXPECT_EQ(TestSupport::ReadBytes(log), std::string("\xFF\xFEo\0n\0e\0\r\0\n\0", 12));
}

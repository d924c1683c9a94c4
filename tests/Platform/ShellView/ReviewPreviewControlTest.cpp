#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>

#include "Platform/ShellView/FilePreviewControl.h"
#include "Platform/Ui/Form.h"
#include "tests/Platform/Ui/UiFixture.h"
#include "tests/Support/FakePreviewHandler.h"
#include "tests/Support/TempDir.h"

using namespace Ui;
using Shl::TFilePreviewControl;

namespace
{

// A shown form filled by the preview control, with a file the fake handler previews.
class ReviewPreviewControlTest : public UiTest
{
  protected:
    void SetUp() override
    {
        UiTest::SetUp();
        keys.RegisterFakeHandler(L".qzpreviewreview");
        file = dir.File(L"a.qzpreviewreview");
        TestSupport::WriteBytes(file, "preview me");
        form = std::make_unique<TForm>(nullptr);
        form->SetBounds(0, 0, 480, 360);
        preview = CreateControl<TFilePreviewControl>(form.get(), form.get());
        preview->SetAlign(TAlign::alClient);
        form->Show();
        Application().ProcessMessages();
    }
    void TearDown() override
    {
        form.reset();
        UiTest::TearDown();
    }

    TestSupport::TempDir dir;
    TestSupport::ClassesTestKeys keys;
    TestSupport::FakePreviewLog log;
    std::wstring file;
    std::unique_ptr<TForm> form;
    TFilePreviewControl *preview = nullptr;
};

} // namespace

// A file whose handler failed (its writer held it) previews once it is asked for again; a preview
// that is up is not made again.
TEST_F(ReviewPreviewControlTest, TheSamePathAfterAFailedPreviewIsTriedAgain)
{
    TestSupport::FakePreviewFactory factory(log);
    log.DoPreviewResult = HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION);

    preview->SetPath(file);
    ASSERT_FALSE(preview->ShowsHandler());
    ASSERT_EQ(log.Created, 1);
    EXPECT_EQ(log.Alive, 0);

    log.DoPreviewResult = S_OK;
    preview->SetPath(file);
    EXPECT_TRUE(preview->ShowsHandler());
    EXPECT_EQ(log.Created, 2);
    EXPECT_NE(log.Window, nullptr);

    preview->SetPath(file);
    EXPECT_EQ(log.Created, 2);
    EXPECT_EQ(log.Alive, 1);
}

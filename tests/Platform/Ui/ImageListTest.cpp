// Image lists of named pictures: the size for the resolution, the nearest picture when a size is
// missing, one decoding per process and size, the glyph drawn in the colour asked for and greyed
// when disabled, and a list that follows its form to another resolution.
#include "Platform/Ui/ImageList.h"

#include <map>
#include <string>
#include <vector>

#include "Platform/Ui/Form.h"
#include "Platform/Ui/Pictures.h"
#include "Platform/Ui/Wic.h"
#include "tests/Platform/Ui/UiFixture.h"

using namespace Ui;

namespace
{

// PNG bytes of a size x size glyph: opaque black where inside(x, y), transparent elsewhere.
template <class Inside> std::string GlyphPng(int size, Inside inside)
{
    std::vector<BYTE> pixels(static_cast<size_t>(size) * size * 4, 0);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            if (inside(x, y))
                pixels[(static_cast<size_t>(y) * size + x) * 4 + 3] = 255;
    std::string bytes;
    EXPECT_TRUE(EncodePngBgra32(size, size, pixels, bytes));
    return bytes;
}

// The opaque share of a picture's left and right halves.
std::pair<double, double> HalfCoverage(const TPicture &p)
{
    double left = 0, right = 0;
    for (int y = 0; y < p.Height; ++y)
        for (int x = 0; x < p.Width; ++x)
            (x < p.Width / 2 ? left : right) += (p.Pixels[static_cast<size_t>(y) * p.Width + x] >> 24) / 255.0;
    const double half = p.Width / 2.0 * p.Height;
    return {left / half, right / half};
}

class ImageListTest : public UiTest
{
  protected:
    void SetUp() override
    {
        UiTest::SetUp();
        // "full" has only its 16-pixel image, fully opaque; "half" has 16 and 32, and its 32-pixel
        // image is opaque only on the left: which one a size was made from shows.
        resources[L"full"] = GlyphPng(16, [](int, int) { return true; });
        resources[L"half"] = GlyphPng(16, [](int, int) { return true; });
        resources[L"half_32"] = GlyphPng(32, [](int x, int) { return x < 16; });
        resources[L"dot"] = GlyphPng(16, [](int x, int y) { return x >= 4 && x < 12 && y >= 4 && y < 12; });
        PicturesTesting::SetReader([this](const std::wstring &name) -> std::string_view {
            auto it = resources.find(name);
            return it == resources.end() ? std::string_view() : std::string_view(it->second);
        });
    }
    void TearDown() override
    {
        PicturesTesting::SetReader(nullptr);
        UiTest::TearDown();
    }
    std::map<std::wstring, std::string> resources;
};

TEST(PictureSizes, TheNearestSizeStandsInLargerFirst)
{
    struct Case
    {
        std::vector<int> Available;
        int Size;
        int Expected;
    };
    const Case cases[] = {
        {{16, 20, 24, 32}, 24, 24}, {{16, 32}, 24, 32}, {{16, 32}, 20, 32}, {{16, 24}, 28, 24}, {{16}, 32, 16},
        {{20, 32}, 16, 20},         {{}, 16, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(NearestPictureSize(c.Available, c.Size), c.Expected) << c.Size;
    EXPECT_EQ(NamedPictureResource(L"add", 16), L"add");
    EXPECT_EQ(NamedPictureResource(L"add", 24), L"add_24");
}

TEST_F(ImageListTest, AListAt144DpiHolds24PixelImagesScaledFromTheNearestPicture)
{
    TImageList list(nullptr);
    ASSERT_EQ(list.AddNamed(L"full"), 0);
    ASSERT_EQ(list.AddNamed(L"missing"), 1) << "a missing picture keeps its place";
    ASSERT_EQ(list.AddNamed(L"half"), 2);
    EXPECT_EQ(list.Width(), 16);
    EXPECT_EQ(list.Picture(1), nullptr);

    struct Case
    {
        int Dpi;
        int Size;
    };
    for (Case c : {Case{120, 20}, Case{144, 24}, Case{192, 32}, Case{96, 16}})
    {
        list.SetDpi(c.Dpi);
        EXPECT_EQ(list.Width(), c.Size) << c.Dpi;
        EXPECT_EQ(list.Height(), c.Size) << c.Dpi;
        ASSERT_NE(list.Picture(0), nullptr);
        EXPECT_EQ(list.Picture(0)->Width, c.Size) << c.Dpi;
        EXPECT_EQ(list.Picture(2)->Height, c.Size) << c.Dpi;
        EXPECT_EQ(list.Count(), 3);
    }
    list.SetDpi(144);
    auto [left, right] = HalfCoverage(*list.Picture(2));
    EXPECT_GT(left, 0.9) << "scaled down from the 32-pixel image";
    EXPECT_LT(right, 0.1) << "not up from the 16-pixel one";
    int w = 0, h = 0;
    ASSERT_TRUE(ImageList_GetIconSize(list.Handle(), &w, &h));
    EXPECT_EQ(w, 24);
    EXPECT_EQ(ImageList_GetImageCount(list.Handle()), 3);
}

TEST_F(ImageListTest, EachPictureIsDecodedOncePerSizeWhateverTheLists)
{
    TImageList a(nullptr), b(nullptr);
    const size_t before = PictureDecodeCount();
    a.AddNamed(L"full");
    b.AddNamed(L"full");
    EXPECT_EQ(PictureDecodeCount(), before + 1);
    EXPECT_EQ(a.Picture(0), b.Picture(0)) << "the same pixels";
    TImageList *at144 = a.ForDpi(144);
    EXPECT_EQ(at144, a.ForDpi(144)) << "made once";
    EXPECT_EQ(a.ForDpi(96), &a);
    EXPECT_EQ(at144->Width(), 24);
    b.ForDpi(144);
    EXPECT_EQ(PictureDecodeCount(), before + 2);
    a.AddNamed(L"dot");
    ASSERT_EQ(at144->Count(), 2) << "a picture added later reaches the lists of other resolutions";
    EXPECT_EQ(at144->Picture(1)->Width, 24);
}

// A list that defers decoding costs nothing when filled; whatever asks for an image first gets the
// picture the process holds for that name and size, and the idle work catches up on the rest.
TEST_F(ImageListTest, ADeferredListDecodesAPictureOnFirstUseOrWhenAskedToCatchUp)
{
    TImageList list(nullptr);
    list.SetDeferDecoding(true);
    const size_t before = PictureDecodeCount();
    for (const wchar_t *name : {L"full", L"missing", L"half", L"dot"})
        list.AddNamed(name);
    EXPECT_EQ(list.Count(), 4);
    EXPECT_EQ(PictureDecodeCount(), before) << "nothing decoded while filling";

    ASSERT_NE(list.Picture(2), nullptr);
    EXPECT_EQ(PictureDecodeCount(), before + 1) << "only the one asked for";
    EXPECT_EQ(list.Picture(2), NamedPicture(L"half", 16));
    EXPECT_EQ(list.Picture(1), nullptr) << "a missing picture still keeps its place";

    // Drawing is a first use as well: the glyph shows at once.
    void *bits = nullptr;
    HBITMAP target = CreateDib32(16, 16, &bits);
    ASSERT_NE(target, nullptr);
    std::fill_n(static_cast<uint32_t *>(bits), 16 * 16, 0x00FFFFFFu);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, target);
    list.Draw(dc, 0, 0, 3, true, static_cast<TColor>(RGB(0, 0, 200)));
    SelectObject(dc, old);
    DeleteDC(dc);
    GdiFlush();
    EXPECT_EQ(static_cast<uint32_t *>(bits)[8 * 16 + 8] & 0xFFFFFF, 0x0000C8u);
    DeleteObject(target);
    EXPECT_EQ(PictureDecodeCount(), before + 2);

    // Catching up, one at a time: "full" is left (the missing one was looked for already).
    EXPECT_FALSE(list.DecodeDeferred(0));
    EXPECT_TRUE(list.DecodeDeferred(1));
    EXPECT_EQ(PictureDecodeCount(), before + 3);
    EXPECT_TRUE(list.DecodeDeferred(4));
    EXPECT_EQ(PictureDecodeCount(), before + 3);

    // At another resolution the pictures are asked for anew, at that size.
    list.SetDpi(144);
    const size_t at144 = PictureDecodeCount();
    EXPECT_FALSE(list.DecodeDeferred(1));
    EXPECT_EQ(PictureDecodeCount(), at144 + 1);
    ASSERT_NE(list.Picture(2), nullptr);
    EXPECT_EQ(list.Picture(2)->Width, 24);
    auto [left, right] = HalfCoverage(*list.Picture(2));
    EXPECT_GT(left, 0.9) << "scaled from the 32-pixel image, as an eager list does";
    EXPECT_LT(right, 0.1);
    TImageList *at192 = list.ForDpi(192);
    ASSERT_NE(at192->Picture(0), nullptr);
    EXPECT_EQ(at192->Picture(0)->Width, 32);
    EXPECT_EQ(ImageList_GetImageCount(list.Handle()), 4) << "the system list gets every image";
}

TEST_F(ImageListTest, TheGlyphTakesTheColourAskedForAndIsGreyedWhenDisabled)
{
    TImageList list(nullptr);
    list.AddNamed(L"dot");
    void *bits = nullptr;
    HBITMAP target = CreateDib32(40, 20, &bits);
    ASSERT_NE(target, nullptr);
    auto *pixels = static_cast<uint32_t *>(bits);
    std::fill_n(pixels, 40 * 20, 0x00FFFFFFu);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, target);
    list.Draw(dc, 0, 0, 0, true, static_cast<TColor>(RGB(200, 0, 0)));
    list.Draw(dc, 20, 0, 0, false, static_cast<TColor>(RGB(200, 0, 0)));
    SelectObject(dc, old);
    DeleteDC(dc);
    GdiFlush();
    auto rgb = [&](int x, int y) { return pixels[y * 40 + x] & 0xFFFFFF; };
    EXPECT_EQ(rgb(8, 8), 0xC80000u) << "inside the glyph: its colour";
    EXPECT_EQ(rgb(1, 1), 0xFFFFFFu) << "outside: the ground";
    const COLORREF grey = GetSysColor(COLOR_GRAYTEXT);
    EXPECT_EQ(rgb(28, 8), static_cast<uint32_t>((GetRValue(grey) << 16) | (GetGValue(grey) << 8) | GetBValue(grey)))
        << "disabled: the grey text colour from the same image";
    EXPECT_EQ(rgb(21, 1), 0xFFFFFFu);
    DeleteObject(target);
}

TEST_F(ImageListTest, AFormsListFollowsTheFormToAnotherResolution)
{
    TForm form(nullptr);
    form.SetBounds(100, 100, 200, 150);
    auto *list = Own<TImageList>(&form);
    list->AddNamed(L"full");
    HIMAGELIST handle = list->Handle();
    form.Show();
    ASSERT_EQ(list->Width(), MulDiv(16, form.Dpi(), 96));

    RECT r{100, 100, 400, 325};
    SendMessageW(form.Handle(), WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&r));
    EXPECT_EQ(form.Dpi(), 144);
    EXPECT_EQ(list->Width(), 24);
    EXPECT_EQ(list->Picture(0)->Width, 24);
    EXPECT_EQ(list->Handle(), handle) << "controls keep the handle they were given";
    int w = 0, h = 0;
    ImageList_GetIconSize(handle, &w, &h);
    EXPECT_EQ(w, 24);
    EXPECT_EQ(ImageList_GetImageCount(handle), 1);

    // A list made for the form from now on starts at its resolution.
    auto *late = Own<TImageList>(&form);
    EXPECT_EQ(late->Width(), 24);
}

} // namespace

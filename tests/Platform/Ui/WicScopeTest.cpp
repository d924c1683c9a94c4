// PNG decoding inside a scope that keeps the imaging factory and the PNG decoder: the same pixels as
// without it, for one factory however many pictures.
#include <gtest/gtest.h>

#include <windows.h>

#include <wincodec.h>

#include <cstring>

#include <string>
#include <vector>

#include "Platform/Ui/Wic.h"

namespace
{

// A small picture with a gradient and partial alpha, as PNG bytes.
std::string SamplePng(int width, int height)
{
    std::vector<BYTE> pixels(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            BYTE *p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
            // Bytes are in the order blue, green, red, alpha. In a 16 x 16 picture the colour
            // steps end at 15 * 16 = 240 and alpha at (15 + 15) * 8 = 240, so no byte wraps and no
            // pixel is opaque: premultiplying changes the colours.
            p[0] = static_cast<BYTE>(x * 16);
            p[1] = static_cast<BYTE>(y * 16);
            p[2] = static_cast<BYTE>(200);
            p[3] = static_cast<BYTE>((x + y) * 8);
        }
    std::string png;
    EXPECT_TRUE(Ui::EncodePngBgra32(width, height, pixels, png));
    return png;
}

std::vector<BYTE> Decode(const std::string &png, int width, int height, bool premultiplied)
{
    // A known filler instead of zeros, so a decode that leaves pixels unwritten in one run differs
    // from a complete one in the other.
    std::vector<BYTE> pixels(static_cast<size_t>(width) * height * 4, 0xCD);
    EXPECT_TRUE(Ui::DecodePng(png, width, height, premultiplied, pixels.data()));
    return pixels;
}

TEST(WicScope, PicturesDecodeAlikeWithOneFactoryForAll)
{
    const std::string png = SamplePng(16, 16);
    struct Case
    {
        int Width, Height;
        bool Premultiplied;
    };
    // Own size plain and premultiplied, then enlarged and reduced.
    const Case cases[] = {{16, 16, false}, {16, 16, true}, {24, 24, false}, {8, 8, true}};

    std::vector<std::vector<BYTE>> outside;
    // Only differences of the counter are compared, so factories made by earlier tests do not
    // matter.
    const int before = Ui::WicTesting::DecodeFactoriesMade();
    for (const Case &c : cases)
        outside.push_back(Decode(png, c.Width, c.Height, c.Premultiplied));
    EXPECT_EQ(Ui::WicTesting::DecodeFactoriesMade() - before, static_cast<int>(std::size(cases)));

    {
        Ui::TWicScope scope;
        ASSERT_NE(scope.Factory(), nullptr);
        ASSERT_NE(scope.PngDecoders(), nullptr);
        // Read once the scope is set up, so a factory the scope makes for itself is not counted
        // against the pictures.
        const int inScope = Ui::WicTesting::DecodeFactoriesMade();
        for (size_t i = 0; i < std::size(cases); ++i)
        {
            SCOPED_TRACE(i);
            EXPECT_EQ(Decode(png, cases[i].Width, cases[i].Height, cases[i].Premultiplied), outside[i]);
        }
        EXPECT_EQ(Ui::WicTesting::DecodeFactoriesMade(), inScope) << "a picture made a factory of its own";
    }
    // Bytes that are no PNG fail inside the scope as they do outside it.
    std::vector<BYTE> pixels(16 * 16 * 4);
    Ui::TWicScope scope;
    EXPECT_FALSE(Ui::DecodePng("not a picture at all", 16, 16, false, pixels.data()));
}

// A decoded picture of 4 x 4 pixels, all of one colour, whose first answers about its size can fail.
class TPicture final : public IWICBitmapSource
{
  public:
    explicit TPicture(int failingSizeAnswers) : failingSizeAnswers_(failingSizeAnswers)
    {
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void **out) override
    {
        *out = nullptr;
        // Code that asks for a richer interface, such as a bitmap or a decoder frame, is refused
        // and has to work through IWICBitmapSource alone.
        if (iid != IID_IUnknown && iid != IID_IWICBitmapSource)
            return E_NOINTERFACE;
        *out = static_cast<IWICBitmapSource *>(this);
        return S_OK;
    }
    // Lives on the test's stack.
    ULONG STDMETHODCALLTYPE AddRef() override
    {
        // The counts are fixed and never reach 0: references are not tracked, so nobody may hold
        // the picture beyond the loop pass that made it.
        return 2;
    }
    ULONG STDMETHODCALLTYPE Release() override
    {
        return 1;
    }
    HRESULT STDMETHODCALLTYPE GetSize(UINT *width, UINT *height) override
    {
        if (failingSizeAnswers_ > 0)
        {
            --failingSizeAnswers_;
            return WINCODEC_ERR_NOTINITIALIZED;
        }
        *width = *height = 4;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetPixelFormat(WICPixelFormatGUID *format) override
    {
        *format = GUID_WICPixelFormat32bppBGRA;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetResolution(double *x, double *y) override
    {
        *x = *y = 96;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE CopyPalette(IWICPalette *) override
    {
        return WINCODEC_ERR_PALETTEUNAVAILABLE;
    }
    HRESULT STDMETHODCALLTYPE CopyPixels(const WICRect *rect, UINT stride, UINT size, BYTE *pixels) override
    {
        // A null rectangle means the whole picture, as IWICBitmapSource defines it.
        const WICRect all{0, 0, 4, 4};
        const WICRect &r = rect ? *rect : all;
        // The last row needs its pixels but no full stride: 4 x 4 at a stride of 16 needs 16 * 3 +
        // 4 * 4 = 64 bytes.
        if (r.X < 0 || r.Y < 0 || r.X + r.Width > 4 || r.Y + r.Height > 4 ||
            size < stride * static_cast<UINT>(r.Height - 1) + static_cast<UINT>(r.Width) * 4)
            return E_INVALIDARG;
        for (int y = 0; y < r.Height; ++y)
            for (int x = 0; x < r.Width; ++x)
                memcpy(pixels + y * stride + x * 4, "\x10\x20\x30\xFF", 4);
        return S_OK;
    }

  private:
    // GetSize calls still to fail. It counts down to 0, and from then on the size is 4 x 4.
    int failingSizeAnswers_;
};

// A picture that cannot tell its size gives no pixels, even where a later answer would have let the
// scaler read it: the copy is not made from a size never known.
TEST(WicCopyPixelsAtSize, APictureWithoutASizeGivesNoPixels)
{
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    {
        Ui::TWicScope scope;
        ASSERT_NE(scope.Factory(), nullptr);
        const struct
        {
            const char *Name;
            // With 1, a second question would be answered, so a copy that goes on after the first
            // failure is caught. With 1000 the size stays unknown throughout.
            int FailingSizeAnswers;
            int Side;
            bool Copied;
        } cases[] = {
            {"its own size", 0, 4, true},
            {"scaled", 0, 2, true},
            {"no size at first, own size asked", 1, 4, false},
            {"no size at first, scaled", 1, 2, false},
            {"never a size", 1000, 2, false},
        };
        for (const auto &c : cases)
        {
            TPicture picture(c.FailingSizeAnswers);
            // The filler shows whether a refused copy wrote anything: every byte must then still
            // be 0xCD.
            std::vector<BYTE> pixels(static_cast<size_t>(c.Side) * c.Side * 4, 0xCD);
            EXPECT_EQ(Ui::CopyPixelsAtSize(scope.Factory(), &picture, c.Side, c.Side, pixels.data()), c.Copied)
                << c.Name;
            // One opaque colour stays the same when scaled, so the expected pixel is the same at
            // side 4 and at side 2.
            const BYTE expected[4] = {c.Copied ? BYTE(0x10) : BYTE(0xCD), c.Copied ? BYTE(0x20) : BYTE(0xCD),
                                      c.Copied ? BYTE(0x30) : BYTE(0xCD), c.Copied ? BYTE(0xFF) : BYTE(0xCD)};
            for (size_t i = 0; i < pixels.size(); i += 4)
                ASSERT_EQ(memcmp(&pixels[i], expected, 4), 0) << c.Name << ", byte " << i;
        }
    }
    // Comes after the inner block, so that the scope has released its COM objects before COM is
    // shut down.
    CoUninitialize();
}

} // namespace

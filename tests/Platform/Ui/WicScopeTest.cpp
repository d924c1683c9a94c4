// PNG decoding inside a scope that keeps the imaging factory and the PNG decoder: the same pixels as
// without it, for one factory however many pictures.
#include <gtest/gtest.h>

#include <windows.h>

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
    const Case cases[] = {{16, 16, false}, {16, 16, true}, {24, 24, false}, {8, 8, true}};

    std::vector<std::vector<BYTE>> outside;
    const int before = Ui::WicTesting::DecodeFactoriesMade();
    for (const Case &c : cases)
        outside.push_back(Decode(png, c.Width, c.Height, c.Premultiplied));
    EXPECT_EQ(Ui::WicTesting::DecodeFactoriesMade() - before, static_cast<int>(std::size(cases)));

    {
        Ui::TWicScope scope;
        ASSERT_NE(scope.Factory(), nullptr);
        ASSERT_NE(scope.PngDecoders(), nullptr);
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

} // namespace

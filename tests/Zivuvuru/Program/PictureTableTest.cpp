// The pictures as the built program file carries them, checked against the picture table they were
// rendered from (copied into the build tree): every row loads at each of its sizes, the image-list
// pictures are black glyphs on transparent PNGs, the icons carry every size. A contact sheet of all of
// them on a light and a dark background is written for a look by eye.
#include <gtest/gtest.h>

#include <windows.h>

#include <wincodec.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Platform/Runtime/ComPtr.h"
#include "Platform/Runtime/ProgramPath.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/Ui/Wic.h"
#include "tests/Support/Screenshot.h"

namespace
{

// The build tree, with a trailing backslash (the test exe lives in its "tests" folder).
std::wstring TreeFolder()
{
    std::wstring p = Rtl::ProgramFilePath();
    p.resize(p.find_last_of(L'\\'));
    p.resize(p.find_last_of(L'\\') + 1);
    return p;
}

// One line of the table. ReadTable leaves Sizes in ascending order, and PngResource relies on that
// when it takes the front as the smallest.
struct Row
{
    std::string Name;
    // Chooses where Icon looks: "Zivuvuru" means the resources of the loaded program file, any
    // other value names the folder under pictures that holds the .ico file.
    std::string Program;
    std::string Kind;
    std::vector<int> Sizes;
};

// Fields are split at white space in the order name, program, kind, icon, style, sizes. A line
// with fewer than six is skipped without a message, and a file that can't be opened gives an empty
// list, which SetUp turns into a failure.
std::vector<Row> ReadTable()
{
    std::vector<Row> rows;
    std::ifstream in(std::filesystem::path(TreeFolder() + L"pictures\\Pictures.txt"));
    std::string line;
    while (std::getline(in, line))
    {
        std::istringstream fields(line);
        Row row;
        std::string icon, style, sizes;
        // The name is read first, so a blank line stops here before Name[0] is looked at. The icon
        // and style fields are read just to reach the sizes behind them.
        if (!(fields >> row.Name) || row.Name[0] == '#' ||
            !(fields >> row.Program >> row.Kind >> icon >> style >> sizes))
            continue;
        // The sizes are one field such as 16,20,24 and so can't contain spaces. A part that
        // doesn't start with a number makes std::stoi throw.
        std::istringstream list(sizes);
        for (std::string size; std::getline(list, size, ',');)
            row.Sizes.push_back(std::stoi(size));
        std::sort(row.Sizes.begin(), row.Sizes.end());
        rows.push_back(row);
    }
    return rows;
}

// Widens char by char without decoding, which is right for plain ASCII names.
std::wstring Wide(const std::string &s)
{
    return std::wstring(s.begin(), s.end());
}

// The resource name of one size of an image-list picture: the smallest size under the plain name.
std::wstring PngResource(const Row &row, int size)
{
    // With sizes 16 and 20, the picture "add" is stored as "add" for 16 and "add_20" for 20.
    return size == row.Sizes.front() ? Wide(row.Name) : Wide(row.Name) + L"_" + std::to_wstring(size);
}

// Straight (not premultiplied) 32-bit BGRA pixels, top-down.
struct Pixels
{
    // Width and Height stay 0 when decoding or loading fails, so a test that compares them with
    // the expected size also catches the failure, before it indexes into Bgra.
    int Width = 0;
    int Height = 0;
    // Rows follow each other without padding: pixel (x, y) starts at (y * Width + x) * 4, with its
    // alpha at offset 3.
    std::vector<BYTE> Bgra;

    // Counts the pixels that are not fully transparent, the faint ones on soft edges included.
    int Covered() const
    {
        int n = 0;
        for (size_t i = 3; i < Bgra.size(); i += 4)
            n += Bgra[i] != 0;
        return n;
    }
};

// Returns empty Pixels on any failure. COM must already be initialised on the calling thread, or
// CoCreateInstance fails and every picture looks missing.
Pixels DecodePng(std::string_view png)
{
    Pixels result;
    Rtl::ComPtr<IWICImagingFactory> factory;
    Rtl::ComPtr<IWICStream> stream;
    Rtl::ComPtr<IWICBitmapDecoder> decoder;
    Rtl::ComPtr<IWICBitmapFrameDecode> frame;
    Rtl::ComPtr<IWICFormatConverter> converter;
    UINT width = 0, height = 0;
    // The chain stops at the first failure, so each call can use the pointer its predecessor
    // filled in. The WIC stream reads the caller's bytes in place, hence png must stay valid until
    // CopyPixels is done; the const_cast is there for the parameter type.
    if (png.empty() ||
        FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                factory.PutVoid())) ||
        FAILED(factory->CreateStream(stream.Put())) ||
        FAILED(stream->InitializeFromMemory(reinterpret_cast<BYTE *>(const_cast<char *>(png.data())),
                                            static_cast<DWORD>(png.size()))) ||
        FAILED(
            factory->CreateDecoderFromStream(stream.Get(), nullptr, WICDecodeMetadataCacheOnDemand, decoder.Put())) ||
        FAILED(decoder->GetFrame(0, frame.Put())) || FAILED(frame->GetSize(&width, &height)) ||
        FAILED(factory->CreateFormatConverter(converter.Put())) ||
        FAILED(converter->Initialize(frame.Get(), GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr, 0,
                                     WICBitmapPaletteTypeCustom)))
        return result;
    std::vector<BYTE> bits(static_cast<size_t>(width) * height * 4);
    if (FAILED(converter->CopyPixels(nullptr, width * 4, static_cast<UINT>(bits.size()), bits.data())))
        return result;
    return {static_cast<int>(width), static_cast<int>(height), std::move(bits)};
}

// Reads the colour bitmap of an icon; the icon itself stays the caller's to destroy. A null icon,
// or one without a colour bitmap, gives empty Pixels.
Pixels IconPixels(HICON icon)
{
    Pixels result;
    ICONINFO info{};
    if (!icon || !GetIconInfo(icon, &info))
        return result;
    BITMAP bm{};
    if (info.hbmColor && GetObjectW(info.hbmColor, sizeof(bm), &bm))
    {
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
        bi.bmiHeader.biWidth = bm.bmWidth;
        // A negative height asks GDI for top-down rows. With a positive one the first row would be
        // the bottom one, and the corner checks and the contact sheet would see the icon upside
        // down.
        bi.bmiHeader.biHeight = -bm.bmHeight;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        bi.bmiHeader.biCompression = BI_RGB;
        std::vector<BYTE> bits(static_cast<size_t>(bm.bmWidth) * bm.bmHeight * 4);
        HDC dc = GetDC(nullptr);
        // GetDIBits returns the number of rows copied; unless that is all of them, the result
        // stays empty.
        if (GetDIBits(dc, info.hbmColor, 0, bm.bmHeight, bits.data(), &bi, DIB_RGB_COLORS) == bm.bmHeight)
            result = {bm.bmWidth, bm.bmHeight, std::move(bits)};
        ReleaseDC(nullptr, dc);
    }
    // GetIconInfo hands out its own copies of both bitmaps, so they are deleted here on every path
    // that got past it.
    if (info.hbmColor)
        DeleteObject(info.hbmColor);
    if (info.hbmMask)
        DeleteObject(info.hbmMask);
    return result;
}

Pixels LoadIconPixels(HMODULE module, const std::wstring &name, int size)
{
    // LoadImageW picks the closest stored picture and scales it to the requested size. A
    // right-sized result therefore doesn't prove that the size is in the resource;
    // IconDirectorySizes checks that. Without LR_SHARED the icon belongs to this function, which
    // destroys it once its pixels are copied.
    HICON icon = static_cast<HICON>(LoadImageW(module, name.c_str(), IMAGE_ICON, size, size, 0));
    Pixels pixels = IconPixels(icon);
    if (icon)
        DestroyIcon(icon);
    return pixels;
}

// The sizes and bit depths an icon resource's directory lists (256 is stored as 0).
std::set<int> IconDirectorySizes(HMODULE module, const std::wstring &name, bool &all32Bit)
{
    std::set<int> sizes;
    // Stays true when the resource is missing or has no entries, so it means something only
    // together with the returned sizes.
    all32Bit = true;
    HRSRC found = FindResourceW(module, name.c_str(), RT_GROUP_ICON);
    HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
    const BYTE *dir = loaded ? static_cast<const BYTE *>(LockResource(loaded)) : nullptr;
    if (!dir || SizeofResource(module, found) < 6)
        return sizes;
    // The directory starts with three little-endian 16-bit fields, the last of which is the entry
    // count. The shift binds tighter than the or.
    const int count = dir[4] | dir[5] << 8;
    // Each entry takes 14 bytes, so six entries need 6 + 6 * 14 = 90 bytes. The second condition
    // stops the loop at the resource's end if the count claims more than is there.
    for (int i = 0; i < count && 6u + (i + 1) * 14u <= SizeofResource(module, found); ++i)
    {
        // Byte 0 of an entry is the width and bytes 6 and 7 are the bit depth. The height is not
        // looked at.
        const BYTE *entry = dir + 6 + i * 14;
        sizes.insert(entry[0] ? entry[0] : 256);
        all32Bit = all32Bit && (entry[6] | entry[7] << 8) == 32;
    }
    return sizes;
}

// Each test gets a freshly loaded program file and table. A failed assertion in SetUp keeps the
// test body from running, so the bodies can rely on a valid module and at least one row.
class PictureTable : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // Maps the file for its resources alone: none of its code runs and its imports are not
        // resolved.
        program = LoadLibraryExW((TreeFolder() + L"QuorvelleZivuvuru.exe").c_str(), nullptr,
                                 LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_NE(program, nullptr);
        rows = ReadTable();
        ASSERT_FALSE(rows.empty());
    }
    void TearDown() override
    {
        // TearDown runs even after SetUp has failed, so the module can still be null here.
        if (program)
            FreeLibrary(program);
    }

    // Where a row's pictures are: the program file, or for a program not built yet its rendered icon.
    bool Embedded(const Row &row) const
    {
        return row.Program == "Zivuvuru";
    }
    std::wstring IconFile(const Row &row) const
    {
        // The row AMAINICONF of program Folder, for instance, is read from
        // pictures\Folder\AMAINICONF.ico.
        return TreeFolder() + L"pictures\\" + Wide(row.Program) + L"\\" + Wide(row.Name) + L".ico";
    }
    // Gives the same kind of result from either source, so the tests need not care where a row's
    // icon lives. The handle is destroyed after its pixels have been copied.
    Pixels Icon(const Row &row, int size) const
    {
        if (Embedded(row))
            return LoadIconPixels(program, Wide(row.Name), size);
        HICON icon =
            static_cast<HICON>(LoadImageW(nullptr, IconFile(row).c_str(), IMAGE_ICON, size, size, LR_LOADFROMFILE));
        Pixels pixels = IconPixels(icon);
        if (icon)
            DestroyIcon(icon);
        return pixels;
    }

    HMODULE program = nullptr;
    std::vector<Row> rows;
};

TEST_F(PictureTable, TheTableNamesEveryPictureTheProgramsLoad)
{
    std::vector<std::pair<std::string, std::string>> needed; // name, kind
    for (const char *name :
         {"add",       "up",       "copy",       "cut",     "delete",       "paste",        "refresh",       "Filter",
          "search",    "vertical", "horizontal", "add_fav", "remove_fav",   "back",         "forward",       "close",
          "list_view", "More",     "workspace",  "pin",     "IconVertical", "IconHorizont", "IconWorkspace", "IconTab",
          "IconPin"})
        needed.emplace_back(name, "png");
    for (const char *name : {"MAINICON", "AMAINICON", "AMAINICONF", "SPACE", "FILTER", "SEARCH"})
        needed.emplace_back(name, "icon");
    for (int n = 1; n <= 26; ++n)
        needed.emplace_back("Icon_" + std::to_string(n), "icon");
    for (const auto &[name, kind] : needed)
    {
        auto row = std::find_if(rows.begin(), rows.end(), [&](const Row &r) { return r.Name == name; });
        // Must be an assertion that ends the test, as the lines below dereference the row.
        ASSERT_NE(row, rows.end()) << name;
        EXPECT_EQ(row->Kind, kind) << name;
        EXPECT_EQ(row->Program, name == "AMAINICONF" ? "Folder" : "Zivuvuru") << name;
        for (int size : {16, 32})
            EXPECT_NE(std::find(row->Sizes.begin(), row->Sizes.end(), size), row->Sizes.end()) << name << " " << size;
        // rfind with position 0 tests for a prefix. The numbered icons have to offer just 16 and
        // 32, while the six named ones must carry exactly the full set, compared in the sorted
        // order ReadTable gives.
        if (kind == "icon" && name.rfind("Icon_", 0) != 0)
        {
            EXPECT_EQ(row->Sizes, (std::vector<int>{16, 20, 24, 32, 48, 256})) << name;
        }
    }
}

TEST_F(PictureTable, EveryImageListPictureIsABlackGlyphOnATransparentPngOfItsSize)
{
    for (const Row &row : rows)
    {
        if (row.Kind != "png")
            continue;
        ASSERT_EQ(row.Sizes.front(), 16) << row.Name; // the plain name is the 16-pixel picture
        for (int size : row.Sizes)
        {
            const std::wstring name = PngResource(row, size);
            SCOPED_TRACE(Rtl::ToUtf8(name));
            Pixels png = DecodePng(Ui::RcDataBytes(program, name.c_str()));
            // Ends the test on a picture that is missing or can't be decoded, since the checks
            // below index into its pixels.
            ASSERT_EQ(png.Width, size);
            ASSERT_EQ(png.Height, size);
            // A glyph, drawn with soft edges, and room around it.
            const int covered = png.Covered();
            // At 16 pixels the bounds are 256 / 32 = 8 and 2304 / 10 = 230, so 9 to 229 covered
            // pixels pass. An empty or a solid picture fails.
            EXPECT_GT(covered, size * size / 32);
            EXPECT_LT(covered, size * size * 9 / 10);
            bool soft = false, black = true;
            for (size_t i = 0; i < png.Bgra.size(); i += 4)
            {
                const BYTE alpha = png.Bgra[i + 3];
                soft = soft || (alpha > 0 && alpha < 255);
                // The colour of a fully transparent pixel is ignored, as it can't be seen.
                black = black && (alpha == 0 || (png.Bgra[i] == 0 && png.Bgra[i + 1] == 0 && png.Bgra[i + 2] == 0));
            }
            EXPECT_TRUE(soft);
            EXPECT_TRUE(black);
            EXPECT_EQ(png.Bgra[3], 0); // a corner is background
        }
    }
}

TEST_F(PictureTable, EveryIconCarriesEachOfItsSizesIn32BitAndLoadsAt16And32)
{
    for (const Row &row : rows)
    {
        if (row.Kind != "icon")
            continue;
        SCOPED_TRACE(row.Name);
        if (Embedded(row))
        {
            // IconDirectorySizes sets this itself; the comparison has to come first so that the
            // check below sees its answer.
            bool all32Bit = false;
            EXPECT_EQ(IconDirectorySizes(program, Wide(row.Name), all32Bit),
                      std::set<int>(row.Sizes.begin(), row.Sizes.end()));
            EXPECT_TRUE(all32Bit);
        }
        else if (std::none_of(rows.begin(), rows.end(),
                              [&](const Row &r) { return r.Name == row.Name && r.Kind == row.Kind && Embedded(r); }))
        {
            // Not embedded in this program: its own program is not built yet.
            EXPECT_EQ(FindResourceW(program, Wide(row.Name).c_str(), RT_GROUP_ICON), nullptr);
        }
        for (int size : {16, 32})
        {
            Pixels icon = Icon(row, size);
            ASSERT_EQ(icon.Width, size);
            ASSERT_EQ(icon.Height, size);
            // A tile: opaque in the middle, its corners rounded off.
            EXPECT_GT(icon.Covered(), size * size * 8 / 10);
            // Alpha of the top-left pixel. A little is allowed, because a smoothed rounded corner
            // may leave a trace there.
            EXPECT_LT(icon.Bgra[3], 64);
            // Alpha of the pixel in column 1 of the middle row. At 16 pixels that is pixel 8 * 16
            // + 1 = 129, byte 519.
            EXPECT_EQ(icon.Bgra[(size / 2 * size + 1) * 4 + 3], 255);
        }
    }
    // The workspace icons are told apart by their colours: no two tiles share one.
    std::set<COLORREF> tiles;
    // Counted apart from the set, which swallows duplicates: 26 icons with 25 colours would mean
    // that two share one.
    int workspaceIcons = 0;
    for (const Row &row : rows)
        if (row.Name.rfind("Icon_", 0) == 0 && Embedded(row))
        {
            Pixels icon = LoadIconPixels(program, Wide(row.Name), 32);
            ASSERT_EQ(icon.Width, 32);
            // Samples the tile's colour near its left edge, at column 1 of row 16. The bytes are
            // in blue, green, red order, so they are swapped for RGB.
            const BYTE *edge = &icon.Bgra[(16 * 32 + 1) * 4];
            tiles.insert(RGB(edge[2], edge[1], edge[0]));
            ++workspaceIcons;
        }
    EXPECT_EQ(workspaceIcons, 26);
    EXPECT_EQ(tiles.size(), 26u);
}

// Every picture at each of its sizes up to 48 pixels, on a light and a dark background as a title bar
// or menu shows them; the image-list glyphs in the text colour of each, as the program tints them.
TEST_F(PictureTable, ContactSheet)
{
    // A panel holds the five sizes up to 48 with a gap before each and one after the last: 140 +
    // 48 = 188 pixels. A new size up to 48 needs more room here.
    const int rowHeight = 56, label = 120, gap = 8, panel = 16 + 20 + 24 + 32 + 48 + 6 * gap;
    const int columnWidth = label + 2 * panel + gap;
    // Rounded up so that an odd row fits: 7 rows give 4 on the left and 3 on the right. SetUp
    // rules out an empty table, so the divisions by this are valid.
    const int perColumn = static_cast<int>((rows.size() + 1) / 2);
    const int width = 2 * columnWidth, height = perColumn * rowHeight;
    void *bits = nullptr;
    HBITMAP sheet = Ui::CreateDib32(width, height, &bits);
    ASSERT_NE(sheet, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ oldBitmap = SelectObject(dc, sheet);
    HFONT font = CreateFontW(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, CLEARTYPE_QUALITY, 0, L"Tahoma");
    HGDIOBJ oldFont = SelectObject(dc, font);
    RECT all{0, 0, width, height};
    HBRUSH light = CreateSolidBrush(RGB(0xFF, 0xFF, 0xFF)), dark = CreateSolidBrush(RGB(0x20, 0x20, 0x20));
    FillRect(dc, &all, light);
    SetBkMode(dc, TRANSPARENT);
    for (size_t i = 0; i < rows.size(); ++i)
    {
        const int x = static_cast<int>(i) / perColumn * columnWidth, y = static_cast<int>(i) % perColumn * rowHeight;
        RECT darkPanel{x + label + panel, y, x + label + 2 * panel, y + rowHeight};
        FillRect(dc, &darkPanel, dark);
        const std::wstring text = Wide(rows[i].Name);
        TextOutW(dc, x + 4, y + rowHeight / 2 - 7, text.c_str(), static_cast<int>(text.size()));
    }
    // GDI may queue its drawing. The fills and texts must be finished before the pixels are
    // written directly, or a late fill could cover the pictures.
    GdiFlush();
    auto *out = static_cast<BYTE *>(bits);
    // Lays a picture over the sheet by its alpha, in the tint if one is given and otherwise in its
    // own colours. It doesn't clip, so the caller must keep the picture within the sheet.
    auto blend = [&](const Pixels &p, int left, int top, const BYTE *tint) {
        for (int py = 0; py < p.Height; ++py)
            for (int px = 0; px < p.Width; ++px)
            {
                const BYTE *src = &p.Bgra[(py * p.Width + px) * 4];
                BYTE *dst = &out[((top + py) * width + left + px) * 4];
                // Black at alpha 128 over white gives (0 * 128 + 255 * 127) / 255 = 127. The
                // sheet's alpha byte is left alone and set further down.
                for (int c = 0; c < 3; ++c)
                    dst[c] = static_cast<BYTE>(((tint ? tint[c] : src[c]) * src[3] + dst[c] * (255 - src[3])) / 255);
            }
    };
    const BYTE black[3] = {0, 0, 0}, white[3] = {0xFF, 0xFF, 0xFF};
    for (size_t i = 0; i < rows.size(); ++i)
    {
        const Row &row = rows[i];
        const int x = static_cast<int>(i) / perColumn * columnWidth, y = static_cast<int>(i) % perColumn * rowHeight;
        for (int side = 0; side < 2; ++side)
        {
            // Side 0 is the light panel and side 1 the dark one, starting 188 pixels further
            // right.
            int left = x + label + side * panel + gap;
            for (int size : row.Sizes)
            {
                // A 256-pixel icon would run over the neighbouring lines, which are 56 high.
                if (size > 48)
                    continue;
                Pixels p = row.Kind == "png" ? DecodePng(Ui::RcDataBytes(program, PngResource(row, size).c_str()))
                                             : Icon(row, size);
                ASSERT_EQ(p.Width, size) << row.Name;
                // Centres the picture in its line: a 16-pixel one starts 20 pixels down, a
                // 48-pixel one 4.
                blend(p, left, y + (rowHeight - size) / 2, row.Kind == "png" ? (side ? white : black) : nullptr);
                left += size + gap;
            }
        }
    }
    // Copied now because the bitmap's memory goes away when the sheet is deleted below.
    std::vector<BYTE> pixels(out, out + static_cast<size_t>(width) * height * 4);
    // GDI drawing doesn't maintain the alpha byte and blend skips it, so it is made opaque here;
    // otherwise parts of the PNG could come out transparent.
    for (size_t i = 3; i < pixels.size(); i += 4)
        pixels[i] = 0xFF;
    // The old objects go back first, since a font or bitmap should not be deleted while it is
    // selected into a device context.
    SelectObject(dc, oldFont);
    SelectObject(dc, oldBitmap);
    DeleteObject(font);
    DeleteObject(light);
    DeleteObject(dark);
    DeleteDC(dc);
    DeleteObject(sheet);
    EXPECT_TRUE(Ui::WritePngFile(TestSupport::ScreenshotFolder() + L"Pictures.png", width, height, pixels));
}

} // namespace

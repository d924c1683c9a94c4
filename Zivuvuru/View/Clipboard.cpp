/*
 * Saves clipboard content that is not files as a new file in a folder, or hands copied shell items
 * to a paste target. PasteFromClipboard drives a paste: it tries PasteNonFile when no file format
 * is present, then the shell item list, and otherwise leaves the work to the target's ShellPaste.
 * PasteNonFile takes the first available format of a fixed order; its readers copy the data inside
 * a scope that holds the clipboard open and write the file after it. Format numbers are registered
 * once and shared through ClipboardFormats.
 */
#include "Zivuvuru/View/Clipboard.h"

#include <cstdint>
#include <cstring>
#include <cwchar>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "Common/Logger.h"
#include "Common/XFile.h"
#include "Platform/Runtime/ComPtr.h"
#include "Platform/Runtime/Handles.h"
#include "Platform/Runtime/OsVersion.h"
#include "Platform/Runtime/StringList.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/Ui/Clipboard.h"
#include "Platform/Ui/Wic.h"

namespace
{

constexpr wchar_t PasteTag[] = L"PasteNonFile";
constexpr wchar_t ItemsTag[] = L"PasteFromClipboard";

// A name gives the same number in every process of the session; a failure gives 0, which Available
// takes as absent.
UINT Register(const wchar_t *name)
{
    return RegisterClipboardFormatW(name);
}

TClipboardFormats RegisterFormats()
{
    TClipboardFormats f;
    f.ShellIdList = Register(CFSTR_SHELLIDLIST);
    // Registered on major version 5 (Windows 2000 and XP) only; elsewhere the field keeps its
    // initial value.
    if (Rtl::OsVersion().major == 5)
        f.FileGroupDescriptorW = Register(CFSTR_FILEDESCRIPTORW);
    f.Png = Register(L"PNG");
    f.ImagePng = Register(L"image/png");
    f.ImageXPng = Register(L"image/x-png");
    f.ImageJpeg = Register(L"image/jpeg");
    f.ImageGif = Register(L"image/gif");
    f.RtfAsText = Register(L"RTF As Text");
    f.RichTextFormat = Register(L"Rich Text Format");
    f.PreferredDropEffect = Register(CFSTR_PREFERREDDROPEFFECT);
    return f;
}

bool Available(UINT format)
{
    return format != 0 && IsClipboardFormatAvailable(format);
}

// Calls read(bytes, size) on the clipboard's block of format, the clipboard being open; the size is
// the block's GlobalSize. False when there is no such block or it cannot be locked.
template <class Read> bool ReadOpenClipboardBlock(UINT format, Read &&read)
{
    HANDLE block = GetClipboardData(format);
    if (!block)
        return false;
    const void *data = GlobalLock(block);
    if (!data)
        return false;
    // Unlocks even when read throws, for instance when a copy runs out of memory. The block
    // belongs to the clipboard, so it is unlocked but not freed.
    struct Unlock
    {
        HANDLE block;
        ~Unlock()
        {
            GlobalUnlock(block);
        }
    } unlock{block};
    // GlobalSize can exceed the size its owner asked for, so readers must find the real end of the
    // content themselves.
    read(static_cast<const BYTE *>(data), GlobalSize(block));
    return true;
}

uint32_t BigEndian32(const BYTE *p)
{
    // The bytes 00 00 00 0D give 13; the caller must have four readable bytes at p.
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// Walks the chunks to the end of IEND, so that bytes after the image are cut off. A wrong
// signature, an overlong chunk or a missing IEND returns size, which keeps the block whole.
size_t PngSize(const BYTE *data, size_t size)
{
    static const BYTE signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (size < sizeof(signature) || memcmp(data, signature, sizeof(signature)) != 0)
        return size;
    size_t pos = sizeof(signature);
    // Each chunk: length, type, data, CRC.
    while (size - pos >= 12)
    {
        size_t length = BigEndian32(data + pos);
        // The loop condition leaves at least 12 bytes, so this subtraction cannot wrap, while
        // adding length to pos first could overflow a 32-bit size_t.
        if (length > size - pos - 12)
            return size;
        bool end = memcmp(data + pos + 4, "IEND", 4) == 0;
        // Twelve covers the length, type and CRC of four bytes each: an IHDR chunk with 13 data
        // bytes moves pos from 8 to 33.
        pos += 12 + length;
        if (end)
            return pos;
    }
    return size;
}

// Returns the position just past the last FF D9: with the marker at bytes 90 and 91 of 100 the
// result is 92. Without one, or with fewer than two bytes, size comes back unchanged.
size_t JpegSize(const BYTE *data, size_t size)
{
    // The last marker: an embedded thumbnail ends with one of its own.
    for (size_t i = size; i >= 2; --i)
        if (data[i - 2] == 0xFF && data[i - 1] == 0xD9)
            return i;
    return size;
}

// Follows the block structure to the trailer, because the trailer's byte value can also occur
// inside image data. Whatever does not parse returns size.
size_t GifSize(const BYTE *data, size_t size)
{
    // Bit 7 says that a table follows and the low three bits give its length: flags 0xF7 give 3 <<
    // 8, or 768 bytes for 256 colours.
    auto colorTable = [](BYTE flags) -> size_t { return (flags & 0x80) ? 3u << ((flags & 7) + 1) : 0; };
    // Data sub-blocks up to the empty one; false when they run past the block.
    auto skipSubBlocks = [&](size_t &pos) {
        for (;;)
        {
            // The step over an extension's first two bytes may already have passed the end; this
            // check prevents the read and keeps size - pos below from wrapping.
            if (pos >= size)
                return false;
            size_t n = data[pos++];
            if (n == 0)
                return true;
            if (n > size - pos)
                return false;
            pos += n;
        }
    };
    if (size < 13 || (memcmp(data, "GIF87a", 6) != 0 && memcmp(data, "GIF89a", 6) != 0))
        return size;
    // The signature takes 6 bytes and the screen descriptor 7, with its flags at byte 10. A colour
    // table that runs past the end skips the loop and returns size.
    size_t pos = 13 + colorTable(data[10]);
    while (pos < size)
    {
        switch (data[pos])
        {
        case 0x3B: // trailer
            return pos + 1;
        case 0x21: // extension: introducer, label, sub-blocks
            pos += 2;
            if (!skipSubBlocks(pos))
                return size;
            break;
        case 0x2C: // image: descriptor, colour table, LZW code size, sub-blocks
            // Ten descriptor bytes and the code size byte must be there before the flags at pos +
            // 9 are read.
            if (size - pos < 11)
                return size;
            pos += 10 + colorTable(data[pos + 9]);
            if (pos >= size)
                return size;
            ++pos;
            if (!skipSubBlocks(pos))
                return size;
            break;
        default:
            return size;
        }
    }
    return size;
}

// Creates the first free "Clipboard File" name of folder with extension and writes bytes to it. The
// name is taken by creating the file, so a file that appears meanwhile is never overwritten.
std::wstring WriteNewFile(const std::wstring &folder, const wchar_t *extension, const void *bytes, size_t size)
{
    std::wstring base = folder;
    if (!base.empty() && base.back() != L'\\')
        base += L'\\';
    base += L"Clipboard File";
    // The names run "Clipboard File", "Clipboard File (2)" and so on; n wraps to 0 after the
    // largest unsigned value, which ends the search.
    for (unsigned n = 1; n != 0; ++n)
    {
        std::wstring name = base + (n == 1 ? std::wstring() : L" (" + std::to_wstring(n) + L")") + extension;
        Rtl::UniqueHandle file(
            CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file)
        {
            // Kept at once, since GetFileAttributesW below can replace the last error.
            DWORD error = GetLastError();
            // A folder of that name answers "access denied" rather than "exists".
            if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ||
                (error == ERROR_ACCESS_DENIED && GetFileAttributesW(name.c_str()) != INVALID_FILE_ATTRIBUTES))
                continue;
            XLog::Error(PasteTag, L"CreateFile fail", name, error);
            return {};
        }
        const BYTE *pos = static_cast<const BYTE *>(bytes);
        // A size of 0 skips the loop: the empty file stays and its name is returned as a success.
        size_t left = size;
        while (left > 0)
        {
            // WriteFile counts in a DWORD, so larger data goes out in pieces of at most 1 GiB: 3
            // GiB takes three writes.
            DWORD chunk = left > 0x40000000 ? 0x40000000 : static_cast<DWORD>(left);
            DWORD written = 0;
            if (!WriteFile(file.Get(), pos, chunk, &written, nullptr) || written != chunk)
            {
                DWORD error = GetLastError();
                // The file was opened without sharing, so it must be closed before DeleteFileW can
                // remove it. The error is saved earlier because both steps can change it.
                file.Reset();
                // Ours alone: it was created above.
                DeleteFileW(name.c_str());
                XLog::Error(PasteTag, L"WriteFile fail", name, error);
                return {};
            }
            pos += written;
            left -= written;
        }
        return name;
    }
    XLog::Error(PasteTag, L"No free name", folder);
    return {};
}

// Only the copy happens with the clipboard open; the file is written after the inner block, so a
// slow disk does not keep other programs waiting for the clipboard.
std::wstring PasteRaw(const std::wstring &folder, UINT format, TRawContent kind, const wchar_t *extension)
{
    std::string bytes;
    {
        Ui::TOpenedClipboard clipboard;
        if (!clipboard)
        {
            XLog::Error(PasteTag, L"Clipboard.Open fail", {}, GetLastError());
            return {};
        }
        if (!ReadOpenClipboardBlock(format, [&](const BYTE *data, size_t size) {
                bytes.assign(reinterpret_cast<const char *>(data), RawContentSize(kind, data, size));
            }))
        {
            XLog::Error(PasteTag, L"GetClipboardData fail", extension, GetLastError());
            return {};
        }
    }
    return WriteNewFile(folder, extension, bytes.data(), bytes.size());
}

std::wstring PasteText(const std::wstring &folder, bool unicode)
{
    std::wstring text;
    bool read = false;
    DWORD error = 0;
    {
        Ui::TOpenedClipboard clipboard;
        if (clipboard)
            read = ReadOpenClipboardBlock(unicode ? CF_UNICODETEXT : CF_TEXT, [&](const BYTE *data, size_t size) {
                if (unicode)
                {
                    auto chars = reinterpret_cast<const wchar_t *>(data);
                    // The length is bounded by the block as well as by the terminator, so text
                    // without a final null is not read past its end.
                    text.assign(chars, wcsnlen(chars, size / sizeof(wchar_t)));
                    return;
                }
                auto chars = reinterpret_cast<const char *>(data);
                // MultiByteToWideChar takes its lengths as int, hence the cap at INT32_MAX.
                int length = static_cast<int>(strnlen(chars, size > INT32_MAX ? INT32_MAX : size));
                // The first call only counts the characters and the second fills them in. For
                // empty text both return 0 and text stays empty.
                text.resize(static_cast<size_t>(MultiByteToWideChar(CP_ACP, 0, chars, length, nullptr, 0)));
                MultiByteToWideChar(CP_ACP, 0, chars, length, text.data(), static_cast<int>(text.size()));
            });
        // Taken inside the block, before the clipboard object's destructor can change the last
        // error.
        if (!read)
            error = GetLastError();
    }
    if (!read)
    {
        XLog::Error(PasteTag, unicode ? L"Clipboard fail 1" : L"Clipboard fail 2", L"MessageBeep", error);
        MessageBeep(MB_ICONERROR);
        return {};
    }
    // Every line ends with CR LF, the last one too.
    Rtl::StringList lines;
    lines.SetText(text);
    // The three leading bytes are the UTF-8 byte order mark, by which editors recognize the
    // encoding.
    std::string bytes = "\xEF\xBB\xBF" + Rtl::ToUtf8(lines.Text());
    return WriteNewFile(folder, L".txt", bytes.data(), bytes.size());
}

// The clipboard's bitmap as an opaque PNG image.
bool EncodeClipboardBitmap(std::string &png)
{
    int width = 0, height = 0;
    size_t stride = 0;
    std::vector<BYTE> pixels;
    {
        Ui::TOpenedClipboard clipboard;
        if (!clipboard)
            return false;
        // The bitmap handle stays the clipboard's: it is not deleted here, and its pixels must be
        // fetched before this block ends.
        auto bitmap = static_cast<HBITMAP>(GetClipboardData(CF_BITMAP));
        BITMAP info{};
        if (!bitmap || !GetObjectW(bitmap, sizeof(info), &info))
            return false;
        width = info.bmWidth;
        height = info.bmHeight < 0 ? -info.bmHeight : info.bmHeight;
        if (width <= 0 || height <= 0)
            return false;
        // Rows of whole DWORDs; the encoder takes the pixels' size as 32 bits.
        uint64_t rowBytes = (static_cast<uint64_t>(width) * 3 + 3) & ~uint64_t{3};
        // A width of 5 needs 15 bytes, rounded up to 16 per row. The 64-bit product is checked
        // before the sizes are narrowed to size_t.
        if (rowBytes * static_cast<uint64_t>(height) > UINT32_MAX)
            return false;
        stride = static_cast<size_t>(rowBytes);
        pixels.resize(stride * static_cast<size_t>(height));
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
        bi.bmiHeader.biWidth = width;
        // A negative height makes GetDIBits deliver the top row first, the row order of a PNG.
        bi.bmiHeader.biHeight = -height;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 24;
        bi.bmiHeader.biCompression = BI_RGB;
        HDC dc = GetDC(nullptr);
        int lines = GetDIBits(dc, bitmap, 0, static_cast<UINT>(height), pixels.data(), &bi, DIB_RGB_COLORS);
        ReleaseDC(nullptr, dc);
        // GetDIBits returns the number of rows copied, 0 on failure; fewer than asked for would
        // leave part of the image blank.
        if (lines != height)
            return false;
    }
    return Ui::EncodePngBgr24(width, height, stride, pixels, png);
}

std::wstring PasteBitmap(const std::wstring &folder)
{
    std::string png;
    if (!EncodeClipboardBitmap(png))
    {
        XLog::Error(PasteTag, L"Bitmap fail", {}, GetLastError());
        return {};
    }
    return WriteNewFile(folder, L".png", png.data(), png.size());
}

// Also true for files, which PasteNonFile does not write, so a caller that wants only other
// content must ask HasFileClipboardContent too.
bool CanPasteNonFileNow()
{
    if (HasFileClipboardContent())
        return true;
    const TClipboardFormats &f = ClipboardFormats();
    // CF_DIBV5 has no entry in PasteNonFile's order; Windows synthesizes CF_BITMAP from it.
    for (UINT format : {UINT{CF_TEXT}, UINT{CF_UNICODETEXT}, UINT{CF_BITMAP}, UINT{CF_DIBV5}, f.Png, f.ImagePng,
                        f.ImageXPng, f.ImageJpeg, f.ImageGif, f.RtfAsText, f.RichTextFormat})
        if (Available(format))
            return true;
    return false;
}

} // namespace

// Registers the formats ahead of their first use; without this call the first question does it.
void InitClipboardFormats()
{
    ClipboardFormats();
}

const TClipboardFormats &ClipboardFormats()
{
    static const TClipboardFormats formats = RegisterFormats();
    return formats;
}

bool HasFileClipboardContent()
{
    const TClipboardFormats &f = ClipboardFormats();
    return Available(f.ShellIdList) || Available(f.FileGroupDescriptorW) || Available(CF_HDROP);
}

// Repeats the last answer while the clipboard generation stands still; force asks again regardless
// and refreshes the kept answer.
bool CanPasteNonFile(bool force)
{
    static bool known = false;
    static uint64_t knownGeneration = 0;
    static bool answer = false;
    // Read before the formats are asked about: if the clipboard changes meanwhile, the older
    // number is stored and the next call asks again.
    const uint64_t generation = Ui::ClipboardGeneration();
    if (!force && known && generation == knownGeneration)
        return answer;
    // An empty clipboard answers at one question instead of one per format: a session that never
    // copied has one.
    answer = CountClipboardFormats() != 0 && CanPasteNonFileNow();
    known = true;
    knownGeneration = generation;
    return answer;
}

std::wstring PasteNonFile(const std::wstring &folder)
{
    enum class How
    {
        Raw,
        UnicodeText,
        AnsiText,
        Bitmap,
    };
    struct Choice
    {
        UINT Format;
        How Write;
        TRawContent Kind;
        const wchar_t *Extension;
    };
    const TClipboardFormats &f = ClipboardFormats();
    // The order decides what a clipboard with several formats becomes: Unicode text stands before
    // Rich Text Format, so content offering both is saved as .txt, and Png comes before CF_BITMAP,
    // whose path drops transparency.
    const Choice order[] = {
        {f.Png, How::Raw, TRawContent::Png, L".png"},
        {f.RtfAsText, How::Raw, TRawContent::Rtf, L".rtf"},
        {CF_UNICODETEXT, How::UnicodeText, {}, L".txt"},
        {f.RichTextFormat, How::Raw, TRawContent::Rtf, L".rtf"},
        {CF_TEXT, How::AnsiText, {}, L".txt"},
        {f.ImagePng, How::Raw, TRawContent::Png, L".png"},
        {f.ImageXPng, How::Raw, TRawContent::Png, L".png"},
        {f.ImageJpeg, How::Raw, TRawContent::Jpeg, L".jpg"},
        {f.ImageGif, How::Raw, TRawContent::Gif, L".gif"},
        {CF_BITMAP, How::Bitmap, {}, L".png"},
    };
    // The first available format settles the result: when writing it fails, the empty name is
    // returned and no later format is tried.
    for (const Choice &c : order)
    {
        if (!Available(c.Format))
            continue;
        switch (c.Write)
        {
        case How::Raw:
            return PasteRaw(folder, c.Format, c.Kind, c.Extension);
        case How::UnicodeText:
            return PasteText(folder, true);
        case How::AnsiText:
            return PasteText(folder, false);
        case How::Bitmap:
            return PasteBitmap(folder);
        }
    }
    // Reached when no listed format is there, for instance because the clipboard changed after the
    // caller's check.
    XLog::Error(PasteTag, L"No format");
    return {};
}

// Gives the bytes of the block that belong to the content, at most size; a null pointer gives 0.
size_t RawContentSize(TRawContent kind, const BYTE *data, size_t size)
{
    if (!data)
        return 0;
    switch (kind)
    {
    case TRawContent::Png:
        return PngSize(data, size);
    case TRawContent::Jpeg:
        return JpegSize(data, size);
    case TRawContent::Gif:
        return GifSize(data, size);
    case TRawContent::Rtf:
        // RTF is plain text here and ends at the first zero byte: "{\rtf1}" followed by zeros
        // gives 7.
        if (const void *end = memchr(data, 0, size))
            return static_cast<size_t>(static_cast<const BYTE *>(end) - data);
        return size;
    }
    return size;
}

// Copy with link (1 | 4 = 5) gives Copy and move alone (2) gives Move. Other values, including a
// plain copy of 1, and blocks under four bytes go to the shell.
TPasteEffect PasteEffectFromBlock(const void *block, size_t size)
{
    if (!block || size < sizeof(DWORD))
        return TPasteEffect::ShellPaste;
    DWORD effect;
    memcpy(&effect, block, sizeof(effect));
    if (effect == (DROPEFFECT_COPY | DROPEFFECT_LINK))
        return TPasteEffect::Copy;
    if (effect == DROPEFFECT_MOVE)
        return TPasteEffect::Move;
    return TPasteEffect::ShellPaste;
}

void PasteFromClipboard(IPasteTarget &target)
{
    const TClipboardFormats &f = ClipboardFormats();
    // Forced, so that the decision rests on the clipboard as it is now and not on a kept answer.
    if (target.AllowPaste() && CanPasteNonFile(true) && !HasFileClipboardContent())
    {
        try
        {
            std::wstring fileName = PasteNonFile(target.Path());
            if (!fileName.empty())
            {
                target.PastedFile(fileName);
                return;
            }
            // Only a written file ends the call; after this, as after an exception, control goes
            // on to the shell paths below.
            target.NothingPasted();
        }
        catch (const std::exception &)
        {
            XLog::Error(L"TJamSystemShellView.KeyDown", L"Paste from clipboard fail", L"MessageBeep", GetLastError());
            MessageBeep(MB_ICONERROR);
        }
    }
    // The item path needs Windows Vista or later, both formats and an existing target directory;
    // otherwise ShellPaste takes over.
    if (Rtl::OsVersionAtLeast(6, 0) && Available(f.ShellIdList) && Available(f.PreferredDropEffect) &&
        XFile::DirectoryExists(target.Path()))
    {
        TPasteEffect effect = TPasteEffect::ShellPaste;
        Ui::TIdListArray items;
        bool itemsRead = false;
        {
            Ui::TOpenedClipboard clipboard;
            if (clipboard)
            {
                // Effect and items are read in one opening, so both describe the same clipboard
                // content. When the effect cannot be read it stays ShellPaste and the items are
                // not parsed.
                ReadOpenClipboardBlock(f.PreferredDropEffect, [&](const BYTE *data, size_t size) {
                    effect = PasteEffectFromBlock(data, size);
                });
                if (effect != TPasteEffect::ShellPaste)
                    ReadOpenClipboardBlock(f.ShellIdList, [&](const BYTE *data, size_t size) {
                        itemsRead = Ui::ParseIdListArray(data, size, items);
                    });
            }
            else
                XLog::Error(ItemsTag, L"Clipboard.Open fail", {}, GetLastError());
        }
        if (effect != TPasteEffect::ShellPaste)
        {
            // Runs after the clipboard scope has ended, working on the parsed copy of the items.
            if (itemsRead && !items.Items.empty())
                target.PasteItems(items, effect == TPasteEffect::Move);
            else
            {
                // The shell's paste would read the same block inside our process: it gets it neither.
                XLog::Error(ItemsTag, L"No valid Shell IDList Array", L"MessageBeep");
                MessageBeep(MB_ICONERROR);
            }
            return;
        }
    }
    target.ShellPaste();
}

#pragma once
// The program's named pictures, decoded once per process and size and shared by every image list
// that shows them.
//
// A named picture is an RCDATA PNG of the picture module: "<name>" holds its 16-pixel image and
// "<name>_20", "<name>_24", "<name>_32" the larger ones. A size the module lacks is scaled from the
// nearest one it has (preferring a larger one, which scales down more cleanly).
#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Ui
{

// Pixels of one picture: 32-bit BGRA with premultiplied alpha, top-down, Width * Height of them.
struct TPicture
{
    int Width = 0;
    int Height = 0;
    std::vector<uint32_t> Pixels;
};
using PictureRef = std::shared_ptr<const TPicture>;

// The module the named pictures and icons are read from: the program itself unless set (tests name
// the built program, loaded as a data file). Setting it forgets the cached pictures.
HMODULE PictureModule();
void SetPictureModule(HMODULE module);

// The sizes in pixels for which a named picture may carry an image of its own.
const std::vector<int> &NamedPictureSizes();
// The resource name of a named picture's image of size pixels ("add", "add_24").
std::wstring NamedPictureResource(const std::wstring &name, int size);
// The size whose image stands in for size: size itself when available, else the smallest larger
// one, else the largest smaller one; 0 when available is empty.
int NearestPictureSize(const std::vector<int> &available, int size);

// The named picture at size x size pixels, or null when the module has none of that name.
PictureRef NamedPicture(const std::wstring &name, int size);
// Whether the module carries a named picture of that name in any size; decodes nothing.
bool HasNamedPicture(const std::wstring &name);
// Whether the module carries an ICON resource of that name; decodes nothing.
bool HasIconResource(const std::wstring &name);
// The ICON resource of that name at size x size pixels (the system picks and scales its nearest
// image), or null.
PictureRef IconResourcePicture(const std::wstring &name, int size);
// An icon drawn at size x size pixels; not cached.
PictureRef PictureFromIcon(HICON icon, int size);
// PNG bytes decoded and scaled to width x height pixels; not cached. Null when they are no image.
PictureRef PictureFromPng(std::string_view png, int width, int height);

// Draws a named picture's glyph at (x, y) in color. False when there is none to draw.
bool DrawGlyph(HDC dc, int x, int y, const TPicture *picture, COLORREF color);

// How many pictures were decoded since the process started (the cache's misses).
size_t PictureDecodeCount();

namespace PicturesTesting
{
// Reads the named pictures' PNG bytes by resource name instead of from the module (null: the
// module again); forgets the cached pictures.
void SetReader(std::function<std::string_view(const std::wstring &resource)> reader);
} // namespace PicturesTesting

} // namespace Ui

#pragma once
// Clipboard content that is not a set of files (text from an editor, a picture from a browser, a
// screenshot) pasted into a folder as a new "Clipboard File", and the paste of a pane's list view
// that chooses between that, the program's own copy or move of shell items and the shell's paste.
#include <windows.h>

#include <cstddef>
#include <string>

#include "Platform/Ui/DataObject.h"

// The registered formats of the paste. 0 where the registration failed or the format is not used on
// this system: 0 is no clipboard format, so it never matches what a clipboard offers.
struct TClipboardFormats
{
    UINT ShellIdList = 0;
    // Only on Windows 5.x, whose shell pastes virtual files through it.
    UINT FileGroupDescriptorW = 0;
    UINT Png = 0;
    UINT ImagePng = 0;
    UINT ImageXPng = 0;
    UINT ImageJpeg = 0;
    UINT ImageGif = 0;
    UINT RtfAsText = 0;
    UINT RichTextFormat = 0;
    UINT PreferredDropEffect = 0;
};

// Registers the formats (once; later calls do nothing). The program calls it at start; the first
// use of ClipboardFormats does it too.
void InitClipboardFormats();
const TClipboardFormats &ClipboardFormats();

// True when the clipboard holds shell items or anything PasteNonFile can store. The answer is kept
// until the clipboard's content changes (its sequence number), so the frequent enabling checks of
// the paste command cost nothing; force looks again.
bool CanPasteNonFile(bool force);
// True when the clipboard holds files or shell items, which the list view pastes as such.
bool HasFileClipboardContent();

// Writes the clipboard's content into a new file in folder, named "Clipboard File" with the
// format's extension or, when that name is taken, "Clipboard File (n)" for n = 2, 3, ...; an
// existing file is never overwritten. Returns the file's full path, empty when nothing was written.
std::wstring PasteNonFile(const std::wstring &folder);

// A picture or rich-text block sits in clipboard memory that may be larger than its content.
enum class TRawContent
{
    Png,
    Jpeg,
    Gif,
    Rtf,
};
// The size of the content at the start of a block of size bytes: a PNG through its IEND chunk, a
// JPEG through its last end-of-image marker, a GIF through its trailer, rich text up to its
// terminating NUL; size when no end is found.
size_t RawContentSize(TRawContent kind, const BYTE *data, size_t size);

// What "Preferred DropEffect" asks of a paste of shell items.
enum class TPasteEffect
{
    ShellPaste, // anything else: the shell decides
    Copy,       // 5, copy and link (the shell's copy)
    Move,       // 2 (the shell's cut)
};
// The effect of a "Preferred DropEffect" block of size bytes: a DWORD, read only from 4 bytes or more.
TPasteEffect PasteEffectFromBlock(const void *block, size_t size);

// What the paste of a list view needs of the view and its pane.
class IPasteTarget
{
  public:
    virtual ~IPasteTarget() = default;
    // The folder shown.
    virtual std::wstring Path() = 0;
    // The view takes a paste of content here: no rename is open, the folder is a drop target and no
    // virtual location.
    virtual bool AllowPaste() = 0;
    // fileName was written into Path: select it for renaming once the view has been refreshed.
    virtual void PastedFile(const std::wstring &fileName) = 0;
    // No content was written; what the paste goes on with needs no new items shown anyway.
    virtual void NothingPasted() = 0;
    // The program's own copy (or move) of the clipboard's shell items into Path.
    virtual void PasteItems(const Ui::TIdListArray &items, bool move) = 0;
    // The shell view's own paste (Ctrl+V to the view).
    virtual void ShellPaste() = 0;
};

// The list view's paste: clipboard content that is no shell items becomes a new file; shell items
// cut or copied with a known drop effect are moved or copied by the program; anything else goes to
// the shell. A "Shell IDList Array" whose counts, offsets or ID lists run past its memory is pasted
// by no one.
void PasteFromClipboard(IPasteTarget &target);

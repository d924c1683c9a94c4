#pragma once
// The file preview that covers a pane: a narrow file list of the pane's folder at the left and, at the
// right, the shell's preview of the selected file or, for text and source files, a read-only text view
// with coloured keywords.
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "Platform/Text/Highlighter.h"

class TZivuvuruInstance;
class TfrmFilePreview;

// Files up to this size are read into the text view; larger ones go to the shell's preview.
inline constexpr uint64_t MaxTextPreviewBytes = 20971520;
// Text below this size is word-wrapped.
inline constexpr uint64_t WordWrapBelowBytes = 524288;

enum class TPreviewKind
{
    Nothing, // no file (none selected, or a folder): the page is empty, "Copy path" hidden
    Text,    // the text view with the highlighter of language
    Shell,   // the shell's preview (or its icon page)
};

struct TPreviewDecision
{
    TPreviewKind kind = TPreviewKind::Nothing;
    Text::Language language = Text::Language::GeneralText;
    bool wordWrap = false;
};

// What the preview shows for path. extension lookups are lower-cased with the dot ("." for none);
// exists and size describe the file.
TPreviewDecision DecidePreview(const std::wstring &path, bool isFolder, bool exists, uint64_t size,
                               const std::map<std::wstring, Text::Language> &highlighters);

// A click on the path label opens the file with its default action, except programs and what starts
// one: an extension of pathext (the PATHEXT list, ";"-separated), ".lnk", ".scr", ".msi" and the like.
bool PathLabelOpens(const std::wstring &path, const std::wstring &pathext);

// Enters preview mode for the pane; false (logged) when it cannot.
bool ShowFilePreview(TZivuvuruInstance *pane);
// Leaves preview mode and selects the previewed file in the pane's list.
void HideFilePreview(TZivuvuruInstance *pane);
// Makes the spare preview form (the idle loop calls it), so the first preview opens fast.
void PrecreateFilePreview();

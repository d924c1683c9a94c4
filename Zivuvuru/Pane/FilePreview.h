#pragma once
// The file preview that covers a pane: a narrow file list of the pane's folder at the left and, at the
// right, the shell's preview of the selected file or, for text and source files, a read-only text view
// with coloured keywords.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Shell/ShellItem.h"
#include "Platform/Text/Highlighter.h"
#include "Platform/Ui/Form.h"

namespace Ui
{
class TPanel;
class TSpeedButton;
class TLabel;
class TTimer;
} // namespace Ui
namespace Shl
{
class TFilePreviewControl;
}
namespace Text
{
class TTextView;
class TTextLoader;
} // namespace Text
class TZivuvuruInstance;
class TJamSystemShellView;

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
// The pane's list went to another folder by itself (Up, the history): the preview of the old one leaves.
void PreviewPaneFolderChanged(TZivuvuruInstance *pane);
// Makes the spare preview form (the idle loop calls it), so the first preview opens fast.
void PrecreateFilePreview();

// Sits in PreviewPrev while nothing is shown, so that the first request always shows: no path equals it.
inline constexpr wchar_t PreviewPrevNone[] = L"qxfnckzmnfcmz";

class TfrmFilePreview : public Ui::TForm
{
  public:
    explicit TfrmFilePreview(Ui::TComponent *owner);
    ~TfrmFilePreview() override;
    TfrmFilePreview(const TfrmFilePreview &) = delete;
    TfrmFilePreview &operator=(const TfrmFilePreview &) = delete;

    std::wstring ClassName() const override
    {
        return L"TfrmFilePreview";
    }

    // The previewed item allows copy, move or delete, and no rename is open in the file list.
    bool IsCopyEnabled();
    bool IsCutEnabled();
    bool IsDeleteEnabled();
    // A nesting redraw bracket.
    void BeginUpdate();
    void EndUpdate();
    // Shows item (invalid: none) unless its path is shown already.
    void UpdatePreview(const Shl::ShellItem &item);
    void CollectHighlighters();
    // The path of the file selected in the file list; empty when none.
    std::wstring SelectedFilePath();
    // The text the preview shows is read on a worker; true while one is on its way.
    bool IsLoadingText() const;
    void CancelLoading();
    // The file list has the keyboard focus (the pane's commands act on it only then).
    bool FilesFocused();
    void btnCopyPathClick();
    void lblPathClick();

    int UpdateCount = 0;
    bool IsWindowLocked = false;
    bool IsUpdating = false;
    std::wstring SelectFile;
    bool IsInit = false;
    std::map<std::wstring, Text::Language> Highlighters;
    TZivuvuruInstance *ZivuvuruForm = nullptr;
    std::wstring PreviewPrev;
    Shl::ShellItem SelectItem;
    uint32_t AttributesSelection = 0;
    bool IsPureAltMode = false;
    int TimerTicks = 0;

    Ui::TPanel *pnlTop = nullptr;
    Ui::TSpeedButton *btnClose = nullptr;
    Ui::TSpeedButton *btnCopyPath = nullptr;
    Ui::TLabel *lblPath = nullptr;
    TJamSystemShellView *shvFiles = nullptr;
    Ui::TPanel *pnlDivider = nullptr;
    Shl::TFilePreviewControl *jfpPreview = nullptr;
    Text::TTextView *snmMemo = nullptr;
    Ui::TTimer *Timer1 = nullptr;

  protected:
    bool PreTranslateMessage(MSG &msg) override;
    void Resize() override;

  private:
    void CreateControls();
    void Timer1Timer();
    void FilesPopulated();
    void FilesSelectionChanged();
    void ActivatePane();
    void ShowShellPreview(const std::wstring &path);
    void ShowText(const std::wstring &path, const TPreviewDecision &decision);
    int FindFileRow(const std::wstring &path);

    std::unique_ptr<Text::TTextLoader> loader_;
    bool populatedSeen_ = false;
    bool escapePressed_ = false;
};

namespace FilePreviewTesting
{
// The highlighters a new form collects its dictionary from; null restores the defaults.
void SetHighlighterSource(std::function<std::vector<Text::HighlighterFilter>()> source);
} // namespace FilePreviewTesting

#pragma once
// The window "File Search": name patterns, a folder, a date range and a size bound on two pages;
// the walk runs on a worker and its hits fill a virtual list in batches, so that the window stays
// responsive through thousands of them.
#include <windows.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "Platform/Ui/Button.h"
#include "Platform/Ui/CheckBox.h"
#include "Platform/Ui/ComboBox.h"
#include "Platform/Ui/Edit.h"
#include "Platform/Ui/Form.h"
#include "Platform/Ui/Label.h"
#include "Platform/Ui/Panel.h"
#include "Zivuvuru/Search/SearchWalk.h"

// The system's tab control with one page (a panel) per tab; the page of the selected tab shows.
class TSearchPageControl : public Ui::TControl
{
  public:
    explicit TSearchPageControl(Ui::TComponent *owner);
    std::wstring ClassName() const override
    {
        return L"TPageControl";
    }
    // A new page with its tab caption.
    Ui::TPanel *AddPage(const std::wstring &caption);
    int ActivePage() const
    {
        return active_;
    }
    void SetActivePage(int index);

  protected:
    void CreateParams(Ui::TCreateParams &params) override;
    void CreateWnd() override;
    bool CNNotify(NMHDR *header, LRESULT &result) override;
    void Resize() override;

  private:
    void PlacePages();
    std::vector<std::wstring> captions_;
    std::vector<Ui::TPanel *> pages_;
    int active_ = 0;
};

// The system's date picker: a short date, the time of day kept as set.
class TSearchDatePicker : public Ui::TControl
{
  public:
    explicit TSearchDatePicker(Ui::TComponent *owner);
    std::wstring ClassName() const override
    {
        return L"TDateTimePicker";
    }
    SYSTEMTIME Value();
    void SetValue(const SYSTEMTIME &value);

  protected:
    void CreateParams(Ui::TCreateParams &params) override;
    void CreateWnd() override;
    void SaveWindowState() override;

  private:
    SYSTEMTIME value_{};
};

// The system's up-down arrows that step the number of a buddy edit.
class TSearchUpDown : public Ui::TControl
{
  public:
    TSearchUpDown(Ui::TComponent *owner, Ui::TControl *buddy);
    std::wstring ClassName() const override
    {
        return L"TUpDown";
    }

  protected:
    void CreateParams(Ui::TCreateParams &params) override;
    void CreateWnd() override;

  private:
    Ui::TControl *buddy_;
};

// The system's status bar with one simple panel.
class TSearchStatusBar : public Ui::TControl
{
  public:
    explicit TSearchStatusBar(Ui::TComponent *owner);
    std::wstring ClassName() const override
    {
        return L"TStatusBar";
    }
    const std::wstring &SimpleText() const
    {
        return text_;
    }
    void SetSimpleText(const std::wstring &text);

  protected:
    void CreateParams(Ui::TCreateParams &params) override;
    void CreateWnd() override;

  private:
    std::wstring text_;
};

// The hits as a virtual report list: the rows are drawn from the hits only when shown, with the
// system's small icons chosen by name and attributes (no disk access on the main thread).
class TSearchResultList : public Ui::TControl
{
  public:
    explicit TSearchResultList(Ui::TComponent *owner);
    std::wstring ClassName() const override
    {
        return L"TListView";
    }
    const std::vector<TSearchHit> &Hits() const
    {
        return hits_;
    }
    void Add(std::vector<TSearchHit> &hits);
    void Clear();
    // The text of a cell as the list shows it (column 0 Name, 1 In Folder, 2 Size, 3 Date modified).
    std::wstring CellText(int row, int column) const;
    // Opens the hit of the row through the pane launcher.
    void OpenRow(int row);

  protected:
    void CreateParams(Ui::TCreateParams &params) override;
    void CreateWnd() override;
    bool CNNotify(NMHDR *header, LRESULT &result) override;

  private:
    int IconIndex(const TSearchHit &hit);
    std::vector<TSearchHit> hits_;
    std::unordered_map<std::wstring, int> icons_;
};

class TfrmSearchFiles : public Ui::TForm
{
  public:
    explicit TfrmSearchFiles(Ui::TComponent *owner);
    ~TfrmSearchFiles() override;
    std::wstring ClassName() const override
    {
        return L"TfrmSearchFiles";
    }

    // Shows folder in "Look in:"; empty shows the Computer folder.
    void SelectFolder(const std::wstring &folder);
    // The start folder of a search: empty for the Desktop and the Computer folder.
    std::wstring SearchFolder();
    // The criteria the controls describe now.
    TSearchCriteria Criteria();
    // "&Find Now" (also Enter anywhere in the window).
    void FindNow();
    // "&Stop": cancels the walk and waits for it.
    void StopSearch();
    bool Searching() const
    {
        return searching_;
    }
    void ShowPage(int index);

    TSearchPageControl *SearchOptionControl;
    Ui::TPanel *pageNameLocation;
    Ui::TPanel *pageDateSize;
    Ui::TLabel *lblName;
    Ui::TEdit *SearchField;
    Ui::TLabel *lblLookIn;
    Ui::TComboBox *SearchPath;
    Ui::TButton *Browse;
    Ui::TCheckBox *SearchSubfoldes;
    Ui::TCheckBox *chkShowHidden;
    Ui::TCheckBox *chkDate;
    Ui::TComboBox *SearchOptionsCombo;
    Ui::TLabel *lblBetween;
    TSearchDatePicker *SearchMinDate;
    Ui::TLabel *lblAnd;
    TSearchDatePicker *SearchMaxDate;
    Ui::TCheckBox *chkSize;
    Ui::TComboBox *FileSizeCombo;
    Ui::TEdit *FileSize;
    TSearchUpDown *FileSizeUpDown;
    Ui::TLabel *lblKB;
    Ui::TComboBox *SearchFilesOnly;
    Ui::TButton *StartSearchButton;
    Ui::TButton *StopSearchButton;
    TSearchResultList *SearchResultList;
    TSearchStatusBar *StatusBar1;

  protected:
    void WndProc(Rtl::WindowMessage &msg) override;

  private:
    void UpdateDateControls();
    void UpdateSizeControls();
    void SearchEnded();
    void BrowseClick();

    TSearchWalk walk_;
    bool searching_ = false;
    bool closing_ = false;
    // Esc went down in this window and its release is awaited.
    bool escapePressed_ = false;
};

// The search window opened last while it lives, else null.
TfrmSearchFiles *CurrentSearchFiles();

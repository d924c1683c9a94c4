#pragma once
// One searchable list of rows, shown bottom-up: the first row of the sorted list is the bottom row on
// screen. The list owns the order on screen, the keyboard stepping, the active row, the scrolling and
// the hand-off to a search box; each use makes its rows, ranks them and says what an activation means
// (OnActivate). Only the rows in view have windows: a list of thousands keeps a screenful. Inside a
// scroll box the box scrolls the list; anywhere else (a menu) the list scrolls its rows within itself.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "Platform/Ui/Control.h"

namespace Ui
{

class TScrollBox;
class TEdit;
class TRowList;

// A row the list places, shows and marks active; what it paints and means is its use's.
class TListRow : public TControl
{
  public:
    explicit TListRow(TComponent *owner);

    // The list's marks; a row repaints itself as it likes.
    virtual void SetActive() = 0;
    virtual void SetInactive() = 0;
    // Left and right step within the row's parts; a row of one part ignores them.
    virtual void StepPart(bool right)
    {
        (void)right;
    }

    // The row's place on screen at the last layout: 1 = top, 0 = not shown.
    int PositionFromTop() const
    {
        return position_;
    }
    // The row's top among all the rows of its list, scrolled or not (the list places its window).
    int ListTop() const
    {
        return listTop_;
    }
    void SetListTop(int top)
    {
        listTop_ = top;
    }
    // A row out of view gives its window back and makes a new one when it shows again; a hidden row
    // only, and not while KeepsWindow.
    void ReleaseWindow();
    // The list the row is a child of, or null.
    TRowList *List() const;

  protected:
    // The row's face, drawn off-screen first so that the row never flickers; while the list does not
    // let its rows paint, the row shows the window colour only.
    virtual void PaintRow(TCanvas &canvas) = 0;
    void Paint(TCanvas &canvas) final;
    void EraseBackground(HDC) override
    {
        // The paint covers every pixel.
    }

    // The mouse rests on the row or leaves it: the row becomes (stops being) the active one where it
    // is, without scrolling; keyboard steps keep the active row meanwhile.
    void MouseEntered();
    void MouseLeft();
    // Whether the list lets its rows paint now (not while it is being filled or laid out).
    bool ListAllowsPaint() const;
    // A row that must keep its window while out of view (one being dragged: the drag ends on it).
    virtual bool KeepsWindow() const
    {
        return false;
    }
    // A new DPI scales the row's place among the rows as it scales its bounds.
    void ChangeScale(int m, int d) override;
    void WndProc(Rtl::WindowMessage &msg) override;

  private:
    friend class TRowList;
    // Places, sizes and shows the row. A hidden row with its window does it in one change of the
    // window, not a move and then a show: the showing's own change takes the bounds along.
    void ShowAt(const RECT &bounds);
    int position_ = 0;
    int listTop_ = 0;
    // The bounds the showing under way takes along (while showing_).
    RECT showAt_{};
    bool showing_ = false;
    // The row painted the window colour only while its list was being updated.
    bool paintedBlank_ = false;
};

class TRowList : public TControl
{
  public:
    // parent: the scroll box the list scrolls in (its wheel and resizes are the list's, and the list
    // is as tall as its rows).
    TRowList(TComponent *owner, TControl *parent, TColor backColor);
    ~TRowList() override;

    // Shows these rows, sorted: the first at the bottom, from the top of the list down. The rows shown
    // before that are not among them are hidden; no row is active afterwards, and the list shows from
    // its top.
    void ShowRows(std::vector<TListRow *> rows);
    // The same at the tops the use gives (bottom row first, in the list's coordinates unscrolled): a use
    // whose rows have gaps between them.
    void ShowRows(std::vector<TListRow *> rows, const std::vector<int> &tops);
    // The order changes without a new showing: a row leaves it (its window stays where it is), or joins
    // it before another (at the bottom when that one is not shown).
    void RemoveFromOrder(TListRow *row);
    void InsertInOrder(TListRow *row, TListRow *before);
    // Forgets the rows shown (their use is about to free them).
    void ForgetRows();
    const std::vector<TListRow *> &ShownRows() const
    {
        return shown_;
    }
    // The same rows as the use's own row type.
    template <class Row> std::vector<Row *> ShownRowsAs() const
    {
        std::vector<Row *> rows;
        rows.reserve(shown_.size());
        for (TListRow *row : shown_)
            rows.push_back(static_cast<Row *>(row));
        return rows;
    }
    // The rows shown.
    int Count() const
    {
        return static_cast<int>(shown_.size());
    }
    // Every row is as high; a use whose height follows a setting answers it anew each time.
    virtual int RowHeight() const
    {
        return rowHeight_;
    }
    void SetRowHeight(int height)
    {
        rowHeight_ = height;
    }
    int GetHeight() const
    {
        return Count() * RowHeight();
    }
    // Where the bottom row ends, in the list's coordinates unscrolled.
    int RowsBottom() const;
    TListRow *TopRow() const;
    TListRow *BottomRow() const;
    // The row at a place on screen (1 = top), or null beyond the rows.
    TListRow *RowAt(int positionFromTop) const;
    // The row at a screen point, or null; a row need not have a window.
    TListRow *RowUnderMouse(POINT screenPoint) const;

    // The active row: the keyboard's and the mouse's.
    TListRow *ActiveRow() const
    {
        return active_;
    }
    // Makes a row active; a keyboard step (not the mouse) scrolls it into view: only as far as it takes,
    // or, once a use set RowsAboveActive, in a scroll box to that many rows above it.
    void SetActiveRow(TListRow *row);
    void SetRowsAboveActive(int rows)
    {
        rowsAboveActive_ = rows;
    }

    // The keys. Down and Up step by one shown row and move the focus from a search box into the
    // list; from no active row Down takes the top row and Up the bottom one.
    void Down();
    void Up();
    void Left();
    void Right();
    void SelectFirst();
    void SelectLast();
    // No active row counts as the top row.
    bool IsFirstActive() const;
    bool IsLastActive() const;
    // While a key steps: a row the mouse rests on must not take the active row back.
    bool KeyboardStepping() const
    {
        return keyboard_;
    }

    // Scrolling: through the scroll box around the list, or within the list. The wheel moves a box as
    // a scroll box does and a menu three rows a notch.
    void ScrollBy(int pixels);
    void ScrollByWheel(int wheelDelta);
    void ScrollIntoView(TListRow *row);
    // How far the rows are scrolled within the list (0 in a scroll box, which moves the list).
    int RowsScrolled() const
    {
        return scrollTop_;
    }
    // Gives the rows in view windows and places them, and takes the windows of the others (after a
    // scroll, a resize or a move).
    void ShowRowsInView();

    // Activation: the row at a place on screen (a number key) or the active row (Enter); false
    // when there is none. OnActivate says what it means.
    bool ActivatePosition(int positionFromTop);
    bool ActivateActive();
    std::function<void(TListRow &row, bool byNumber)> OnActivate;

    // The search box the list hands typing over to (null: none).
    void SetSearchBox(TEdit *edit)
    {
        search_ = edit;
    }
    bool SearchFocused() const;
    // Appends typed text to the search box and gives it the focus with the caret at the end.
    void TypeIntoSearch(const std::wstring &typed);
    void FocusSearchAtEnd();

    // Fill bracket, nested: in between the list holds its redraw (as LockRedraw does) and its rows do
    // not paint; the outermost End lets them again. A row that painted blank meanwhile paints anew then.
    void BeginUpdate();
    void EndUpdate();
    bool Updating() const
    {
        return updateDepth_ > 0;
    }
    // Whether rows paint at all (off while a showing is being set up).
    bool AllowPaint = false;

    // Paints the rows in view at once, now, each once, and leaves them nothing to paint (a list that has
    // just shown: its rows would otherwise paint one message after another). Nothing while the list
    // does not let its rows paint.
    void PaintRowsInView();
    void UpdateRowWidths();
    void RepaintRows();
    TScrollBox *ScrollBox() const;

  protected:
    // A use that lays out and sizes itself, its parent a scroll box or not: the list leaves the box's
    // events and its own height to it.
    TRowList(TComponent *owner, TColor backColor);
    void WndProc(Rtl::WindowMessage &msg) override;
    void Resize() override;
    void ChangeScale(int m, int d) override;
    // The redraw lock of the outermost fill bracket (the list's own window by default). A use whose
    // rebuilds keep their rows may lock nothing: only what moved or changed then repaints.
    virtual void LockRedraw();
    virtual void UnlockRedraw();
    // The rows moved by delta within the list: what else the use placed among them moves along.
    virtual void ScrolledWithin(int delta)
    {
        (void)delta;
    }
    void SetKeyboardStepping(bool stepping)
    {
        keyboard_ = stepping;
    }

  private:
    friend class TListRow;
    void ByKeyboard(const std::function<void()> &step);
    void TakeFocus();
    void ScrollBoxResized();
    void SetActiveByMouse(TListRow *row);
    void Place(std::vector<TListRow *> rows, const std::vector<int> *tops);
    void NumberPositions();
    // The part of the list that shows, in its own coordinates.
    void ViewRange(int &top, int &bottom) const;
    void ScrollTo(int position);
    int RowWidth() const;
    // Where a row is in the sorted list (-1: not shown).
    int IndexOf(const TListRow *row) const;

    std::vector<TListRow *> shown_; // sorted; the last one is at the top
    TListRow *active_ = nullptr;
    TEdit *search_ = nullptr;
    int rowHeight_ = 20;
    int rowsAboveActive_ = -1;
    int scrollTop_ = 0;
    // The box's events and the list's height are the list's (not a use's that lays itself out).
    bool ownsBox_ = false;
    bool keyboard_ = false;
    bool mouse_ = false;
    int updateDepth_ = 0;
    bool locked_ = false;
};

} // namespace Ui

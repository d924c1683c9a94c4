#pragma once
// The flat toolbar buttons of the panes and the tab sets: a picture of the program's small icons
// (a short text glyph stands in while the picture is missing), shown only while both the settings
// and its action allow.
#include <string>
#include <vector>

#include "Platform/Ui/SpeedButton.h"

namespace Ui
{
class TPopupMenu;
}

class TGlyphButton : public Ui::TSpeedButton
{
  public:
    TGlyphButton(Ui::TComponent *owner, const std::wstring &glyph);
    // Hidden by the settings, whatever its action says.
    void SetShown(bool shown);
    // A label shown after the glyph (help captions); empty shows the glyph alone.
    void SetLabel(const std::wstring &label);
    // A caption set from outside (the filter button shows the filter's name) replaces the glyph;
    // a help label stays after it.
    void SetCaption(const std::wstring &caption) override;
    const std::wstring &Glyph() const
    {
        return glyph_.Get();
    }
    // The picture of images at index (its own images; an action's image index takes over once the
    // button has an action).
    void SetPicture(Ui::TImageList *images, int index);
    // A picture is there to show: a one-letter text glyph then stays hidden.
    bool ShowsPicture() const;
    const std::wstring &Label() const
    {
        return label_.Get();
    }

  protected:
    void ActionChanged(Ui::TAction &action) override;

  private:
    std::wstring ShownCaption() const;

    // The same glyphs and help labels stand on every pane's strip: one copy for all.
    Ui::TSharedText glyph_;
    Ui::TSharedText label_;
    bool shown_ = true;
};

// A size x size button with margins of 1, aligned to the left or right of parent's others; a
// windowless one is painted by parent in its own window.
TGlyphButton *AddGlyphButton(Ui::TComponent *owner, Ui::TControl *parent, const std::wstring &name,
                             const std::wstring &glyph, Ui::TAlign align, int size, bool windowless = false);

// The picture of images at index on a glyph button; other buttons take it as their image.
void SetButtonPicture(Ui::TSpeedButton *button, Ui::TImageList *images, int index);

// With enable the button shows text (in "Segoe UI" from Windows Vista on), is as wide as text plus
// 30 pixels and not flat; without, the text goes, the button is width wide (its height when width
// is 0) and flat again.
void SetButtonCaption(Ui::TSpeedButton *button, bool enable, const std::wstring &text, int width);

// The width of text in control's font.
int ControlTextWidth(const Ui::TControl &control, const std::wstring &text);

// Moves each control of order (null ones skipped) to the left end of strip's right-aligned group,
// so the group reads right to left in that order; the strip lays out once at the end.
void LineUpRightGroup(Ui::TControl *strip, const std::vector<Ui::TControl *> &order);

// Drops menu at the bottom-left corner of the button that opens it.
void DropMenuBelow(Ui::TControl *button, Ui::TPopupMenu *menu);

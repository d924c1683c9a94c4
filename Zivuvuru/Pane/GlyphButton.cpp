#include "Zivuvuru/Pane/GlyphButton.h"

#include <algorithm>

#include "Platform/Ui/Action.h"
#include "Platform/Ui/Canvas.h"
#include "Platform/Ui/Form.h"
#include "Platform/Ui/PopupMenu.h"

TGlyphButton::TGlyphButton(Ui::TComponent *owner, const std::wstring &glyph) : Ui::TSpeedButton(owner), glyph_(glyph)
{
    // Several of a strip's buttons stay hidden by the settings or until their moment.
    SetWindowWhenShown(true);
    SetCaption(glyph);
}

void TGlyphButton::SetShown(bool shown)
{
    shown_ = shown;
    Ui::TAction *a = Action();
    SetVisible(shown_ && (!a || a->Visible()));
}

void TGlyphButton::ActionChanged(Ui::TAction &action)
{
    // The action's caption is no glyph: the button keeps its own.
    const Ui::TSharedText glyph = glyph_;
    Ui::TSpeedButton::ActionChanged(action);
    glyph_ = glyph;
    Ui::TSpeedButton::SetCaption(ShownCaption());
    SetVisible(shown_ && action.Visible());
}

void TGlyphButton::SetLabel(const std::wstring &label)
{
    label_ = Ui::TSharedText(label);
    Ui::TSpeedButton::SetCaption(ShownCaption());
}

void TGlyphButton::SetCaption(const std::wstring &caption)
{
    glyph_ = Ui::TSharedText(caption);
    Ui::TSpeedButton::SetCaption(ShownCaption());
}

void TGlyphButton::SetPicture(Ui::TImageList *images, int index)
{
    SetImages(images);
    SetImageIndex(index);
    Ui::TSpeedButton::SetCaption(ShownCaption());
}

bool TGlyphButton::ShowsPicture() const
{
    Ui::TImageList *images = Images();
    return images && ImageIndex() >= 0 && images->Picture(ImageIndex());
}

std::wstring TGlyphButton::ShownCaption() const
{
    // A text glyph is one letter; a longer caption (a filter's name, the search button's text)
    // stands beside the picture.
    const std::wstring &label = label_.Get();
    const std::wstring glyph = ShowsPicture() && glyph_.Get().size() <= 1 ? std::wstring() : glyph_.Get();
    if (label.empty() || glyph.empty())
        return glyph + label;
    return glyph + L" " + label;
}

void SetButtonPicture(Ui::TSpeedButton *button, Ui::TImageList *images, int index)
{
    if (auto *b = dynamic_cast<TGlyphButton *>(button))
        b->SetPicture(images, index);
    else if (button)
    {
        button->SetImages(images);
        button->SetImageIndex(index);
    }
}

int ControlTextWidth(const Ui::TControl &control, const std::wstring &text)
{
    HDC dc = GetDC(nullptr);
    int width = 0;
    {
        Ui::TCanvas canvas(dc);
        canvas.SetFont(control.Font());
        width = canvas.TextWidth(text);
    }
    ReleaseDC(nullptr, dc);
    return width;
}

void LineUpRightGroup(Ui::TControl *strip, const std::vector<Ui::TControl *> &order)
{
    if (!strip)
        return;
    strip->DisableAlign();
    for (Ui::TControl *control : order)
    {
        if (!control)
            continue;
        int leftEnd = strip->Width();
        for (size_t i = 0; i < strip->ControlCount(); ++i)
        {
            Ui::TControl *other = strip->Controls(i);
            if (other != control && other->Align() == Ui::TAlign::alRight)
                leftEnd = std::min(leftEnd, other->Left());
        }
        control->SetLeft(leftEnd - control->Width() - 1);
    }
    strip->EnableAlign();
}

void DropMenuBelow(Ui::TControl *button, Ui::TPopupMenu *menu)
{
    if (!button || !menu || !button->HostHandle())
        return;
    const POINT at = button->ClientToScreen({0, button->Height()});
    menu->Popup(at.x, at.y);
}

void SetButtonCaption(Ui::TSpeedButton *button, bool enable, const std::wstring &text, int width)
{
    if (!button)
        return;
    auto *glyphButton = dynamic_cast<TGlyphButton *>(button);
    if (enable)
    {
        if (Ui::IsWindowsVistaOrLater())
            button->FontForChange().SetName(L"Segoe UI");
        if (glyphButton)
            glyphButton->SetLabel(text);
        else
            button->SetCaption(text);
        // The text glyph stands where a picture would: the 30 pixels hold a one-letter glyph and the
        // margins; a longer one (a filter's name) takes its own width.
        const int glyphRoom = glyphButton && !(glyphButton->ShowsPicture() && glyphButton->Glyph().size() <= 1)
                                  ? std::max(30, ControlTextWidth(*button, glyphButton->Glyph() + L" ") + 14)
                                  : 30;
        button->SetWidth(ControlTextWidth(*button, text) + glyphRoom);
        button->SetFlat(false);
        return;
    }
    if (glyphButton)
        glyphButton->SetLabel(L"");
    else
        button->SetCaption(L"");
    if (!width && glyphButton && glyphButton->Glyph().size() > 1)
        width = ControlTextWidth(*button, glyphButton->Glyph()) + 30;
    button->SetWidth(width ? width : button->Height());
    button->SetFlat(true);
}

TGlyphButton *AddGlyphButton(Ui::TComponent *owner, Ui::TControl *parent, const std::wstring &name,
                             const std::wstring &glyph, Ui::TAlign align, int size, bool windowless)
{
    auto *b = Ui::Own<TGlyphButton>(owner, glyph);
    b->SetWindowless(windowless);
    b->SetName(name);
    b->SetFlat(true);
    // The align engine orders a group by its members' places: each new left button starts right of
    // the ones before it, each new right button left of them.
    int left = 0;
    if (align == Ui::TAlign::alLeft)
        for (size_t i = 0; i < parent->ControlCount(); ++i)
            left = std::max(left, parent->Controls(i)->Left() + parent->Controls(i)->Width() + 1);
    b->SetBounds(left, 0, size, size);
    b->SetAlignWithMargins(true);
    b->SetMargins(1, 1, 1, 1);
    b->SetAlign(align);
    b->SetShowHint(true);
    b->SetParent(parent);
    return b;
}

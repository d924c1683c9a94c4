#include "Zivuvuru/GlyphButton.h"

#include <algorithm>

#include "Platform/Ui/Action.h"

TGlyphButton::TGlyphButton(Ui::TComponent *owner, const std::wstring &glyph) : Ui::TSpeedButton(owner), glyph_(glyph)
{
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
    Ui::TSpeedButton::ActionChanged(action);
    SetCaption(glyph_);
    SetVisible(shown_ && action.Visible());
}

TGlyphButton *AddGlyphButton(Ui::TComponent *owner, Ui::TControl *parent, const std::wstring &name,
                             const std::wstring &glyph, Ui::TAlign align, int size)
{
    auto *b = Ui::Own<TGlyphButton>(owner, glyph);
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

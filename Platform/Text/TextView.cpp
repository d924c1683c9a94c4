#include "Platform/Text/TextView.h"

namespace Text
{

struct TTextView::Impl
{
    std::wstring text;
    std::optional<Language> language;
    bool wordWrap = false;
};

TTextView::TTextView(Ui::TComponent *owner) : Ui::TControl(owner), impl_(std::make_unique<Impl>())
{
}

TTextView::~TTextView() = default;

void TTextView::SetText(std::wstring text)
{
    impl_->text = std::move(text);
    Invalidate();
}

const std::wstring &TTextView::Text() const
{
    return impl_->text;
}

void TTextView::Clear()
{
    SetText(L"");
}

void TTextView::SetLanguage(std::optional<Language> language)
{
    impl_->language = language;
}

std::optional<Language> TTextView::CurrentLanguage() const
{
    return impl_->language;
}

void TTextView::SetWordWrap(bool wrap)
{
    impl_->wordWrap = wrap;
}

bool TTextView::WordWrap() const
{
    return impl_->wordWrap;
}

int TTextView::LineCount() const
{
    return 0;
}

int TTextView::TopLine() const
{
    return 0;
}

void TTextView::SetTopLine(int)
{
}

std::wstring TTextView::SelectedText() const
{
    return {};
}

void TTextView::SelectAll()
{
}

int TTextView::LastPaintedRows() const
{
    return 0;
}

void TTextView::CreateParams(Ui::TCreateParams &params)
{
    Ui::TControl::CreateParams(params);
}

void TTextView::Paint(Ui::TCanvas &canvas)
{
    Ui::TControl::Paint(canvas);
}

void TTextView::Resize()
{
    Ui::TControl::Resize();
}

void TTextView::WndProc(Rtl::WindowMessage &msg)
{
    Ui::TControl::WndProc(msg);
}

} // namespace Text

/*
 * Shows the program's main log in a window built entirely in code. ShowDebugWindow is the way in:
 * it moves itself to the main thread, makes the form on first use, has the logger save its lines,
 * then loads the log files, shows the form and scrolls to the end. The buttons work on the pane's
 * text alone, so clearing it leaves the files as they are and the next ShowDebugWindow fills it
 * again.
 */
#include "Common/DebugForm.h"

#include "Common/Logger.h"
#include "Common/XFile.h"
#include "Platform/Runtime/Exception.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/Runtime/Thread.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/Clipboard.h"

namespace
{

// Empty until ShowDebugWindow first makes the form; DebugForm hands out what it holds, so callers
// must expect null.
Ui::ComponentRef<TDebugForm> debugForm;

// The right anchor without a left one keeps a button's width and its distance from the right edge
// when the window is resized.
Ui::TSpeedButton *NewButton(TDebugForm *form, const std::wstring &caption, int left, int width)
{
    auto *b = Ui::CreateControl<Ui::TSpeedButton>(form, form->pnlTop);
    b->SetBounds(left, 3, width, 19);
    b->SetCaption(caption);
    b->SetFlat(true);
    b->SetAnchors(Ui::akTop | Ui::akRight);
    return b;
}

} // namespace

TDebugForm::TDebugForm(Ui::TComponent *owner) : Ui::TForm(owner)
{
    SetCaption(L"Debug window");
    SetPosition(Ui::TPosition::poScreenCenter);
    SetClientWidth(711);
    SetClientHeight(297);
    Ui::TFont font;
    font.SetName(L"Tahoma");
    font.SetSize(8);
    SetFont(font);

    pnlTop = Ui::CreateControl<Ui::TPanel>(this, this);
    pnlTop->SetBevelOuter(Ui::TBevelCut::bvNone);
    pnlTop->SetBounds(0, 0, 711, 25);
    pnlTop->SetAlign(Ui::TAlign::alTop);

    // Right edge of the strip, left to right: filter box, "Copy filtered", "Copy all", "Clear all".
    int x = 711 - 4 - (81 + 74 + 52 + 52 + 3 * 2);
    // With the numbers above x starts at 711 - 4 - 265 = 442. The buttons then stand at 525, 601
    // and 655, and the last one ends at 707, 4 short of the edge. A changed width must be changed
    // in the sum too.
    edtFilter = Ui::CreateControl<Ui::TEdit>(this, pnlTop);
    edtFilter->SetBounds(x, 3, 81, 19);
    edtFilter->SetAnchors(Ui::akTop | Ui::akRight);
    x += 81 + 2;
    SpTBXSpeedButton3 = NewButton(this, L"Copy filtered", x, 74);
    x += 74 + 2;
    SpTBXSpeedButton2 = NewButton(this, L"Copy all", x, 52);
    x += 52 + 2;
    SpTBXSpeedButton1 = NewButton(this, L"Clear all", x, 52);
    SpTBXSpeedButton1->OnClick = [this](Ui::TComponent *s) { SpTBXSpeedButton1Click(s); };
    SpTBXSpeedButton2->OnClick = [this](Ui::TComponent *s) { SpTBXSpeedButton2Click(s); };
    SpTBXSpeedButton3->OnClick = [this](Ui::TComponent *s) { SpTBXSpeedButton3Click(s); };

    memLog = Ui::CreateControl<Ui::TMemo>(this, this);
    memLog->SetScrollBars(Ui::TScrollStyle::ssVertical);
    Ui::TFont mono;
    mono.SetName(L"Courier New");
    mono.SetHeight(-12);
    memLog->SetFont(mono);
    memLog->SetAlign(Ui::TAlign::alClient);

    // Must come after the caption is set above, because it appends the application's title to it.
    FormCreate();
}

void TDebugForm::FormCreate()
{
    SetCaption(Caption() + L" - " + Ui::Application().Title());
}

void TDebugForm::SpTBXSpeedButton1Click(Ui::TComponent *)
{
    memLog->Clear();
}

void TDebugForm::SpTBXSpeedButton2Click(Ui::TComponent *)
{
    if (!Ui::SetClipboardText(memLog->Text()))
        XLog::Error(L"TDebugForm.SpTBXSpeedButton2Click", L"Clipboard fail", {}, GetLastError());
}

void TDebugForm::SpTBXSpeedButton3Click(Ui::TComponent *)
{
    std::wstring filter = Rtl::Trim(edtFilter->Text());
    // The clipboard is read before it is overwritten below. When it holds no text either, the
    // filter stays empty and FilterLogLines returns the whole log.
    if (filter.empty())
        filter = Rtl::Trim(Ui::ClipboardText());
    if (!Ui::SetClipboardText(FilterLogLines(memLog->Lines(), filter)))
        XLog::Error(L"TDebugForm.SpTBXSpeedButton3Click", L"Clipboard fail", {}, GetLastError());
}

bool TDebugForm::LoadLogs(const std::wstring &logFolder, const std::wstring &baseName)
{
    std::wstring mainLog = logFolder + baseName + L".log";
    if (logFolder.empty() || !XFile::FileExists(mainLog))
        return false;
    // The older file goes in first, so the pane reads from old to new. A file that fails to load
    // is logged and the rest is still shown; the result is true even then.
    Rtl::StringList lines;
    std::wstring prevLog = logFolder + baseName + L"_prev.log";
    if (XFile::FileExists(prevLog) && !lines.LoadFromFile(prevLog))
        XLog::Error(L"ShowDebugWindow", L"LoadFromFile fail", prevLog, GetLastError());
    Rtl::StringList current;
    if (!current.LoadFromFile(mainLog))
        XLog::Error(L"ShowDebugWindow", L"LoadFromFile fail", mainLog, GetLastError());
    lines.AddStrings(current);
    memLog->SetLines(lines);
    return true;
}

void TDebugForm::ScrollToEnd()
{
    // The scroll is counted in lines: 200 lines scroll by 199. With one line or none there is
    // nowhere to go.
    int count = memLog->LineCount();
    if (count > 1)
        memLog->ScrollLines(count - 1);
}

std::wstring FilterLogLines(const Rtl::StringList &lines, const std::wstring &filter)
{
    if (filter.empty())
        return lines.Text();
    std::wstring result;
    for (const auto &line : lines)
        if (line.find(filter) != std::wstring::npos)
            result += line + L"\r\n";
    return result;
}

TDebugForm *DebugForm()
{
    return debugForm.Get();
}

void ShowDebugWindow()
{
    if (!Rtl::IsMainThread())
    {
        // Runs this function again on the main thread, where the form may be made and touched.
        Rtl::Synchronize([] { ShowDebugWindow(); });
        return;
    }
    try
    {
        if (!debugForm)
            debugForm = Ui::Own<TDebugForm>(&Ui::Application());
        TDebugForm *form = debugForm.Get();
        // Must precede LoadLogs, which sees only what has reached the files.
        XLog::SaveAllLogs(false);
        form->LoadLogs(XLog::GetLogFolder(), GetLogFileBaseName());
        form->Show();
        form->ScrollToEnd();
        if (form->Showing())
            form->BringToForeground();
    }
    catch (...)
    {
        // Any failure ends here as a log line; the caller is not told.
        XLog::Error(L"ShowDebugWindow", L"Common error", Rtl::ExceptionMessage(std::current_exception()));
    }
}

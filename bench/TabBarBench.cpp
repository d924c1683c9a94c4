// What painting the tab bar costs against the least a strip of tabs needs, side by side in one run:
// a 50-tab bar with the program's painter (layout, off-screen bitmap, icons, numbers) painted into
// a memory DC, against a bare FillRect + DrawText of the same captions at the same places with the
// same font. The rounds interleave and the medians count. The icons are measured both ways: as the
// painter copies them now, and drawn straight from the list at the same places onto the bar
// painted without its list, which is what painting them used to cost. On screen as well: the bar
// invalidated and updated (its paint goes through its off-screen picture) against a bare window
// whose paint does the same FillRect + DrawText through BeginPaint.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Ui/Canvas.h"
#include "Platform/Ui/Form.h"
#include "Platform/Ui/ImageList.h"
#include "Zivuvuru/Tabs/JvTabBar.h"
#include "Zivuvuru/Tabs/JvTabBarLayout.h"
#include "Zivuvuru/Tabs/JvTabBarXPPainter.h"

namespace
{

using Clock = std::chrono::steady_clock;

constexpr int Rounds = 21;
constexpr int PaintsPerRound = 50;
constexpr int Tabs = 50;
constexpr int Width = 1200;
constexpr int Height = 24;

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// What the bare window paints: the strip's colour and the captions at the bar's places.
struct BareStrip
{
    const Ui::TFont *Font = nullptr;
    Ui::TColor Color = 0;
    const std::vector<RECT> *Rects = nullptr;
    const std::vector<std::wstring> *Captions = nullptr;

    void Paint(HDC dc) const
    {
        Ui::TCanvas canvas(dc);
        canvas.SetFont(*Font);
        canvas.SetBrushColor(Color);
        canvas.FillRect({0, 0, Width, Height});
        canvas.SetBrushClear(true);
        for (size_t t = 0; t < Rects->size(); ++t)
            canvas.TextRect((*Rects)[t], (*Captions)[t], DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    }
};
BareStrip bareStrip;

LRESULT CALLBACK BareProc(HWND wnd, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_ERASEBKGND)
        return 1;
    if (msg == WM_PAINT)
    {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(wnd, &ps);
        bareStrip.Paint(dc);
        EndPaint(wnd, &ps);
        return 0;
    }
    return DefWindowProcW(wnd, msg, wp, lp);
}

double OnScreenMs(HWND wnd)
{
    Clock::time_point t0 = Clock::now();
    for (int i = 0; i < PaintsPerRound; ++i)
    {
        InvalidateRect(wnd, nullptr, FALSE);
        UpdateWindow(wnd);
    }
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count() / PaintsPerRound;
}

} // namespace

int main()
{
    Ui::TForm form(nullptr);
    form.SetBounds(0, 0, Width + 40, 100);
    auto *painter = Ui::Own<TJvTabBarXPPainter>(&form);
    auto *images = Ui::Own<Ui::TImageList>(&form, 16, 16);
    images->AddIcon(LoadIconW(nullptr, IDI_APPLICATION));
    images->AddIcon(LoadIconW(nullptr, IDI_INFORMATION));
    // The same bar twice: with the icons, and without them to show what the icons cost.
    auto makeBar = [&](int top, bool icons) {
        auto *b = Ui::Own<TJvTabBar>(&form);
        b->SetParent(&form);
        b->SetAlign(Ui::TAlign::alNone);
        b->SetBounds(0, top, Width, Height);
        b->SetPainter(painter);
        if (icons)
            b->SetImages(images);
        b->BackgroundColor = 0xE0C8B0;
        for (int i = 0; i < Tabs; ++i)
        {
            std::wstring caption = L"Folder number " + std::to_wstring(i + 1);
            b->AddTab(caption, L"C:\\Bench\\" + caption)->SetImageIndex(i % 2);
        }
        b->EndUpdate();
        return b;
    };
    TJvTabBar *bar = makeBar(0, true);
    TJvTabBar *plain = makeBar(Height + 4, false);
    form.Show();

    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, Width, Height);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(mem, bitmap);

    // The bare strip paints the tabs the bar shows, at the bar's places.
    std::vector<RECT> rects;
    std::vector<std::wstring> captions;
    for (int i = 0; i < Tabs; ++i)
    {
        RECT r = bar->Tabs(i)->DisplayRect();
        if (r.left >= bar->BarWidth())
            break;
        rects.push_back(r);
        captions.push_back(TabBarLayout::NumberPrefix(i, Tabs) + bar->Tabs(i)->Caption());
    }

    // Where the bar shows icons: a shown tab's icon place, as the painter puts it.
    std::vector<std::pair<POINT, int>> icons;
    for (size_t t = 0; t < rects.size(); ++t)
        icons.push_back({{rects[t].left + bar->Scale(4), rects[t].top + (rects[t].bottom - rects[t].top - 16) / 2},
                         bar->Tabs(static_cast<int>(t))->ImageIndex()});

    bareStrip = {&bar->Font(), bar->BackgroundColor, &rects, &captions};
    WNDCLASSW cls{};
    cls.lpfnWndProc = BareProc;
    cls.hInstance = GetModuleHandleW(nullptr);
    cls.lpszClassName = L"TabBarBenchBare";
    RegisterClassW(&cls);
    HWND bare = CreateWindowExW(0, cls.lpszClassName, L"", WS_CHILD | WS_VISIBLE, 0, 2 * (Height + 4), Width, Height,
                                form.Handle(), nullptr, cls.hInstance, nullptr);

    std::vector<double> barMs, plainMs, bareMs, listMs, screenBarMs, screenBareMs;
    for (int round = 0; round < Rounds; ++round)
    {
        Clock::time_point t0 = Clock::now();
        for (int i = 0; i < PaintsPerRound; ++i)
            SendMessageW(bar->Handle(), WM_PAINT, reinterpret_cast<WPARAM>(mem), 0);
        Clock::time_point t1 = Clock::now();
        for (int i = 0; i < PaintsPerRound; ++i)
            SendMessageW(plain->Handle(), WM_PAINT, reinterpret_cast<WPARAM>(mem), 0);
        Clock::time_point t1b = Clock::now();
        for (int i = 0; i < PaintsPerRound; ++i)
        {
            Ui::TCanvas canvas(mem);
            canvas.SetFont(bar->Font());
            canvas.SetBrushColor(bar->BackgroundColor);
            canvas.FillRect({0, 0, Width, Height});
            canvas.SetBrushClear(true);
            for (size_t t = 0; t < rects.size(); ++t)
                canvas.TextRect(rects[t], captions[t], DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
        }
        Clock::time_point t2 = Clock::now();
        for (int i = 0; i < PaintsPerRound; ++i)
        {
            SendMessageW(plain->Handle(), WM_PAINT, reinterpret_cast<WPARAM>(mem), 0);
            for (const auto &icon : icons)
                images->Draw(mem, icon.first.x, icon.first.y, icon.second);
        }
        Clock::time_point t3 = Clock::now();
        screenBarMs.push_back(OnScreenMs(bar->Handle()));
        screenBareMs.push_back(OnScreenMs(bare));
        listMs.push_back(std::chrono::duration<double, std::milli>(t3 - t2).count() / PaintsPerRound);
        barMs.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count() / PaintsPerRound);
        plainMs.push_back(std::chrono::duration<double, std::milli>(t1b - t1).count() / PaintsPerRound);
        bareMs.push_back(std::chrono::duration<double, std::milli>(t2 - t1b).count() / PaintsPerRound);
    }
    SelectObject(mem, old);
    DeleteObject(bitmap);
    DeleteDC(mem);

    double a = Median(barMs), p = Median(plainMs), b = Median(bareMs), l = Median(listMs);
    std::printf("tab bar, %d tabs (%zu shown), one paint:       median %.3f ms\n", Tabs, rects.size(), a);
    std::printf("the same bar without its image list:          median %.3f ms\n", p);
    std::printf("bare FillRect + DrawText of the same captions: median %.3f ms\n", b);
    std::printf("bar without its list + its %zu icons drawn straight from the list: median %.3f ms\n", icons.size(), l);
    std::printf("ratio bar / bare: %.2f (without icons %.2f, icons straight from the list %.2f)\n", b > 0 ? a / b : 0.0,
                b > 0 ? p / b : 0.0, b > 0 ? l / b : 0.0);
    double sa = Median(screenBarMs), sb = Median(screenBareMs);
    std::printf("on screen, invalidated and updated: bar median %.3f ms, bare window median %.3f ms, ratio %.2f\n", sa,
                sb, sb > 0 ? sa / sb : 0.0);
    DestroyWindow(bare);
    return 0;
}

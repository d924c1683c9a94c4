// What the preview's text costs, side by side in one run: a 1 MB source file read on the loader's
// worker, handed to the text view and painted once, against a bare ReadFile and SetWindowTextW into
// a multi-line EDIT control of the same size, painted once. The rounds interleave and the medians
// count. For information: our own figures for a 20 MB file, and the first jump to its end (the
// highlighter walks every line once; the bare EDIT takes many seconds there under Wine). Scratch files go to a folder
// under the temporary folder.
#include <windows.h>

#include <commctrl.h>
#include <ole2.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Runtime/Thread.h"
#include "Platform/Text/TextFile.h"
#include "Platform/Text/TextView.h"
#include "Platform/Ui/Application.h"
#include "Platform/Ui/Form.h"
#include "bench/BenchSupport.h"

namespace
{

using namespace BenchSupport;

constexpr int Rounds = 9;
constexpr uint64_t MaxBytes = 20971520;

// C++ of about size bytes: keywords, comments, strings and numbers on every few lines.
std::string SourceText(size_t size)
{
    static const char *const lines[] = {
        "// Adds the values of a row and keeps the largest one seen.\r\n",
        "static int SumRow(const std::vector<int> &row, int &largest)\r\n",
        "{\r\n",
        "    int sum = 0; /* the running total */\r\n",
        "    for (int value : row)\r\n",
        "    {\r\n",
        "        sum += value * 3 + 0x10;\r\n",
        "        if (value > largest)\r\n",
        "            largest = value; // \"largest\" so far\r\n",
        "    }\r\n",
        "    return sum;\r\n",
        "}\r\n",
    };
    std::string text;
    text.reserve(size + 100);
    for (size_t i = 0; text.size() < size; ++i)
        text += lines[i % (sizeof(lines) / sizeof(lines[0]))];
    text.resize(size);
    return text;
}

void WriteFileBytes(const std::wstring &path, const std::string &bytes)
{
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(h);
}

// The loader reads, the view takes the text and paints once.
double OwnPreview(Text::TTextLoader &loader, Text::TTextView &view, const std::wstring &path)
{
    view.Clear();
    view.Repaint();
    PumpFor(30);
    bool done = false;
    const Clock::time_point start = Clock::now();
    loader.Load(path, MaxBytes, [&](const std::wstring &, bool ok, std::wstring &text, DWORD) {
        if (ok)
            view.SetText(std::move(text));
        view.Repaint();
        done = true;
    });
    PumpUntil([&] { return done; });
    return Ms(start, Clock::now());
}

// ReadFile, the conversion SetWindowTextW needs, SetWindowTextW and one paint.
double BareEdit(HWND edit, const std::wstring &path)
{
    SetWindowTextW(edit, L"");
    UpdateWindow(edit);
    PumpFor(30);
    const Clock::time_point start = Clock::now();
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    LARGE_INTEGER size{};
    GetFileSizeEx(h, &size);
    std::string bytes(static_cast<size_t>(size.QuadPart), '\0');
    DWORD got = 0;
    ReadFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
    CloseHandle(h);
    int n = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(got), nullptr, 0);
    std::wstring text(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(got), text.data(), n);
    SetWindowTextW(edit, text.c_str());
    RedrawWindow(edit, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    return Ms(start, Clock::now());
}

} // namespace

int main()
{
    StartBenchProgram();

    const std::wstring folder = RunFolder(L"qz-preview-bench");
    const std::wstring small = folder + L"one-mb.cpp", large = folder + L"twenty-mb.cpp";
    WriteFileBytes(small, SourceText(1 << 20));
    WriteFileBytes(large, SourceText(MaxBytes));

    {
        Ui::TForm form(nullptr);
        form.SetBounds(0, 0, 800, 600);
        auto *view = Ui::CreateControl<Text::TTextView>(&form, &form);
        view->SetAlign(Ui::TAlign::alClient);
        view->SetLanguage(Text::Language::Cpp);
        form.Show();
        HWND bare = CreateWindowExW(0, L"BUTTON", L"bare", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 820, 0, 800, 600, nullptr,
                                    nullptr, GetModuleHandleW(nullptr), nullptr);
        HWND edit = CreateWindowExW(0, L"EDIT", L"",
                                    WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_READONLY |
                                        ES_AUTOVSCROLL | ES_AUTOHSCROLL,
                                    0, 0, 780, 560, bare, nullptr, GetModuleHandleW(nullptr), nullptr);
        SendMessageW(edit, EM_SETLIMITTEXT, 0x7FFFFFFE, 0);
        Text::TTextLoader loader;
        PumpFor(200);

        std::vector<double> own, plain;
        for (int round = 0; round < Rounds; ++round)
        {
            own.push_back(OwnPreview(loader, *view, small));
            plain.push_back(BareEdit(edit, small));
        }
        const double ownMs = Median(own), plainMs = Median(plain);
        std::printf("1 MB preview: loader + SetText + paint %.1f ms, bare ReadFile + SetWindowTextW %.1f ms, "
                    "ratio %.2f (goal <= 2)\n",
                    ownMs, plainMs, Ratio(ownMs, plainMs));

        std::vector<double> ownLarge, toEnd;
        for (int round = 0; round < 3; ++round)
        {
            ownLarge.push_back(OwnPreview(loader, *view, large));
            const Clock::time_point start = Clock::now();
            view->SetTopLine(INT_MAX);
            view->Repaint();
            toEnd.push_back(Ms(start, Clock::now()));
        }
        std::printf("20 MB (information): loader + SetText + paint %.1f ms; first jump to the end %.1f ms\n",
                    Median(ownLarge), Median(toEnd));
        DestroyWindow(bare);
    }
    RemoveFolder(folder);
    OleUninitialize();
    return 0;
}

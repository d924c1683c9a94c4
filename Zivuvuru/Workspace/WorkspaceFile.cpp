#include "Zivuvuru/Workspace/WorkspaceFile.h"

#include <windows.h>

#include <oleauto.h>

#include "Common/ConfigFiles.h"
#include "Common/Globals.h"
#include "Common/Logger.h"
#include "Common/XFile.h"
#include "Platform/Runtime/MemIniFile.h"
#include "Platform/Runtime/Strings.h"
#include "Zivuvuru/Settings/Common.h"
#include "Zivuvuru/Workspace/WorkspaceList.h"

namespace
{

constexpr wchar_t kSettings[] = L"Settings";
// The order is that of TWorkspaceSnapshot::Cells, since reader and writer both pair the two by
// index; a reordering would move the tabs of existing files to other cells. The 12 characters just
// hold "RightBottom" and its terminator.
constexpr wchar_t kCells[WorkspaceCellCount][12] = {L"LeftTop", L"LeftBottom", L"RightTop", L"RightBottom"};
// No screen is this large; a bigger size comes from a damaged or hand-edited file.
constexpr int kMaxSize = 32767;
// Bounds the allocation and the loop over tabs, so that a damaged Count of 2000000000 cannot
// exhaust memory.
constexpr int kMaxTabs = 1000;
// Must stay equal to WorkspaceIconCount of the editor rules: if only that one grew, a newly
// offered icon would be saved and then read back as icon 1.
constexpr int kIconCount = 26;

// A static inside the function is built on first use, so the hook is ready whatever the order in
// which other static objects are initialised.
std::function<TDateTime()> &NowHook()
{
    static std::function<TDateTime()> hook;
    return hook;
}

// The time is local, not UTC, and is cut to whole seconds, the finest step the stored text can
// hold.
TDateTime Now()
{
    if (NowHook())
        return NowHook()();
    SYSTEMTIME t;
    GetLocalTime(&t);
    t.wMilliseconds = 0;
    double d = 0;
    SystemTimeToVariantTime(&t, &d);
    return d;
}

// Reads the values of one file and logs every value it has to replace.
class Reader
{
  public:
    Reader(const Rtl::MemIniFile &ini, const wchar_t *logName) : ini_(ini), logName_(logName)
    {
    }

    // def when absent or not a number; a present value outside [low, high] gives fallback.
    int Ranged(const std::wstring &section, const wchar_t *key, int def, int low, int high, int fallback) const
    {
        // A missing key passes through the same range check, so def itself must lie within [low,
        // high]; otherwise each file without the key would log an error.
        const int v = ini_.ReadInteger(section, key, def);
        if (v >= low && v <= high)
            return v;
        // The fallback need not be the nearest limit: a WidthProportionTop of 120 becomes 50, not
        // 99.
        Clamped(section, key, v, fallback);
        return fallback;
    }
    // A size in pixels; absent, non-positive or absurd: none.
    std::optional<int> Size(const std::wstring &section, const wchar_t *key) const
    {
        // Asking for the key first keeps a missing size out of the log, while a present one that
        // is no number reads as 0 and is logged below.
        if (!ini_.ValueExists(section, key))
            return std::nullopt;
        const int v = ini_.ReadInteger(section, key, 0);
        if (v > 0 && v <= kMaxSize)
            return v;
        // Logs the raw text, because the number alone would show 0 for any text that is not
        // numeric.
        XLog::Error(logName_, L"Wrong size",
                    Rtl::Format(L"%s [%s] %s=%s", {ini_.FileName(), section, key, ini_.ReadString(section, key)}));
        return std::nullopt;
    }
    void Clamped(const std::wstring &section, const wchar_t *key, int value, int fallback) const
    {
        XLog::Error(logName_, L"Value out of range",
                    Rtl::Format(L"%s [%s] %s=%d -> %d", {ini_.FileName(), section, key, value, fallback}));
    }

    // Both members are borrowed, so a Reader must not outlive the ini file and the log name it was
    // made with.
    const Rtl::MemIniFile &ini_;
    const wchar_t *logName_;
};

// The section name of each of a workspace's many tabs, without the general formatting.
void AppendDecimal(std::wstring &text, int n)
{
    // Room for the 10 digits of the largest int. They are produced last digit first, so 305 is
    // stored as 5, 0, 3 and appended backwards. The do loop runs at least once, which makes 0 come
    // out as "0"; n must not be negative.
    wchar_t digits[12];
    int count = 0;
    do
    {
        digits[count++] = static_cast<wchar_t>(L'0' + n % 10);
        n /= 10;
    } while (n > 0);
    while (count > 0)
        text += digits[--count];
}

// 2000 and 2024 are leap years; 1900 is not.
bool IsLeapYear(int y)
{
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// "YYYY-MM-DDTHH:MM:SS" exactly, as written.
bool IsoToDateTime(const std::wstring &text, TDateTime &out)
{
    // Checking the length first makes every fixed index below valid, including those used by num.
    if (text.size() != 19 || text[4] != L'-' || text[7] != L'-' || text[10] != L'T' || text[13] != L':' ||
        text[16] != L':')
        return false;
    // Takes digits only, so a sign or a blank within a field is refused. With four digits at most,
    // v cannot overflow.
    auto num = [&](size_t from, size_t len, int &v) {
        v = 0;
        for (size_t i = from; i < from + len; ++i)
        {
            if (text[i] < L'0' || text[i] > L'9')
                return false;
            v = v * 10 + (text[i] - L'0');
        }
        return true;
    };
    int y, mo, d, h, mi, s;
    if (!num(0, 4, y) || !num(5, 2, mo) || !num(8, 2, d) || !num(11, 2, h) || !num(14, 2, mi) || !num(17, 2, s))
        return false;
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // OLE dates begin with the year 100. The month has to be checked here, before it serves as an
    // index into kDays.
    if (y < 100 || mo < 1 || mo > 12 || d < 1 || h > 23 || mi > 59 || s > 59)
        return false;
    // For February 2024 the limit is 28 + 1, so the 29th passes and the 30th is refused; in 2023
    // the 29th is refused too.
    if (d > kDays[mo - 1] + (mo == 2 && IsLeapYear(y) ? 1 : 0))
        return false;
    SYSTEMTIME t{};
    t.wYear = static_cast<WORD>(y);
    t.wMonth = static_cast<WORD>(mo);
    t.wDay = static_cast<WORD>(d);
    t.wHour = static_cast<WORD>(h);
    t.wMinute = static_cast<WORD>(mi);
    t.wSecond = static_cast<WORD>(s);
    return SystemTimeToVariantTime(&t, &out) != FALSE;
}

} // namespace

// An index outside the four cells gives empty text, not null.
const wchar_t *WorkspaceCellSection(int cell)
{
    return cell >= 0 && cell < WorkspaceCellCount ? kCells[cell] : L"";
}

std::wstring WorkspaceFileName(const std::wstring &id)
{
    return WorkspaceFileNameIn(ZivuvuruConfigurationFolder, id);
}

// Zero padding gives the fixed 19 characters that IsoToDateTime insists on: 9 March 2026, 7:05
// becomes "2026-03-09T07:05:00". A value outside the OLE date range gives empty text.
std::wstring WorkspaceTimeToText(TDateTime time)
{
    SYSTEMTIME t{};
    if (!VariantTimeToSystemTime(time, &t))
        return {};
    return Rtl::Format(L"%.4d-%.2d-%.2dT%.2d:%.2d:%.2d", {t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond});
}

// The fixed form is tried first because its meaning does not depend on the user's locale. Text of
// that shape with an impossible date, such as month 13, still goes to the locale parser before it
// is given up.
TDateTime WorkspaceTimeFromText(const std::wstring &text, const wchar_t *logName)
{
    TDateTime d = 0;
    if (IsoToDateTime(text, d))
        return d;
    // Older files hold the date and time in the user's locale format.
    DATE date = 0;
    std::wstring buffer = text;
    if (!text.empty() && SUCCEEDED(VarDateFromStr(buffer.data(), LOCALE_USER_DEFAULT, 0, &date)))
        return date;
    XLog::Error(logName, L"Wrong LastTimeOpen", text);
    return 0;
}

TDateTime ReadWorkspaceLastTimeOpen(const Rtl::MemIniFile &ini, const wchar_t *logName)
{
    if (!ini.ValueExists(kSettings, L"LastTimeOpen"))
        return 0;
    return WorkspaceTimeFromText(ini.ReadString(kSettings, L"LastTimeOpen"), logName);
}

TWorkspaceSnapshot ReadWorkspaceSnapshot(const Rtl::MemIniFile &ini, const wchar_t *logName)
{
    const Reader r(ini, logName);
    const std::wstring settings = kSettings;
    TWorkspaceSnapshot s;
    s.Name = ini.ReadString(settings, L"Name");
    // An empty name does not stop the load; it is logged and the snapshot carries it on, so the
    // caller has to cope with it.
    if (s.Name.empty())
        XLog::Error(logName, L"WorkspaceName empty", ini.FileName());
    s.WidthProportionTop = r.Ranged(settings, L"WidthProportionTop", 50, 1, 99, 50);
    s.WidthProportionBottom = r.Ranged(settings, L"WidthProportionBottom", 50, 1, 99, 50);
    s.HeightProportion = r.Ranged(settings, L"HeightProportion", 50, 1, 99, 50);
    s.WidthFavorites = r.Size(settings, L"WidthFavorites").value_or(FavoritesWidth);
    const std::optional<int> width = r.Size(settings, L"Width");
    const std::optional<int> height = r.Size(settings, L"Height");
    // The bounds count only as a whole: a file with Width=800 but no valid Height gets both
    // default sizes, and its Left and Top are not read.
    s.HasBounds = width && height;
    s.Width = s.HasBounds ? *width : DefaultWidth;
    s.Height = s.HasBounds ? *height : DefaultHeight;
    if (s.HasBounds)
    {
        s.Left = ini.ReadInteger(settings, L"Left", 0);
        s.Top = ini.ReadInteger(settings, L"Top", 0);
    }
    s.Maximized = ini.ReadBool(settings, L"Maximized", false);
    s.IconIndex = r.Ranged(settings, L"IconIndex", 1, 1, kIconCount, 1);
    s.AutoLoad = ini.ReadBool(settings, L"AutoLoad", false);
    s.SaveChanges = ini.ReadBool(settings, L"SaveChanges", false);
    s.LastTimeOpen = ReadWorkspaceLastTimeOpen(ini, logName);
    // Unlike settings.ini, where any non-zero FavoritesShowing shows the pane, a workspace file
    // shows it by default only for the value 2.
    s.ShowLeftPane = ini.ReadBool(settings, L"ShowLeftPane", FavoritesShowing == 2);
    s.ShowFavorites = ini.ReadBool(settings, L"ShowFavorites", true);
    s.ShowTree = ini.ReadBool(settings, L"ShowTree", false);
    s.ShowRecent = ini.ReadBool(settings, L"ShowRecent", false);
    s.FavoritesHeight = r.Size(settings, L"FavoritesHeight");
    s.RecentHeight = r.Size(settings, L"RecentHeight");

    for (int c = 0; c < WorkspaceCellCount; ++c)
    {
        const std::wstring section = kCells[c];
        TWorkspaceCell &cell = s.Cells[c];
        const int count = ini.ReadInteger(section, L"Count", 0);
        // A missing or zero Count is the normal sign of an empty cell and stays out of the log; a
        // negative one is logged, and the cell is left empty as well.
        if (count <= 0)
        {
            if (count < 0)
                r.Clamped(section, L"Count", count, 0);
            continue;
        }
        // Tabs beyond the limit are left out of the snapshot, so saving that snapshot again drops
        // them from the file.
        const int tabs = count > kMaxTabs ? kMaxTabs : count;
        if (tabs != count)
            r.Clamped(section, L"Count", count, tabs);
        cell.IsActive = ini.ReadBool(section, L"IsActive", false);
        cell.Width = r.Size(section, L"Width").value_or(DefaultWidth);
        cell.Tabs.resize(static_cast<size_t>(tabs));
        // One string serves all tabs of the cell: it is cut back to "LeftTop-" and given the next
        // number, so the sections run "LeftTop-0", "LeftTop-1" and so on.
        std::wstring tabSection = section + L"-";
        const size_t stem = tabSection.size();
        for (int i = 0; i < tabs; ++i)
        {
            tabSection.resize(stem);
            AppendDecimal(tabSection, i);
            cell.Tabs[i].Caption = ini.ReadString(tabSection, L"Caption");
            cell.Tabs[i].Path = ini.ReadString(tabSection, L"Path");
        }
        // At least one tab exists by now, so the range is never empty. With 3 tabs, 2 is the
        // highest valid index and a stored 3 selects tab 0.
        cell.ActiveTab = r.Ranged(section, L"ActiveTab", 0, 0, tabs - 1, 0);
    }
    return s;
}

// The snapshot is assigned only after a successful load, so on false the caller's object is
// unchanged. The loader can fail by exception or by returning null, and both end in the same log
// entry.
bool ReadWorkspaceFile(const std::wstring &fileName, TWorkspaceSnapshot &snapshot, TConfigLoad mode)
{
    std::unique_ptr<Rtl::MemIniFile> ini;
    try
    {
        ini = CheckAndLoadConfiguration(fileName, mode);
    }
    catch (const std::exception &e)
    {
        XLog::Error(L"LoadWorkspace", L"Was not loaded", fileName + L" " + Rtl::FromUtf8(e.what()));
        return false;
    }
    if (!ini)
    {
        XLog::Error(L"LoadWorkspace", L"Was not loaded", fileName);
        return false;
    }
    snapshot = ReadWorkspaceSnapshot(*ini);
    return true;
}

bool WriteWorkspaceFile(const std::wstring &fileName, const TWorkspaceSnapshot &s)
{
    constexpr wchar_t tag[] = L"SaveWorkspace";
    DropListedWorkspaceFile(fileName);
    const size_t slash = fileName.find_last_of(L"\\/");
    if (slash != std::wstring::npos && !XFile::ForceDirectories(fileName.substr(0, slash)))
    {
        XLog::Error(tag, L"ForceDirectories fail", fileName, GetLastError());
        return false;
    }
    // Starts empty instead of from the old file, so keys that the snapshot does not provide are
    // not carried over.
    Rtl::MemIniFile ini;
    ini.WriteString(kSettings, L"Name", s.Name);
    // A proportion of 0 or less is left out, and the reader then takes its default of 50 without
    // logging an error.
    if (s.WidthProportionTop > 0)
        ini.WriteInteger(kSettings, L"WidthProportionTop", s.WidthProportionTop);
    if (s.WidthProportionBottom > 0)
        ini.WriteInteger(kSettings, L"WidthProportionBottom", s.WidthProportionBottom);
    if (s.HeightProportion > 0)
        ini.WriteInteger(kSettings, L"HeightProportion", s.HeightProportion);
    ini.WriteInteger(kSettings, L"WidthFavorites", s.WidthFavorites);
    // The sizes decide here, not HasBounds. If either is 0, all four keys are left out, the next
    // read reports no bounds, and the save still goes on.
    if (s.Width != 0 && s.Height != 0)
    {
        ini.WriteInteger(kSettings, L"Width", s.Width);
        ini.WriteInteger(kSettings, L"Height", s.Height);
        ini.WriteInteger(kSettings, L"Left", s.Left);
        ini.WriteInteger(kSettings, L"Top", s.Top);
    }
    else
        XLog::Error(tag, L"Empty width/height", fileName);
    // Written only when true, since the reader takes a missing key as false.
    if (s.Maximized)
        ini.WriteBool(kSettings, L"Maximized", true);
    ini.WriteInteger(kSettings, L"IconIndex", s.IconIndex);
    ini.WriteBool(kSettings, L"AutoLoad", s.AutoLoad);
    ini.WriteBool(kSettings, L"SaveChanges", s.SaveChanges);
    ini.WriteString(kSettings, L"LastTimeOpen", WorkspaceTimeToText(Now()));
    ini.WriteBool(kSettings, L"ShowLeftPane", s.ShowLeftPane);
    ini.WriteBool(kSettings, L"ShowFavorites", s.ShowFavorites);
    ini.WriteBool(kSettings, L"ShowTree", s.ShowTree);
    ini.WriteBool(kSettings, L"ShowRecent", s.ShowRecent);
    if (s.FavoritesHeight)
        ini.WriteInteger(kSettings, L"FavoritesHeight", *s.FavoritesHeight);
    if (s.RecentHeight)
        ini.WriteInteger(kSettings, L"RecentHeight", *s.RecentHeight);

    for (int c = 0; c < WorkspaceCellCount; ++c)
    {
        const TWorkspaceCell &cell = s.Cells[c];
        // Without a section the reader finds no Count and leaves the cell empty.
        if (cell.Tabs.empty())
            continue;
        const std::wstring section = kCells[c];
        if (cell.IsActive)
            ini.WriteBool(section, L"IsActive", true);
        ini.WriteInteger(section, L"Count", static_cast<int>(cell.Tabs.size()));
        ini.WriteInteger(section, L"Width", cell.Width);
        for (size_t i = 0; i < cell.Tabs.size(); ++i)
        {
            // Must build the same names as ReadWorkspaceSnapshot, numbered from 0 and without gaps
            // up to Count - 1.
            const std::wstring tabSection = section + L"-" + Rtl::IntToStr(static_cast<long long>(i));
            ini.WriteString(tabSection, L"Caption", cell.Tabs[i].Caption);
            ini.WriteString(tabSection, L"Path", cell.Tabs[i].Path);
        }
        ini.WriteInteger(section, L"ActiveTab", cell.ActiveTab);
    }
    // Put in after the last cell, so it marks content that was built to its end.
    ini.WriteString(L"IntegrityCheckingSignature", L"Finish", L"Success");

    try
    {
        // A failed write can harm only the temporary file. The swap below is given just the final
        // name, so the ".temp" suffix must stay the one it works with.
        ini.SaveToFile(fileName + L".temp");
    }
    catch (const std::exception &e)
    {
        XLog::Error(tag, L"Save fail", fileName + L" " + Rtl::FromUtf8(e.what()));
        return false;
    }
    return FinishSavingConfiguration(fileName);
}

// Edits a copy of the file instead of writing a snapshot, so the rest of the workspace's settings
// and tabs stay as stored.
bool RefreshWorkspaceLastTimeOpen(const std::wstring &id)
{
    constexpr wchar_t tag[] = L"RefreshWorkspaceLastTimeOpen";
    const std::wstring fileName = WorkspaceFileName(id);
    const std::wstring tempName = fileName + L".temp";
    DropListedWorkspaceFile(fileName);
    if (!XFile::FileExists(fileName))
    {
        XLog::Info(tag, L"Not exists: " + fileName);
        return false;
    }
    // FALSE lets the copy replace a ".temp" left behind by an interrupted save.
    if (!CopyFileW(fileName.c_str(), tempName.c_str(), FALSE))
    {
        XLog::Error(tag, L"CopyFile fail", fileName, GetLastError());
        return false;
    }
    try
    {
        Rtl::MemIniFile ini(tempName);
        ini.WriteString(kSettings, L"LastTimeOpen", WorkspaceTimeToText(Now()));
        ini.UpdateFile();
    }
    catch (const std::exception &e)
    {
        XLog::Error(tag, L"Save fail", fileName + L" " + Rtl::FromUtf8(e.what()));
        return false;
    }
    return FinishSavingConfiguration(fileName);
}

std::wstring CloneWorkspaceFile(const std::wstring &id, const std::wstring &newName)
{
    constexpr wchar_t tag[] = L"CloneWorkspace";
    const std::wstring source = WorkspaceFileName(id);
    if (!XFile::FileExists(source))
    {
        XLog::Error(tag, L"Not exists", source);
        return {};
    }
    const std::wstring newID = GetFreeWorkspaceID();
    if (newID.empty())
        return {};
    const std::wstring target = WorkspaceFileName(newID);
    DropListedWorkspaceFile(target);
    // TRUE makes the copy fail if a file already stands under the new ID, so no other workspace is
    // overwritten.
    if (!CopyFileW(source.c_str(), target.c_str(), TRUE))
    {
        XLog::Error(tag, L"CopyFile fail", id + L" to " + newID, GetLastError());
        return {};
    }
    // The copy is edited in place, without the temporary file, because a failure can simply delete
    // it; the source is never written to.
    try
    {
        Rtl::MemIniFile ini(target);
        if (ini.ReadString(kSettings, L"Name").empty())
            XLog::Error(tag, L"Wrong config", target);
        ini.WriteString(kSettings, L"Name", newName);
        ini.UpdateFile();
    }
    catch (const std::exception &e)
    {
        XLog::Error(tag, L"Save fail", target + L" " + Rtl::FromUtf8(e.what()));
        // A copy under the old name would list the workspace twice.
        if (!DeleteFileW(target.c_str()))
            XLog::Error(tag, L"DeleteFile fail", target, GetLastError());
        return {};
    }
    return newID;
}

bool RemoveWorkspaceFiles(const std::wstring &id)
{
    const std::wstring fileName = WorkspaceFileName(id);
    DropListedWorkspaceFile(fileName);
    // The file itself goes last: while it stays, the workspace still stands for it, and its copies
    // must stay with it.
    for (const std::wstring &name : {fileName + L".temp", fileName + L".prev", fileName})
    {
        if (DeleteFileW(name.c_str()))
            continue;
        // A file that is not there counts as deleted, so a workspace without copies succeeds, and
        // so does a repeated call after a partial failure. The error code is fetched before
        // logging, which could change it.
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            continue;
        XLog::Error(L"RemoveWorkspace", L"DeleteFile fail", name, error);
        return false;
    }
    return true;
}

namespace WorkspaceFileTesting
{
// The hook stays in force until the next call replaces it, so whatever it captures must live that
// long.
void SetNow(std::function<TDateTime()> now)
{
    NowHook() = std::move(now);
}
} // namespace WorkspaceFileTesting

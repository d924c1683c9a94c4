/*
 * Walks folders on a worker thread and delivers the items that match to callbacks on the thread
 * that created the walk. The worker fills a pending list under a lock and posts one message to a
 * hidden window; that window's procedure takes the list, calls the batch callback and, after the
 * last batch, joins the worker and calls the done callback. A generation number, raised by each
 * start and stop, lets late messages be told from current ones. The creating thread must pump
 * messages and make the start, stop and destroy calls itself, as the callback state has no lock.
 * The helpers before the walk turn typed sizes and days into the bounds it compares with.
 */
#include "Zivuvuru/Search/SearchWalk.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>

#include "Common/Logger.h"
#include "Common/Masks.h"
#include "Platform/Runtime/Strings.h"
#include "Platform/Runtime/Thread.h"

namespace
{
// Its wParam carries the generation of the walk that posted it; the hits themselves wait in the
// pending list.
const UINT WM_SEARCH_HITS = WM_APP + 1;
const wchar_t *const WindowClass = L"TSearchWalkWindow";
// A batch leaves the worker after this many hits or this long after the previous one.
const size_t BatchHits = 100;
const ULONGLONG BatchMs = 100;

// Joins the halves into one count of 100-nanosecond ticks, so that times compare as plain
// integers: high 1 and low 0 give 4294967296.
uint64_t FileTimeValue(const FILETIME &t)
{
    return (uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}

// Takes only the date from day; its own time fields are ignored in favour of the ones passed. The
// null time zone means the system's current one. On failure result is left as it was.
bool LocalDayToFileTime(const SYSTEMTIME &day, WORD hour, WORD minute, WORD second, WORD ms, uint64_t &result)
{
    SYSTEMTIME local{};
    local.wYear = day.wYear;
    local.wMonth = day.wMonth;
    local.wDay = day.wDay;
    local.wHour = hour;
    local.wMinute = minute;
    local.wSecond = second;
    local.wMilliseconds = ms;
    SYSTEMTIME utc{};
    FILETIME ft{};
    if (!TzSpecificLocalTimeToSystemTime(nullptr, &local, &utc) || !SystemTimeToFileTime(&utc, &ft))
        return false;
    result = FileTimeValue(ft);
    return true;
}

// Every fixed drive's root, the scope of a search without a start folder.
std::vector<std::wstring> FixedDriveRoots()
{
    std::vector<std::wstring> roots;
    wchar_t buffer[512];
    const DWORD n = GetLogicalDriveStringsW(ARRAYSIZE(buffer), buffer);
    if (n == 0 || n > ARRAYSIZE(buffer))
        return roots;
    // The buffer holds strings one after another, "C:\", null, "D:\", null, and an empty one ends
    // the list; each step skips a string and its null.
    for (const wchar_t *p = buffer; *p; p += wcslen(p) + 1)
        if (GetDriveTypeW(p) == DRIVE_FIXED)
            roots.emplace_back(p);
    return roots;
}
} // namespace

// Gives the bound in bytes, with 1000 bytes to the kilobyte: "12" gives 12000. Text that is empty,
// holds anything but digits after trimming, or is too large gives no bound.
std::optional<uint64_t> SizeBoundFromText(const std::wstring &kilobytes)
{
    const std::wstring text = Rtl::Trim(kilobytes);
    if (text.empty())
        return std::nullopt;
    // The largest count of kilobytes that can still be multiplied by 1000 without overflow.
    const uint64_t limit = UINT64_MAX / 1000;
    uint64_t value = 0;
    for (wchar_t c : text)
    {
        if (c < L'0' || c > L'9')
            return std::nullopt;
        const unsigned digit = c - L'0';
        // Tested before the multiplication, which could wrap around: passing means value * 10 +
        // digit is at most limit.
        if (value > (limit - digit) / 10)
            return std::nullopt;
        value = value * 10 + digit;
    }
    return value * 1000;
}

// Both days count whole and in local time: the same day given twice spans midnight to midnight.
// The results are tick counts that the date test compares inclusively. A millisecond has 10000
// ticks, so 23:59:59.999 needs 9999 more to reach the day's last tick.
void DayRangeToFileTimes(const SYSTEMTIME &firstDay, const SYSTEMTIME &lastDay, uint64_t &minTime, uint64_t &maxTime)
{
    minTime = 0;
    maxTime = 0;
    if (!LocalDayToFileTime(firstDay, 0, 0, 0, 0, minTime) || !LocalDayToFileTime(lastDay, 23, 59, 59, 999, maxTime))
    {
        XLog::Error(L"DayRangeToFileTimes", L"Invalid date", {}, GetLastError());
        return;
    }
    // The last millisecond counts whole, up to the next day's first tick.
    maxTime += 9999;
}

// The folder must end in a backslash, as the star is appended directly. Patterns shorter than
// MAX_PATH, which counts the closing null, and those already prefixed are returned unchanged.
// Longer ones get the prefix that lifts the limit: "D:\a\*" would become "\\?\D:\a\*", and
// "\\server\share\*" would become "\\?\UNC\server\share\*".
std::wstring SearchFindPattern(const std::wstring &folder)
{
    std::wstring pattern = folder + L"*";
    if (pattern.size() < MAX_PATH || pattern.compare(0, 4, L"\\\\?\\") == 0 || pattern.compare(0, 4, L"\\\\.\\") == 0)
        return pattern;
    // The long form takes the path as it is: the system turns no "/" into "\" there.
    std::replace(pattern.begin(), pattern.end(), L'/', L'\\');
    if (pattern.size() > 2 && pattern[1] == L':' && pattern[2] == L'\\')
        return L"\\\\?\\" + pattern;
    if (pattern.compare(0, 2, L"\\\\") == 0)
        return L"\\\\?\\UNC\\" + pattern.substr(2);
    return pattern;
}

// Applies every criterion except the name masks, which the walk tests itself. It uses only what
// the directory listing returned, so no file is opened. Date and size bounds are inclusive: a file
// of exactly 12000 bytes meets both a minimum and a maximum of 12000.
bool MatchesSearchCriteria(const TSearchCriteria &criteria, const WIN32_FIND_DATAW &data)
{
    const bool folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (folder ? !criteria.Folders : !criteria.Files)
        return false;
    if (!criteria.IncludeHidden && (data.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN))
        return false;
    if (criteria.UseDate)
    {
        const FILETIME &t = criteria.DateKind == TSearchDateKind::Accessed  ? data.ftLastAccessTime
                            : criteria.DateKind == TSearchDateKind::Created ? data.ftCreationTime
                                                                            : data.ftLastWriteTime;
        const uint64_t value = FileTimeValue(t);
        if (value < criteria.MinTime || value > criteria.MaxTime)
            return false;
    }
    if (criteria.MinSize || criteria.MaxSize)
    {
        // A folder has no size of its own to meet a bound, so a size criterion lists files only.
        if (folder)
            return false;
        const uint64_t size = (uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
        if (criteria.MinSize && size < *criteria.MinSize)
            return false;
        if (criteria.MaxSize && size > *criteria.MaxSize)
            return false;
    }
    return true;
}

// Held by a shared pointer, so that the worker and a running callback can keep it alive beyond its
// owner. The callbacks, running and generation belong to the window's thread; the worker gets its
// generation as an argument instead of reading the field.
struct TSearchWalk::Impl : std::enable_shared_from_this<TSearchWalk::Impl>
{
    HWND window = nullptr;
    std::thread worker;
    std::atomic<bool> cancel{false};
    // Raised by every Start and Stop: a posted message of an earlier walk finds nothing to deliver.
    unsigned generation = 0;
    bool running = false;
    Batch batch;
    Done done;

    // Shared with the worker.
    std::mutex lock;
    // These three change together under the lock: the hits not yet taken, whether a message for
    // them is under way, and whether the worker has handed over its last batch.
    std::vector<TSearchHit> pending;
    bool posted = false;
    bool finished = false;

    void Walk(TSearchCriteria criteria, unsigned walkGeneration);
    void HandOver(std::vector<TSearchHit> &hits, bool last, unsigned walkGeneration);
    void Deliver(unsigned messageGeneration);
    // Must be called without the lock held: the worker takes it in HandOver and could never finish
    // otherwise.
    void Join()
    {
        cancel = true;
        if (worker.joinable())
            worker.join();
    }

    static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
};

// Runs on the worker and leaves hits empty for reuse. With last set it posts even when there are
// no hits, since that message is what leads to the done callback.
void TSearchWalk::Impl::HandOver(std::vector<TSearchHit> &hits, bool last, unsigned walkGeneration)
{
    bool post = false;
    {
        std::lock_guard<std::mutex> guard(lock);
        if (pending.empty())
            pending.swap(hits);
        else
        {
            pending.insert(pending.end(), std::make_move_iterator(hits.begin()), std::make_move_iterator(hits.end()));
            hits.clear();
        }
        if (last)
            finished = true;
        // One message at a time: the main thread takes everything gathered meanwhile in one go.
        if (!posted)
            posted = post = true;
    }
    // Posted after the lock is released, so the receiving thread does not run into a lock still
    // held here.
    if (post && !PostMessageW(window, WM_SEARCH_HITS, walkGeneration, 0))
        XLog::Error(L"TSearchWalk", L"PostMessage fail", {}, GetLastError());
}

void TSearchWalk::Impl::Walk(TSearchCriteria criteria, unsigned walkGeneration)
{
    std::vector<TSearchHit> hits;
    try
    {
        const std::wstring maskText = Rtl::Trim(criteria.NameMasks);
        // Stays null when no mask was typed, which lets every name through.
        std::unique_ptr<TMasks> masks;
        bool valid = true;
        if (!maskText.empty())
            try
            {
                masks = std::make_unique<TMasks>(maskText);
            }
            catch (const EMaskException &e)
            {
                // A typing slip in the name field finds nothing; it is no fault of the program.
                XLog::Info(L"TSearchWalk: invalid name mask", maskText + L" " + e.Message());
                valid = false;
            }

        // A stack taken from the back, so a deep tree costs no recursion. After an invalid mask it
        // stays empty and the walk goes straight to its final hand-over.
        std::vector<std::wstring> folders;
        if (valid && criteria.Folder.empty())
        {
            std::vector<std::wstring> roots = FixedDriveRoots();
            folders.assign(roots.rbegin(), roots.rend());
        }
        else if (valid)
        {
            std::wstring start = criteria.Folder;
            // Each folder on the stack ends in a backslash, because hit paths and search patterns
            // are made by plain appending. The text is not empty here; that case was taken above.
            if (start.back() != L'\\')
                start += L'\\';
            folders.push_back(start);
        }

        ULONGLONG lastHandOver = GetTickCount64();
        std::vector<std::wstring> subfolders;
        WIN32_FIND_DATAW data;
        while (!folders.empty() && !cancel)
        {
            const std::wstring folder = std::move(folders.back());
            folders.pop_back();
            // The basic level leaves out the short 8.3 names, and the large fetch reads more
            // entries per request.
            HANDLE find = FindFirstFileExW(SearchFindPattern(folder).c_str(), FindExInfoBasic, &data,
                                           FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
            // A folder that cannot be listed, for example for lack of rights, is skipped and the
            // walk goes on.
            if (find == INVALID_HANDLE_VALUE)
                continue;
            subfolders.clear();
            do
            {
                const wchar_t *name = data.cFileName;
                // Skips "." and "..", which would lead the walk in circles. In a do-while loop
                // continue goes to the condition, so the next entry is still fetched.
                if (name[0] == L'.' && (name[1] == 0 || (name[1] == L'.' && name[2] == 0)))
                    continue;
                const DWORD attributes = data.dwFileAttributes;
                const bool isFolder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
                // This decides only about listing: a folder whose name fails the mask is still
                // entered below.
                if ((!masks || masks->Matches(name)) && MatchesSearchCriteria(criteria, data))
                {
                    TSearchHit &hit = hits.emplace_back();
                    hit.Path = folder + name;
                    hit.Attributes = attributes;
                    hit.Size = isFolder ? 0 : (uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
                    hit.Created = data.ftCreationTime;
                    hit.Accessed = data.ftLastAccessTime;
                    hit.Modified = data.ftLastWriteTime;
                }
                // A junction or link can point back up the tree; a hidden folder stays closed unless
                // hidden items are asked for.
                if (isFolder && criteria.Recursive && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
                    (criteria.IncludeHidden || !(attributes & FILE_ATTRIBUTE_HIDDEN)))
                    subfolders.push_back(folder + name + L"\\");
                // Checked after each entry, matching or not, so a lone hit need not wait for
                // another 99 to be shown.
                if (!hits.empty())
                {
                    const ULONGLONG now = GetTickCount64();
                    if (hits.size() >= BatchHits || now - lastHandOver >= BatchMs)
                    {
                        HandOver(hits, false, walkGeneration);
                        lastHandOver = now;
                    }
                }
            } while (!cancel && FindNextFileW(find, &data));
            FindClose(find);
            // In the order found: the first subfolder is walked next.
            folders.insert(folders.end(), std::make_move_iterator(subfolders.rbegin()),
                           std::make_move_iterator(subfolders.rend()));
        }
    }
    catch (const std::exception &)
    {
        XLog::Error(L"TSearchWalk", L"Search failed", criteria.Folder + L" " + criteria.NameMasks);
        Rtl::HandleThreadException(std::current_exception());
    }
    catch (...)
    {
        Rtl::HandleThreadException(std::current_exception());
    }
    try
    {
        // Reached after a cancel or an exception as well, so finished is set and the window's
        // thread learns that the walk ended.
        HandOver(hits, true, walkGeneration);
    }
    catch (...)
    {
        Rtl::HandleThreadException(std::current_exception());
    }
}

void TSearchWalk::Impl::Deliver(unsigned messageGeneration)
{
    // The first Start raises the generation to 2 and its messages carry 2; the next Stop makes it
    // 3, so a message still in the queue is dropped here.
    if (messageGeneration != generation || !running)
        return;
    std::vector<TSearchHit> hits;
    bool last;
    {
        // Hits and finished are read under one lock, so when last is true nothing can arrive
        // later. Clearing posted lets the worker send its next message.
        std::lock_guard<std::mutex> guard(lock);
        hits.swap(pending);
        last = finished;
        posted = false;
    }
    // The callbacks may stop, restart or free the walk: hold this object and look again after each.
    std::shared_ptr<Impl> self = shared_from_this();
    if (!hits.empty() && batch)
    {
        // Called through a copy, as a Stop inside the callback clears the member and would destroy
        // the function while it runs.
        Batch call = batch;
        call(hits);
        if (messageGeneration != generation || !running)
            return;
    }
    if (!last)
        return;
    // The worker has made its last hand-over, so this waits only for the thread to wind up.
    if (worker.joinable())
        worker.join();
    running = false;
    const bool cancelled = cancel;
    // Moved out, with the state reset first, so that the callback can start a new walk without its
    // callbacks being wiped afterwards.
    Done call = std::move(done);
    batch = nullptr;
    done = nullptr;
    if (call)
        call(cancelled);
}

// Exceptions are caught here because they must not pass through the system code that calls a
// window procedure. Messages sent during creation find no object yet and go to the default
// handling.
LRESULT CALLBACK TSearchWalk::Impl::WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_SEARCH_HITS)
    {
        auto *impl = reinterpret_cast<Impl *>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (impl)
            try
            {
                impl->Deliver(static_cast<unsigned>(wParam));
            }
            catch (...)
            {
                XLog::Error(L"TSearchWalk", L"Result handling failed");
                Rtl::HandleThreadException(std::current_exception());
            }
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

TSearchWalk::TSearchWalk() : impl_(std::make_shared<Impl>())
{
    // Runs once per process, however many walks are created; a class that is already registered
    // counts as success.
    static const bool registered = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = Impl::WindowProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = WindowClass;
        return RegisterClassW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    }();
    // A message-only window: never shown, it exists to bring the worker's messages to the thread
    // that creates it here.
    if (registered)
        impl_->window = CreateWindowExW(0, WindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                        GetModuleHandleW(nullptr), nullptr);
    if (impl_->window)
        SetWindowLongPtrW(impl_->window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(impl_.get()));
    else
        XLog::Error(L"TSearchWalk", L"CreateWindow fail", {}, GetLastError());
}

// The order matters: the worker is joined before the window it posts to goes away, and the object
// pointer is cleared before the window is destroyed.
TSearchWalk::~TSearchWalk()
{
    Stop();
    if (impl_->window)
    {
        SetWindowLongPtrW(impl_->window, GWLP_USERDATA, 0);
        DestroyWindow(impl_->window);
        impl_->window = nullptr;
    }
}

// Ends a walk still under way first, without calling its done callback. If there is no window or
// the thread cannot be started, neither callback is called and Running() gives false afterwards.
void TSearchWalk::Start(const TSearchCriteria &criteria, Batch batch, Done done)
{
    Stop();
    Impl &impl = *impl_;
    if (!impl.window)
        return;
    // Set without the lock, as Stop has joined the former worker and the new one does not exist
    // yet. The cancel flag must be lowered because Stop raised it.
    impl.cancel = false;
    impl.finished = false;
    impl.posted = false;
    impl.pending.clear();
    impl.batch = std::move(batch);
    impl.done = std::move(done);
    impl.running = true;
    const unsigned walkGeneration = ++impl.generation;
    // The worker holds the object: it may outlive the walk's owner only until Stop joins it.
    std::shared_ptr<Impl> self = impl_;
    try
    {
        // The criteria are copied into the thread, so the caller may change or free its own at
        // once.
        impl.worker = std::thread([self, criteria, walkGeneration] { self->Walk(criteria, walkGeneration); });
    }
    catch (const std::exception &)
    {
        XLog::Error(L"TSearchWalk", L"Thread start fail", criteria.Folder);
        impl.running = false;
        impl.batch = nullptr;
        impl.done = nullptr;
    }
}

// Blocks until the worker notices the cancel flag, which it checks between entries and folders.
// Undelivered hits are discarded and the done callback is dropped uncalled, so a caller must do
// its own closing work. Calling it with no walk running is harmless.
void TSearchWalk::Stop()
{
    Impl &impl = *impl_;
    impl.Join();
    ++impl.generation;
    impl.running = false;
    impl.batch = nullptr;
    impl.done = nullptr;
    std::lock_guard<std::mutex> guard(impl.lock);
    impl.pending.clear();
    impl.posted = false;
    impl.finished = false;
}

// Stays true after the worker has finished until its last message is handled; during the done
// callback it is already false.
bool TSearchWalk::Running() const
{
    return impl_->running;
}

#include "Platform/Text/TextFile.h"

#include <atomic>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>

#include "Platform/Runtime/Handles.h"
#include "Platform/Runtime/Thread.h"
#include "Platform/Ui/Application.h"

namespace Text
{

namespace
{

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF. A text that passes is
// taken as UTF-8; anything else falls back to the ANSI code page, where every byte means something.
bool IsValidUtf8(const unsigned char *p, size_t n)
{
    size_t i = 0;
    while (i < n)
    {
        // Plain ASCII runs are the common case: take eight bytes a step while none has the high bit.
        while (i + 8 <= n)
        {
            uint64_t block;
            memcpy(&block, p + i, 8);
            if (block & 0x8080808080808080ull)
                break;
            i += 8;
        }
        if (i >= n)
            break;
        unsigned c = p[i];
        if (c < 0x80)
        {
            ++i;
            continue;
        }
        size_t len;
        unsigned cp, min;
        if ((c & 0xE0) == 0xC0)
            len = 2, cp = c & 0x1F, min = 0x80;
        else if ((c & 0xF0) == 0xE0)
            len = 3, cp = c & 0x0F, min = 0x800;
        else if ((c & 0xF8) == 0xF0)
            len = 4, cp = c & 0x07, min = 0x10000;
        else
            return false;
        if (n - i < len)
            return false;
        for (size_t k = 1; k < len; ++k)
        {
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}

std::wstring MultiByte(UINT codePage, std::string_view bytes)
{
    std::wstring text;
    if (bytes.empty())
        return text;
    // The preview reads at most 20 MB, far below the int the call takes.
    const int n = static_cast<int>(bytes.size());
    int chars = MultiByteToWideChar(codePage, 0, bytes.data(), n, nullptr, 0);
    if (chars <= 0)
        return text;
    text.resize(static_cast<size_t>(chars));
    chars = MultiByteToWideChar(codePage, 0, bytes.data(), n, text.data(), chars);
    text.resize(static_cast<size_t>(chars > 0 ? chars : 0));
    return text;
}

std::wstring Utf16(std::string_view bytes, bool bigEndian)
{
    std::wstring text(bytes.size() / 2, L'\0');
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    for (size_t i = 0; i < text.size(); ++i)
    {
        unsigned lo = p[2 * i], hi = p[2 * i + 1];
        text[i] = static_cast<wchar_t>(bigEndian ? (lo << 8 | hi) : (hi << 8 | lo));
    }
    // A lone last byte is no character; show that something was there.
    if (bytes.size() % 2)
        text.push_back(L'\xFFFD');
    return text;
}

// Reads the whole file when it holds at most maxBytes. stop, when given, is asked between chunks
// and ends the read early (the result is then not wanted).
bool ReadBytes(const std::wstring &path, uint64_t maxBytes, std::string &bytes, DWORD &error,
               const std::function<bool()> &stop)
{
    error = ERROR_SUCCESS;
    // Logs and other files that are being written stay readable.
    Rtl::UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file)
    {
        error = GetLastError();
        return false;
    }
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.Get(), &size))
    {
        error = GetLastError();
        return false;
    }
    const uint64_t total = static_cast<uint64_t>(size.QuadPart);
    if (total > maxBytes)
    {
        error = ERROR_FILE_TOO_LARGE;
        return false;
    }
    if (total > bytes.max_size())
    {
        error = ERROR_NOT_ENOUGH_MEMORY;
        return false;
    }
    bytes.resize(static_cast<size_t>(total));
    size_t done = 0;
    constexpr DWORD Chunk = 1 << 20;
    while (done < bytes.size())
    {
        if (stop && stop())
        {
            error = ERROR_CANCELLED;
            return false;
        }
        DWORD want = static_cast<DWORD>(std::min<size_t>(Chunk, bytes.size() - done));
        DWORD got = 0;
        if (!ReadFile(file.Get(), bytes.data() + done, want, &got, nullptr))
        {
            error = GetLastError();
            return false;
        }
        if (got == 0)
            break; // the file shrank since its size was taken
        done += got;
    }
    bytes.resize(done);
    return true;
}

bool ReadAndDecode(const std::wstring &path, uint64_t maxBytes, std::wstring &text, DWORD &error,
                   const std::function<bool()> &stop)
{
    std::string bytes;
    if (!ReadBytes(path, maxBytes, bytes, error, stop))
        return false;
    text = DecodeText(bytes);
    return true;
}

} // namespace

std::wstring DecodeText(std::string_view bytes, Encoding *found)
{
    auto starts = [&](std::string_view bom) { return bytes.substr(0, bom.size()) == bom; };
    Encoding encoding;
    std::wstring text;
    if (starts("\xEF\xBB\xBF"))
    {
        encoding = Encoding::Utf8Bom;
        text = MultiByte(CP_UTF8, bytes.substr(3));
    }
    else if (starts("\xFF\xFE"))
    {
        encoding = Encoding::Utf16LE;
        text = Utf16(bytes.substr(2), false);
    }
    else if (starts("\xFE\xFF"))
    {
        encoding = Encoding::Utf16BE;
        text = Utf16(bytes.substr(2), true);
    }
    else if (IsValidUtf8(reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size()))
    {
        encoding = Encoding::Utf8;
        text = MultiByte(CP_UTF8, bytes);
    }
    else
    {
        encoding = Encoding::Ansi;
        text = MultiByte(CP_ACP, bytes);
    }
    if (found)
        *found = encoding;
    return text;
}

bool ReadTextFile(const std::wstring &path, uint64_t maxBytes, std::wstring &text, DWORD &error)
{
    return ReadAndDecode(path, maxBytes, text, error, nullptr);
}

// The worker reads one request at a time, always the newest; a request that a newer one or Cancel
// superseded is dropped, mid-read when it can be. The result is handed to the main thread through
// Synchronize, where the done callback of the newest request (kept on the main thread) runs when
// the result is still that request's. The worker shares the state with the loader: a loader freed
// by its own done callback cannot wait for the worker (which waits for that callback to return), so
// the worker then ends by itself.
struct TTextLoader::Impl
{
    struct Request
    {
        uint64_t generation = 0;
        std::wstring path;
        uint64_t maxBytes = 0;
    };

    class Worker : public Rtl::Thread
    {
      public:
        explicit Worker(std::shared_ptr<Impl> impl) : impl_(std::move(impl))
        {
            SetFreeOnTerminate(true);
        }

      protected:
        void Execute() override
        {
            try
            {
                Loop();
            }
            catch (...)
            {
                Rtl::HandleThreadException(std::current_exception());
            }
            SetEvent(impl_->finished.Get());
        }

      private:
        void Loop()
        {
            Impl &impl = *impl_;
            for (;;)
            {
                WaitForSingleObject(impl.wake.Get(), INFINITE);
                Request request;
                {
                    std::lock_guard<std::mutex> lock(impl.mutex);
                    if (impl.stopping)
                        return;
                    if (!impl.pending)
                        continue;
                    request = std::move(*impl.pending);
                    impl.pending.reset();
                }
                Run(impl, request);
            }
        }

        static void Run(Impl &impl, const Request &request)
        {
            auto superseded = [&] { return impl.latest.load() != request.generation; };
            std::wstring text;
            DWORD error = ERROR_SUCCESS;
            bool ok = false;
            try
            {
                ok = ReadAndDecode(request.path, request.maxBytes, text, error, superseded);
            }
            catch (const std::bad_alloc &)
            {
                text.clear();
                ok = false;
                error = ERROR_NOT_ENOUGH_MEMORY;
            }
            if (superseded())
                return;
            Rtl::Synchronize([&] { impl.Deliver(request, ok, text, error); });
        }

        std::shared_ptr<Impl> impl_;
    };

    // Main thread: hands the result over when it is still the newest request's.
    void Deliver(const Request &request, bool ok, std::wstring &text, DWORD error)
    {
        if (request.generation != generation || !done)
            return;
        Done callback = std::move(done);
        done = nullptr;
        busy = false;
        ++delivering;
        try
        {
            callback(request.path, ok, text, error);
        }
        catch (...)
        {
            Ui::HandleException(this, std::current_exception());
        }
        --delivering;
    }

    // Main thread: no callback comes after this; the worker ends.
    void Stop()
    {
        latest = ++generation;
        done = nullptr;
        busy = false;
        if (!workerStarted)
            return;
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
            pending.reset();
        }
        SetEvent(wake.Get());
        if (delivering)
            return;
        // Runs the worker's pending hand-over meanwhile, which finds itself superseded.
        while (WaitForSingleObject(finished.Get(), 10) == WAIT_TIMEOUT)
            Rtl::CheckSynchronize();
    }

    // Main thread only.
    uint64_t generation = 0;
    Done done;
    bool busy = false;
    int delivering = 0;
    bool workerStarted = false;

    // Shared with the worker.
    std::atomic<uint64_t> latest{0};
    std::mutex mutex;
    std::optional<Request> pending;
    bool stopping = false;
    Rtl::UniqueHandle wake{CreateEventW(nullptr, FALSE, FALSE, nullptr)};
    Rtl::UniqueHandle finished{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
};

TTextLoader::TTextLoader() : impl_(std::make_shared<Impl>())
{
}

TTextLoader::~TTextLoader()
{
    impl_->Stop();
}

void TTextLoader::Load(const std::wstring &path, uint64_t maxBytes, Done done)
{
    Impl &impl = *impl_;
    const uint64_t generation = ++impl.generation;
    impl.latest = generation;
    impl.done = std::move(done);
    impl.busy = true;
    {
        std::lock_guard<std::mutex> lock(impl.mutex);
        impl.pending = Impl::Request{generation, path, maxBytes};
    }
    if (!impl.workerStarted)
    {
        auto *worker = new Impl::Worker(impl_);
        if (!worker->Handle())
        {
            // No thread to be had: the request fails now rather than never.
            const DWORD error = GetLastError();
            delete worker;
            Done callback = std::move(impl.done);
            impl.done = nullptr;
            impl.busy = false;
            std::wstring none;
            callback(path, false, none, error ? error : ERROR_NOT_ENOUGH_MEMORY);
            return;
        }
        worker->Start();
        impl.workerStarted = true;
    }
    SetEvent(impl.wake.Get());
}

void TTextLoader::Cancel()
{
    Impl &impl = *impl_;
    impl.latest = ++impl.generation;
    impl.done = nullptr;
    impl.busy = false;
    std::lock_guard<std::mutex> lock(impl.mutex);
    impl.pending.reset();
}

bool TTextLoader::Busy() const
{
    return impl_->busy;
}

} // namespace Text

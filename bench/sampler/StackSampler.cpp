// Samples where one thread of another process spends its time: about every millisecond the thread is
// suspended, its instruction pointer and every word of its stack that points into a loaded module are
// written out, and it is resumed. The stack words are a scan, not an unwind (under Wine a thread inside
// a system call shows its Unix context, which no unwinder of ours walks): a word left in a frame by an
// earlier call shows up as well, so the counts of callers are upper bounds. bench/stack-samples.py
// names the addresses from the program's symbol map and the system libraries' symbols.
//
//   StackSampler.exe <process id> <ms> <out file> [thread id [resume]]
//
// Without a thread id (or with 0) the process's first thread is sampled (the main thread of a program). "resume"
// resumes that thread once sampling begins: a bench starts the program suspended to sample its start.
// Output: "# module <base> <end> <name>" lines as modules appear, then a line per sample,
// "<ms since start> <instruction pointer> | <stack words, from the top>".
#include <windows.h>

#include <psapi.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <iterator>
#include <vector>

namespace
{

struct Module
{
    ULONG_PTR Base;
    ULONG_PTR End;
};

DWORD FirstThread(DWORD processId)
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return 0;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof(entry);
    DWORD thread = 0;
    for (BOOL more = Thread32First(snapshot, &entry); more && !thread; more = Thread32Next(snapshot, &entry))
        if (entry.th32OwnerProcessID == processId)
            thread = entry.th32ThreadID;
    CloseHandle(snapshot);
    return thread;
}

// Adds the modules loaded since the last call, and writes them out.
void AddNewModules(HANDLE process, std::vector<Module> &modules, FILE *out)
{
    HMODULE handles[1024];
    DWORD needed = 0;
    if (!EnumProcessModulesEx(process, handles, sizeof(handles), &needed, LIST_MODULES_ALL))
        return;
    const DWORD count = std::min<DWORD>(needed / sizeof(HMODULE), 1024);
    for (DWORD i = 0; i < count; ++i)
    {
        MODULEINFO info{};
        if (!GetModuleInformation(process, handles[i], &info, sizeof(info)))
            continue;
        const auto base = reinterpret_cast<ULONG_PTR>(info.lpBaseOfDll);
        bool known = false;
        for (const Module &m : modules)
            known = known || m.Base == base;
        if (known)
            continue;
        char name[MAX_PATH] = "";
        GetModuleBaseNameA(process, handles[i], name, MAX_PATH);
        modules.insert(std::upper_bound(modules.begin(), modules.end(), base,
                                        [](ULONG_PTR v, const Module &m) { return v < m.Base; }),
                       Module{base, base + info.SizeOfImage});
        std::fprintf(out, "# module %llx %llx %s\n", static_cast<unsigned long long>(base),
                     static_cast<unsigned long long>(base + info.SizeOfImage), name);
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 4)
    {
        std::fprintf(stderr, "StackSampler.exe <process id> <ms> <out file> [thread id [resume]]\n");
        return 2;
    }
    const DWORD processId = std::strtoul(argv[1], nullptr, 0);
    const DWORD ms = std::strtoul(argv[2], nullptr, 0);
    DWORD threadId = argc > 4 ? std::strtoul(argv[4], nullptr, 0) : 0;
    if (!threadId)
        threadId = FirstThread(processId);
    const bool resume = argc > 5 && std::strcmp(argv[5], "resume") == 0;
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, processId);
    HANDLE thread = OpenThread(THREAD_SUSPEND_RESUME | THREAD_GET_CONTEXT, FALSE, threadId);
    FILE *out = std::fopen(argv[3], "w");
    if (!process || !thread || !out)
    {
        std::fprintf(stderr, "cannot open the process, its thread or the out file (error %lu)\n", GetLastError());
        if (thread && resume)
            ResumeThread(thread);
        return 1;
    }
    std::vector<Module> modules;
    std::fprintf(out, "# thread %lu\n", threadId);
    AddNewModules(process, modules, out);
    if (resume)
        ResumeThread(thread);
    std::vector<ULONG_PTR> stack(8192);
    ULONG_PTR stackEnd = 0;
    const DWORD start = GetTickCount();
    DWORD modulesRead = start;
    bool unknownSeen = false;
    int samples = 0;
    for (DWORD now = start; now - start < ms; now = GetTickCount())
    {
        // A look at the modules costs the process some server requests: taken every 250 ms, or after
        // 50 ms when the last sample was in a module not known yet.
        if (now - modulesRead >= (unknownSeen ? 50u : 250u))
        {
            AddNewModules(process, modules, out);
            modulesRead = now;
            unknownSeen = false;
        }
        if (SuspendThread(thread) == static_cast<DWORD>(-1))
            break;
        CONTEXT context{};
        context.ContextFlags = CONTEXT_CONTROL;
        const BOOL got = GetThreadContext(thread, &context);
#ifdef _WIN64
        const ULONG_PTR ip = context.Rip, sp = context.Rsp;
#else
        const ULONG_PTR ip = context.Eip, sp = context.Esp;
#endif
        // A read that passes the stack's end fails whole: the end is found once, from the first sample.
        if (got && !stackEnd)
        {
            MEMORY_BASIC_INFORMATION region{};
            if (VirtualQueryEx(process, reinterpret_cast<const void *>(sp), &region, sizeof(region)))
                stackEnd = reinterpret_cast<ULONG_PTR>(region.BaseAddress) + region.RegionSize;
        }
        SIZE_T read = 0;
        if (got && sp < stackEnd &&
            !ReadProcessMemory(process, reinterpret_cast<const void *>(sp), stack.data(),
                               std::min<SIZE_T>(stackEnd - sp, stack.size() * sizeof(ULONG_PTR)), &read))
            read = 0;
        ResumeThread(thread);
        if (!got)
            continue;
        std::fprintf(out, "%lu %llx |", GetTickCount() - start, static_cast<unsigned long long>(ip));
        const auto ipAfter = std::upper_bound(modules.begin(), modules.end(), ip,
                                              [](ULONG_PTR v, const Module &m) { return v < m.Base; });
        // Addresses above the user address space of Windows programs are Wine's own Unix side.
        if ((ipAfter == modules.begin() || ip >= std::prev(ipAfter)->End) &&
            static_cast<unsigned long long>(ip) < (1ULL << 46))
            unknownSeen = true;
        for (SIZE_T i = 0; i < read / sizeof(ULONG_PTR); ++i)
        {
            const auto after = std::upper_bound(modules.begin(), modules.end(), stack[i],
                                                [](ULONG_PTR v, const Module &m) { return v < m.Base; });
            if (after != modules.begin() && stack[i] < std::prev(after)->End)
                std::fprintf(out, " %llx", static_cast<unsigned long long>(stack[i]));
        }
        std::fprintf(out, "\n");
        ++samples;
        Sleep(1);
    }
    // Modules loaded since the last look (a look costs the process: it is taken seldom).
    AddNewModules(process, modules, out);
    std::fclose(out);
    std::fprintf(stderr, "%d samples\n", samples);
    return 0;
}

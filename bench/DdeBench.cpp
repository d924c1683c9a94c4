// What a DDE open costs against a bare DDEML execute, side by side in one run. A client process (this
// exe started again with --client) sends, in interleaved rounds over two conversations it holds open:
// (1) "[Open("<folder>")]" to the program's DDE service, served here by the data form as the program
// makes it (DDEInit with TfrmData::DdeServerExecuteMacro), timed from the client's execute start to
// the moment the open routine (ActivateExistingZivuvuru, recorded here instead of opening a window)
// is entered; (2) the same command to a plain DDEML server of this process that answers DDE_FACK,
// timed from the execute start to the client's return from the transaction. Both servers live on
// this process's main thread and are pumped by the same loop; the times are QueryPerformanceCounter
// stamps of both processes. The medians of the rounds after a warm-up count. Settings and logs go
// to a folder under the temporary folder.
#include <windows.h>

#include <ddeml.h>
#include <shellapi.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Platform/Runtime/ProgramPath.h"
#include "Platform/Runtime/Thread.h"
#include "Platform/Ui/Application.h"
#include "Zivuvuru/Workspace/OpenRoutines.h"
#include "Zivuvuru/Workspace/WorkspaceStore.h"
#include "Zivuvuru/Program/Data.h"
#include "Zivuvuru/Shell/DdeServer.h"
#include "bench/BenchSupport.h"
#include "tests/Support/NullWorkspaceServices.h"

namespace
{

using BenchSupport::KeepProgramDataIn;
using BenchSupport::Median;
using BenchSupport::Ratio;
using BenchSupport::RemoveFolder;
using BenchSupport::RunFolder;
using BenchSupport::StartBenchProgram;

constexpr int WarmUp = 5;
constexpr int Rounds = 50;
constexpr DWORD TransactionTimeout = 5000;
constexpr wchar_t BareService[] = L"QzBenchBareDde";
constexpr wchar_t BareTopic[] = L"Bare";

long long Now()
{
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return t.QuadPart;
}

double TicksToMs(long long ticks)
{
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return static_cast<double>(ticks) * 1000.0 / static_cast<double>(f.QuadPart);
}

void Step(const char *what)
{
    std::fprintf(stderr, "[DdeBench] %s\n", what);
    std::fflush(stderr);
}

// --- the client process

HDDEDATA CALLBACK ClientCallback(UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR)
{
    return nullptr;
}

// One execute on a held conversation; the time the transaction returned, 0 when it failed.
long long Execute(HCONV conversation, const std::wstring &command, long long &started)
{
    DWORD result = 0;
    started = Now();
    HDDEDATA answer = DdeClientTransaction(reinterpret_cast<LPBYTE>(const_cast<wchar_t *>(command.c_str())),
                                           static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t)), conversation,
                                           nullptr, 0, XTYP_EXECUTE, TransactionTimeout, &result);
    const long long ended = Now();
    return answer ? ended : 0;
}

// Arguments: the results file, the name of the event the server sets when the open routine is
// entered, the folder, the number of rounds. Writes one line per round:
// "<execute start> <execute return> <bare start> <bare return>"; a failed round ends the run.
int RunClient(const std::vector<std::wstring> &args)
{
    if (args.size() < 4)
        return 2;
    const std::wstring &resultsFile = args[0];
    HANDLE opened = OpenEventW(SYNCHRONIZE, FALSE, args[1].c_str());
    const std::wstring command = L"[Open(\"" + args[2] + L"\")]";
    const int rounds = std::stoi(args[3]);
    if (!opened)
        return 3;

    DWORD instance = 0;
    if (DdeInitializeW(&instance, ClientCallback, APPCMD_CLIENTONLY, 0) != DMLERR_NO_ERROR)
        return 4;
    HSZ ourService = DdeCreateStringHandleW(instance, DdeServiceName, CP_WINUNICODE);
    HSZ ourTopic = DdeCreateStringHandleW(instance, DdeTopicName, CP_WINUNICODE);
    HSZ bareService = DdeCreateStringHandleW(instance, BareService, CP_WINUNICODE);
    HSZ bareTopic = DdeCreateStringHandleW(instance, BareTopic, CP_WINUNICODE);
    HCONV ours = DdeConnect(instance, ourService, ourTopic, nullptr);
    HCONV bare = DdeConnect(instance, bareService, bareTopic, nullptr);
    int rc = 0;
    std::ostringstream out;
    if (!ours || !bare)
        rc = 5;
    for (int r = 0; rc == 0 && r < rounds; ++r)
    {
        long long ourStart = 0, bareStart = 0, ourReturn = 0, bareReturn = 0;
        // The order alternates, so that neither side always follows the other's work.
        for (int k = 0; rc == 0 && k < 2; ++k)
            if ((r + k) % 2 == 0)
            {
                ourReturn = Execute(ours, command, ourStart);
                if (!ourReturn || WaitForSingleObject(opened, TransactionTimeout) != WAIT_OBJECT_0)
                    rc = 6;
            }
            else
            {
                bareReturn = Execute(bare, command, bareStart);
                if (!bareReturn)
                    rc = 7;
            }
        if (rc != 0)
            break;
        out << ourStart << ' ' << ourReturn << ' ' << bareStart << ' ' << bareReturn << '\n';
        Sleep(10);
    }
    if (ours)
        DdeDisconnect(ours);
    if (bare)
        DdeDisconnect(bare);
    for (HSZ h : {ourService, ourTopic, bareService, bareTopic})
        DdeFreeStringHandle(instance, h);
    DdeUninitialize(instance);
    CloseHandle(opened);
    std::ofstream file(resultsFile.c_str(), std::ios::binary);
    file << out.str();
    return rc;
}

// --- the server side: the open routine recorded

class RecordingServices : public TestSupport::NullWorkspaceServices
{
  public:
    explicit RecordingServices(HANDLE opened) : opened_(opened)
    {
    }
    std::vector<long long> entered;
    std::wstring lastPath;

    bool ActivateExistingZivuvuru(const std::wstring &path, const std::wstring &, bool, int, bool) override
    {
        entered.push_back(Now());
        lastPath = path;
        SetEvent(opened_);
        return true;
    }

  private:
    HANDLE opened_;
};

// --- the bare server: a DDEML callback that acknowledges every execute

DWORD bareInstance = 0;
HSZ bareServiceName = nullptr;
HSZ bareTopicName = nullptr;
std::vector<long long> bareEntered;

HDDEDATA CALLBACK BareCallback(UINT type, UINT, HCONV, HSZ hsz1, HSZ hsz2, HDDEDATA, ULONG_PTR, ULONG_PTR)
{
    switch (type)
    {
    case XTYP_CONNECT:
        return reinterpret_cast<HDDEDATA>(static_cast<ULONG_PTR>(DdeCmpStringHandles(hsz1, bareTopicName) == 0 &&
                                                                 DdeCmpStringHandles(hsz2, bareServiceName) == 0));
    case XTYP_EXECUTE:
        bareEntered.push_back(Now());
        return reinterpret_cast<HDDEDATA>(static_cast<ULONG_PTR>(DDE_FACK));
    default:
        return nullptr;
    }
}

bool StartBareServer()
{
    if (DdeInitializeW(&bareInstance, BareCallback,
                       APPCLASS_STANDARD | CBF_FAIL_POKES | CBF_FAIL_REQUESTS | CBF_FAIL_ADVISES |
                           CBF_SKIP_ALLNOTIFICATIONS,
                       0) != DMLERR_NO_ERROR)
        return false;
    bareServiceName = DdeCreateStringHandleW(bareInstance, BareService, CP_WINUNICODE);
    bareTopicName = DdeCreateStringHandleW(bareInstance, BareTopic, CP_WINUNICODE);
    return DdeNameService(bareInstance, bareServiceName, nullptr, DNS_REGISTER) != nullptr;
}

void StopBareServer()
{
    if (!bareInstance)
        return;
    DdeNameService(bareInstance, bareServiceName, nullptr, DNS_UNREGISTER);
    DdeFreeStringHandle(bareInstance, bareServiceName);
    DdeFreeStringHandle(bareInstance, bareTopicName);
    DdeUninitialize(bareInstance);
    bareInstance = 0;
}

// Starts the client and serves both services until it has ended; its exit code (-1 when it could
// not start or did not end within the time).
int RunClientProcess(const std::wstring &resultsFile, const std::wstring &eventName, const std::wstring &folder,
                     int rounds)
{
    std::wstring cmd = L"\"" + Rtl::ProgramFilePath() + L"\" --client \"" + resultsFile + L"\" \"" + eventName +
                       L"\" \"" + folder + L"\" " + std::to_wstring(rounds);
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return -1;
    CloseHandle(pi.hThread);
    const ULONGLONG giveUp = GetTickCount64() + 120000;
    DWORD code = static_cast<DWORD>(-1);
    for (;;)
    {
        const DWORD w = MsgWaitForMultipleObjects(1, &pi.hProcess, FALSE, 100, QS_ALLINPUT);
        if (w == WAIT_OBJECT_0)
        {
            GetExitCodeProcess(pi.hProcess, &code);
            break;
        }
        Rtl::CheckSynchronize();
        Ui::Application().ProcessMessages();
        if (GetTickCount64() > giveUp)
        {
            TerminateProcess(pi.hProcess, 1);
            WaitForSingleObject(pi.hProcess, 5000);
            break;
        }
    }
    CloseHandle(pi.hProcess);
    return static_cast<int>(code);
}

int RunServer()
{
    StartBenchProgram();
    const std::wstring folder = RunFolder(L"qz-dde-bench");
    KeepProgramDataIn(folder);
    const std::wstring target = folder + L"Open Me";
    CreateDirectoryW(target.c_str(), nullptr);

    const std::wstring eventName = L"QzDdeBenchOpened-" + std::to_wstring(GetCurrentProcessId());
    HANDLE opened = CreateEventW(nullptr, FALSE, FALSE, eventName.c_str());
    RecordingServices services(opened);
    SetWorkspaceServices(&services);

    int rc = 0;
    Step("starting the servers");
    // The data form starts the program's DDE service with its macro handler, as the first instance does.
    frmData = new TfrmData(nullptr);
    if (!StartBareServer())
    {
        std::printf("the bare DDE server did not start\n");
        rc = 1;
    }
    const std::wstring resultsFile = folder + L"client.txt";
    std::vector<double> ourOpen, ourAck, bareTrip, bareCallback;
    if (rc == 0)
    {
        Step("running the client");
        const int clientCode = RunClientProcess(resultsFile, eventName, target, WarmUp + Rounds);
        std::ifstream in(resultsFile.c_str());
        std::string line;
        for (int r = 0; std::getline(in, line); ++r)
        {
            std::istringstream fields(line);
            long long ourStart = 0, ourReturn = 0, bareStart = 0, bareReturn = 0;
            fields >> ourStart >> ourReturn >> bareStart >> bareReturn;
            if (r < WarmUp || r >= static_cast<int>(services.entered.size()) ||
                r >= static_cast<int>(bareEntered.size()))
                continue;
            ourOpen.push_back(TicksToMs(services.entered[r] - ourStart));
            ourAck.push_back(TicksToMs(ourReturn - ourStart));
            bareTrip.push_back(TicksToMs(bareReturn - bareStart));
            bareCallback.push_back(TicksToMs(bareEntered[r] - bareStart));
        }
        if (clientCode != 0)
        {
            std::printf("the client failed (exit code %d) after %zu opens\n", clientCode, services.entered.size());
            rc = 1;
        }
        else if (services.lastPath != target && services.lastPath != target + L"\\")
        {
            std::printf("the open routine was given \"%ls\", not \"%ls\"\n", services.lastPath.c_str(), target.c_str());
            rc = 1;
        }
    }

    if (!ourOpen.empty())
    {
        std::printf("DDE open from another process, %zu rounds after %d warm-up (medians)\n", ourOpen.size(), WarmUp);
        std::printf("   bare DDEML execute, start -> transaction returned (DDE_FACK) : %8.3f ms\n", Median(bareTrip));
        std::printf("   our DDE open, execute start -> open routine entered          : %8.3f ms\n", Median(ourOpen));
        std::printf("   ratio our open / bare round trip                             : %8.2f (goal <= 2)\n",
                    Ratio(Median(ourOpen), Median(bareTrip)));
        std::printf("   for context: bare execute start -> server callback entered   : %8.3f ms\n",
                    Median(bareCallback));
        std::printf("   for context: our execute start -> transaction returned       : %8.3f ms\n", Median(ourAck));
    }

    StopBareServer();
    DDEDeInit();
    delete frmData;
    frmData = nullptr;
    SetWorkspaceServices(nullptr);
    CloseHandle(opened);
    XLog::CloseAllLogs();
    RemoveFolder(folder);
    return rc;
}

} // namespace

int main()
{
    int argc = 0;
    LPWSTR *argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    std::vector<std::wstring> args;
    for (int i = 1; argv && i < argc; ++i)
        args.emplace_back(argv[i]);
    LocalFree(argv);
    if (!args.empty() && args[0] == L"--client")
        return RunClient(std::vector<std::wstring>(args.begin() + 1, args.end()));
    return RunServer();
}

#pragma once
// Text as the program's logs hold it, for the archive benches: the same bytes for a seed.
#include <cstdio>
#include <string>

namespace Bench
{

// Lines as the program's logs have them: times, tags, paths and numbers that repeat loosely.
inline std::string LogLike(size_t size, unsigned seed)
{
    static const char *const tags[] = {"Adding: Path=", "ERROR (): XFile.DeleteFolder MESS: Path not exists PARAMS: ",
                                       "Opened PARAMS: ", "Tab set restored: ", "Pane navigated to "};
    std::string s;
    unsigned x = seed;
    while (s.size() < size)
    {
        x = x * 1103515245 + 12345;
        char time[32];
        snprintf(time, sizeof(time), "%02u.%02u.2026 %02u:%02u:%02u : ", 1 + (x >> 5) % 28, 1 + (x >> 9) % 12,
                 (x >> 12) % 24, (x >> 16) % 60, (x >> 20) % 60);
        s += time;
        s += tags[(x >> 24) % 5];
        s += "C:\\Users\\someone\\Documents\\Project" + std::to_string((x >> 7) % 40) + "\\file" +
             std::to_string((x >> 13) % 3000) + ".txt\r\n";
    }
    s.resize(size);
    return s;
}

} // namespace Bench

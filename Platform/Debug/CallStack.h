#pragma once
// Call stacks of the current thread, named from the symbol map that the build writes beside each
// program: "<exe>.map" with the line "ImageBase <hex>" and then "<hex address> <name>" lines.
#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Dbg
{

// Function names by link-time address. Lines that do not parse are ignored.
class SymbolMap
{
  public:
    // False when the text has no "ImageBase" line or no symbol.
    bool Parse(std::string_view text);
    bool Empty() const
    {
        return entries_.empty();
    }
    uint64_t ImageBase() const
    {
        return imageBase_;
    }
    // The function that contains the link-time address, or empty before the first symbol.
    std::wstring NameAt(uint64_t linkAddress) const;

  private:
    struct Entry
    {
        uint64_t address;
        std::wstring name;
    };
    uint64_t imageBase_ = 0;
    std::vector<Entry> entries_;
};

struct CallStack
{
    enum class Status
    {
        Ok,      // frames holds at least one named frame
        NoStack, // the stack was taken but none of its frames could be named
        Fail     // the stack could not be taken
    };
    Status status = Status::Fail;
    std::vector<std::wstring> frames; // innermost first, one function name each
};

// Frames of the current thread that lie in this module and are named by its map, starting with the
// caller of CaptureCallStack (skip drops further frames above it). The map is loaded once.
CallStack CaptureCallStack(unsigned skip = 0);

} // namespace Dbg

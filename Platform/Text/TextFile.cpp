#include "Platform/Text/TextFile.h"

namespace Text
{

std::wstring DecodeText(std::string_view, Encoding *)
{
    return {};
}

bool ReadTextFile(const std::wstring &, uint64_t, std::wstring &, DWORD &error)
{
    error = ERROR_CALL_NOT_IMPLEMENTED;
    return false;
}

struct TTextLoader::Impl
{
};

TTextLoader::TTextLoader() : impl_(std::make_shared<Impl>())
{
}

TTextLoader::~TTextLoader() = default;

void TTextLoader::Load(const std::wstring &, uint64_t, Done)
{
}

void TTextLoader::Cancel()
{
}

bool TTextLoader::Busy() const
{
    return false;
}

} // namespace Text

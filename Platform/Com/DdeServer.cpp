#include "Platform/Com/DdeServer.h"

namespace Com
{

struct TDdeServer::Impl
{
};

TDdeServer::TDdeServer() = default;
TDdeServer::~TDdeServer() = default;

bool TDdeServer::Start(const std::wstring &, const std::wstring &, ExecuteHandler)
{
    return false;
}

void TDdeServer::Stop()
{
}

bool TDdeServer::Running() const
{
    return false;
}

} // namespace Com

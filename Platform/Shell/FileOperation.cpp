#include "Platform/Shell/FileOperation.h"

namespace Shl
{

namespace
{

class TNoEngine : public IFileOpEngine
{
  public:
    FileOpResult Run(const FileOpRequest &, IFileOpProgress &) override
    {
        FileOpResult result;
        result.hr = E_NOTIMPL;
        result.failure = L"not built";
        return result;
    }
};

} // namespace

std::unique_ptr<IFileOpEngine> NewFileOpEngine()
{
    return std::make_unique<TNoEngine>();
}

std::unique_ptr<IFileOpEngine> NewShellCallEngine()
{
    return std::make_unique<TNoEngine>();
}

} // namespace Shl

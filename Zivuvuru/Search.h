#pragma once
// The file search window. Until it arrives a request is logged and recorded.
#include <string>
#include <vector>

namespace Ui
{
class TForm;
}

// Starts a search for query under folder, in a window placed over form (or none) that joins the
// taskbar group windowId.
void ShowSearchFiles(Ui::TForm *form, const std::wstring &folder, const std::wstring &windowId,
                     const std::wstring &query);

namespace SearchFilesTesting
{
struct TRequest
{
    Ui::TForm *Form = nullptr;
    std::wstring Folder;
    std::wstring WindowId;
    std::wstring Query;
};
// The requests since the last Reset.
const std::vector<TRequest> &Requests();
void Reset();
} // namespace SearchFilesTesting

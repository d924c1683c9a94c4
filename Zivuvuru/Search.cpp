/*
 * Keeps the requests in one list, made on first use and held until the program ends:
 * ShowSearchFiles adds to it, the testing functions read and empty it, and no window is opened.
 */
#include "Zivuvuru/Search.h"

#include "Common/Logger.h"

namespace
{
std::vector<SearchFilesTesting::TRequest> &RequestList()
{
    static std::vector<SearchFilesTesting::TRequest> requests;
    return requests;
}
} // namespace

void ShowSearchFiles(Ui::TForm *form, const std::wstring &folder, const std::wstring &windowId,
                     const std::wstring &query)
{
    XLog::Info(L"ShowSearchFiles: the file search is not available yet", folder + L" " + query);
    RequestList().push_back({form, folder, windowId, query});
}

namespace SearchFilesTesting
{
const std::vector<TRequest> &Requests()
{
    return RequestList();
}
void Reset()
{
    RequestList().clear();
}
} // namespace SearchFilesTesting

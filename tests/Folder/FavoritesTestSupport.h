#pragma once
// The favourites of one test: "favorites.ini" in a folder of the test, the legacy store under a key of
// the test (the real key is never read), the log captured, and the process-wide collection forgotten
// before and after.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Folder/Model/Collection.h"
#include "Folder/Model/Settings.h"
#include "Folder/Ui/ItemEditor.h"
#include "Platform/Runtime/Strings.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/RegistryTestKey.h"
#include "tests/Support/TempDir.h"

namespace FavoritesTest
{

inline const std::string kBom = "\xEF\xBB\xBF";
inline const std::string kClosing = "[IntegrityCheckingSignature]\r\nFinish=Success\r\n\r\n";

class FavoritesFixture : public testing::Test
{
  protected:
    void SetUp() override
    {
        log.Start();
        savedFolder = FolderConfigurationFolder;
        savedLinks = LinksFolder;
        FolderConfigurationFolder = dir.Path();
        LinksFolder = dir.File(L"Links\\");
        FolderCollectionTesting::Reset();
        FolderCollectionTesting::SetLegacyKey(key.Path() + L"\\Path");
    }
    void TearDown() override
    {
        FolderCollectionTesting::Reset();
        FolderCollectionTesting::SetLegacyKey(L"");
        FolderCollectionTesting::SetDiskSleep(nullptr);
        FolderEditorTesting::SetFavoriteHook(nullptr);
        FolderConfigurationFolder = savedFolder;
        LinksFolder = savedLinks;
        log.Stop();
    }

    std::wstring FileName() const
    {
        return dir.File(L"favorites.ini");
    }
    // A complete file with these sections (UTF-8, CR LF).
    void WriteFavorites(const std::string &sections) const
    {
        TestSupport::WriteBytes(FileName(), kBom + sections + kClosing);
    }
    // A folder of the test, created; its path without trailing backslash.
    std::wstring Folder(const std::wstring &relative) const
    {
        const std::wstring path = dir.Path() + relative;
        for (size_t slash = relative.find(L'\\'); slash != std::wstring::npos; slash = relative.find(L'\\', slash + 1))
            CreateDirectoryW((dir.Path() + relative.substr(0, slash)).c_str(), nullptr);
        CreateDirectoryW(path.c_str(), nullptr);
        return path;
    }
    static std::vector<std::wstring> Paths()
    {
        std::vector<std::wstring> paths;
        for (const TFavoritePtr &f : FolderCollection::GetFavoriteCollection())
            paths.push_back(f->Path);
        return paths;
    }
    static std::vector<std::wstring> Captions()
    {
        std::vector<std::wstring> captions;
        for (const TFavoritePtr &f : FolderCollection::GetFavoriteCollection())
            captions.push_back(f->Caption);
        return captions;
    }

    TestSupport::TempDir dir;
    TestSupport::RegistryTestKey key;
    TestSupport::LogCapture log;
    std::wstring savedFolder, savedLinks;
};

} // namespace FavoritesTest

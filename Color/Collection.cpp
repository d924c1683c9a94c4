/*
 * Keeps the list of colour rules and, derived from it, a hash table from extension to colours that
 * answers for one file name at a time. GetColorFilters loads the list on first use and builds the
 * table, and GetColorsForFile reads only the table. A change to the list therefore shows only
 * after RebuildColorLookup and reaches the disk only through SaveColorFilters. List, table,
 * enabled flag and generation are plain globals without a lock.
 */
#include "Color/Collection.h"

#include <memory>
#include <unordered_map>
#include <utility>

#include "Common/ConfigFiles.h"
#include "Common/Globals.h"
#include "Common/Logger.h"
#include "Common/XFile.h"
#include "Platform/Runtime/Exception.h"
#include "Platform/Runtime/MemIniFile.h"
#include "Platform/Runtime/StringList.h"
#include "Platform/Runtime/Strings.h"

bool IsColorFilterEnabled = false;

namespace
{

constexpr wchar_t ColorsFileName[] = L"colors.ini";
constexpr wchar_t ClosingSection[] = L"IntegrityCheckingSignature";
constexpr size_t MasksTailLimit = 1000;
constexpr size_t LookupCapacity = 100;

struct Colors
{
    uint32_t text;
    uint32_t back;
};

std::unique_ptr<std::vector<TColorFilter>> filters;
std::unique_ptr<std::unordered_map<std::wstring, Colors>> lookup;
bool anyEnabled = false;
// Freeing the rules raises this too and never resets it, so a number seen before a release does
// not come back after the reload.
uint64_t generation = 1;

// The numbers are 0x00BBGGRR written in decimal: 26316 is 0x0066CC, so red 204, green 102, blue 0.
// Only the program and archive rules start enabled.
const TColorFilter DefaultFilters[] = {
    {false, L".txt;.doc;.docx;.xls;.xlsx;.pdf;.rtf;.odt;.ods;.chm;.ini;.mobi;.epub;.azw;.djvu;.fb2", 5283896,
     ColorNotSet},
    {false, L".png;.jpg;.jpeg;.gif;.bmp;.tif;.tiff;.psd;.ico", 5718738, ColorNotSet},
    {false, L".avi;.mpg;.wmv;.mkv;.mpeg;.flv;.mp4;.vob;.mov;.divx", 26316, ColorNotSet},
    {false, L".mp3;.wav;.flac;.ape;.ogg", 33023, ColorNotSet},
    {true, L".exe;.bat;.msi;.application;.cmd", 6830483, ColorNotSet},
    {false, L".dll;.ocx", 15728760, ColorNotSet},
    {true, L".zip;.rar;.7z;.cab;.gz;.tar", 13797186, ColorNotSet},
};

std::wstring ColorsFile()
{
    return ZivuvuruConfigurationFolder + ColorsFileName;
}

std::wstring ExceptionText(const std::exception &e)
{
    if (auto *rtl = dynamic_cast<const Rtl::Exception *>(&e))
        return rtl->Message();
    return Rtl::FromUtf8(e.what());
}

// The file as the crash-safe loader gives it, or null. A save cut short may have left only the
// ".temp" or ".prev" copy; the loader puts it back.
std::unique_ptr<Rtl::MemIniFile> LoadColorsIni()
{
    // Null makes LoadColorFilters fall back to the default rules, whether the folder is unknown,
    // no copy of the file exists or loading throws.
    if (ZivuvuruConfigurationFolder.empty())
        return nullptr;
    const std::wstring file = ColorsFile();
    if (!XFile::FileExists(file) && !XFile::FileExists(file + L".temp") && !XFile::FileExists(file + L".prev"))
        return nullptr;
    try
    {
        return CheckAndLoadConfiguration(file);
    }
    catch (const std::exception &e)
    {
        XLog::Error(L"LoadColorFilters", L"Load fail", file + L": " + ExceptionText(e));
        return nullptr;
    }
}

// The extension from the last "." after the last "\" or ":", the dot included; empty without one.
std::wstring_view ExtensionOf(std::wstring_view fileName)
{
    size_t folderEnd = fileName.find_last_of(L"\\:");
    size_t nameStart = folderEnd == std::wstring_view::npos ? 0 : folderEnd + 1;
    size_t dot = fileName.find_last_of(L'.');
    // A dot in a folder name does not count: in "C:\a.b\readme" the last dot is at 4 but the name
    // starts at 7, so the result is empty.
    if (dot == std::wstring_view::npos || dot < nameStart)
        return {};
    return fileName.substr(dot);
}

} // namespace

std::vector<std::wstring> SplitColorMasks(std::wstring_view masks)
{
    std::vector<std::wstring> pieces;
    std::wstring_view rest = masks;
    // ".txt;;.doc;" gives ".txt", an empty piece and ".doc"; nothing follows the last separator,
    // so no fourth piece is added.
    for (size_t p = rest.find(L';'); p != std::wstring_view::npos; p = rest.find(L';'))
    {
        pieces.emplace_back(rest.substr(0, p));
        // The first cut leaves at most 1000 characters and later remainders are shorter still, so
        // only text further than that behind the first ";" is dropped. With the separator at the
        // very end, p + 1 equals the length, which substr accepts and answers with an empty view.
        rest = rest.substr(p + 1, MasksTailLimit);
    }
    if (!rest.empty())
        pieces.emplace_back(rest);
    return pieces;
}

std::vector<TColorFilter> &GetColorFilters()
{
    if (!filters)
    {
        // The list must exist before the two calls below: both can come back to GetColorFilters,
        // which would otherwise start loading again without end.
        filters = std::make_unique<std::vector<TColorFilter>>();
        LoadColorFilters();
        RebuildColorLookup();
    }
    return *filters;
}

// Replaces the list only. The lookup keeps its old entries until RebuildColorLookup runs, which a
// direct caller has to do itself.
void LoadColorFilters()
{
    if (!filters)
        filters = std::make_unique<std::vector<TColorFilter>>();
    filters->clear();
    std::unique_ptr<Rtl::MemIniFile> ini = LoadColorsIni();
    if (!ini)
    {
        filters->assign(std::begin(DefaultFilters), std::end(DefaultFilters));
        SaveColorFilters();
        return;
    }
    Rtl::StringList sections;
    // Rules take the order in which the sections are returned. The section number is only tested
    // for being a number, not sorted by; saving numbers the rules afresh from 0.
    ini->ReadSections(sections);
    for (const std::wstring &section : sections)
    {
        // Rules are numbered; the closing section and anything else is not a rule.
        if (Rtl::StrToIntDef(section, -1) == -1)
            continue;
        TColorFilter filter;
        filter.Masks = ini->ReadString(section, L"Masks");
        if (filter.Masks.empty())
        {
            XLog::Error(L"LoadColorFilters", L"Empty", section);
            continue;
        }
        filter.Enabled = ini->ReadBool(section, L"Enabled", true);
        // A missing value reads as -1, which the cast turns into 0xFFFFFFFF, that is ColorNotSet.
        // SaveColorFilters casts the other way and writes -1 again.
        filter.ColorText = static_cast<uint32_t>(ini->ReadInteger(section, L"ColorText", -1));
        filter.ColorBack = static_cast<uint32_t>(ini->ReadInteger(section, L"ColorBack", -1));
        filters->push_back(std::move(filter));
    }
}

void SaveColorFilters()
{
    constexpr wchar_t tag[] = L"SaveColorFilters";
    if (ZivuvuruConfigurationFolder.empty())
        return;
    if (!XFile::ForceDirectories(ZivuvuruConfigurationFolder))
    {
        XLog::Error(tag, L"ForceDirectories fail", ZivuvuruConfigurationFolder, GetLastError());
        return;
    }
    const std::wstring file = ColorsFile();
    const std::wstring tempName = file + L".temp";
    try
    {
        // Built from nothing rather than from the existing file, so sections of rules that are
        // gone do not linger.
        Rtl::MemIniFile ini;
        const std::vector<TColorFilter> &list = GetColorFilters();
        for (size_t i = 0; i < list.size(); ++i)
        {
            const std::wstring section = Rtl::IntToStr(static_cast<long long>(i));
            ini.WriteString(section, L"Masks", list[i].Masks);
            ini.WriteBool(section, L"Enabled", list[i].Enabled);
            ini.WriteInteger(section, L"ColorText", static_cast<int32_t>(list[i].ColorText));
            ini.WriteInteger(section, L"ColorBack", static_cast<int32_t>(list[i].ColorBack));
        }
        ini.WriteString(ClosingSection, L"Finish", L"Success");
        ini.SaveToFile(tempName);
    }
    catch (const std::exception &e)
    {
        XLog::Error(tag, L"Write fail", tempName + L": " + ExceptionText(e));
        return;
    }
    // Reached only when the ".temp" file was written without an exception; a failed write has
    // returned above and leaves "colors.ini" untouched.
    FinishSavingConfiguration(file, tempName);
}

void RebuildColorLookup()
{
    if (!lookup)
    {
        lookup = std::make_unique<std::unordered_map<std::wstring, Colors>>();
        lookup->reserve(LookupCapacity);
    }
    lookup->clear();
    anyEnabled = false;
    ++generation;
    // If the list does not exist yet, this call loads it and runs the whole rebuild once inside
    // itself; the loop then just writes the same entries again.
    for (const TColorFilter &filter : GetColorFilters())
    {
        if (!filter.Enabled)
            continue;
        anyEnabled = true;
        // Assignment overwrites, so with ".txt" in enabled rules 0 and 3 the colours of rule 3
        // stay. A disabled rule was skipped above and overrides nothing.
        for (std::wstring &piece : SplitColorMasks(filter.Masks))
            (*lookup)[std::move(piece)] = {filter.ColorText, filter.ColorBack};
    }
    IsColorFilterEnabled = anyEnabled;
}

bool GetColorsForFile(std::wstring_view fileName, uint32_t &colorText, uint32_t &colorBack)
{
    // Called for its effect: the first question asked about a file loads the rules.
    GetColorFilters();
    if (!anyEnabled || !lookup)
        return false;
    std::wstring_view extension = ExtensionOf(fileName);
    if (extension.empty())
        return false;
    // The extension is lowered but the table's keys are the masks as written, so a mask has to be
    // in lower case to match.
    auto it = lookup->find(Rtl::LowerCase(extension));
    if (it == lookup->end())
        return false;
    // The outputs are written only on success; on false the caller's values stay as they were.
    colorText = GdiColor(it->second.text);
    colorBack = GdiColor(it->second.back);
    return true;
}

uint64_t ColorFiltersGeneration()
{
    return generation;
}

// References obtained from GetColorFilters dangle after this.
void FreeColorFilters()
{
    ++generation;
    lookup.reset();
    filters.reset();
    anyEnabled = false;
    IsColorFilterEnabled = false;
}

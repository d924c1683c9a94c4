/*
 * Decides from a library's bytes alone whether it is a complete PE image and whether its signer
 * lets it replace a program file. ReadHeaders locates the optional header, data directories and
 * section table with bounded reads through At, and fills a THeaders that the later steps rely on.
 * ParsePe builds on the strict form of that check, then tests what the headers point to and
 * collects the export names. PeNamesSignature uses the lenient form, so the beginning of a file
 * can be enough. SignerRefusal works apart from these, on results its caller has already obtained.
 */
#include "Setup/LibraryImageRules.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Platform/Runtime/Strings.h"

namespace
{

template <typename T> bool At(const std::string &bytes, uint64_t offset, T &value)
{
    // Testing the offset first keeps the subtraction from wrapping, and no sum is formed that
    // could overflow. With 100 bytes, a DWORD at offset 98 fails because only 2 bytes remain.
    if (offset > bytes.size() || bytes.size() - offset < sizeof(T))
        return false;
    // Copied rather than cast, since an offset taken from the file need not be aligned for T.
    std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return true;
}

// Where the parts of the headers lie; every offset was read within the bytes.
struct THeaders
{
    IMAGE_FILE_HEADER file{};
    WORD magic = 0;
    uint64_t directories = 0; // offset of the data directory
    DWORD directoryCount = 0; // entries the optional header holds
    uint64_t sections = 0;    // offset of the section table
    DWORD sizeOfHeaders = 0;
};

// Reads the headers; with whole, their sizes must agree with each other and lie within the bytes.
bool ReadHeaders(const std::string &bytes, bool whole, THeaders &h, std::wstring &reason)
{
    // Set in advance for the plain returns below; later checks replace it with a more exact
    // reason, and success clears it.
    reason = L"not a program library";
    IMAGE_DOS_HEADER dos{};
    // A negative e_lfanew would become a huge offset in the unsigned cast below.
    if (!At(bytes, 0, dos) || dos.e_magic != IMAGE_DOS_SIGNATURE || dos.e_lfanew < 0)
        return false;
    const uint64_t nt = static_cast<uint64_t>(dos.e_lfanew);
    DWORD signature = 0;
    if (!At(bytes, nt, signature) || signature != IMAGE_NT_SIGNATURE || !At(bytes, nt + 4, h.file))
        return false;
    const uint64_t optional = nt + 4 + sizeof(IMAGE_FILE_HEADER);
    if (!At(bytes, optional, h.magic))
        return false;
    uint64_t fixedPart = 0, countAt = 0, sizeOfHeadersAt = 0;
    if (h.magic == IMAGE_NT_OPTIONAL_HDR32_MAGIC)
    {
        fixedPart = offsetof(IMAGE_OPTIONAL_HEADER32, DataDirectory);
        countAt = offsetof(IMAGE_OPTIONAL_HEADER32, NumberOfRvaAndSizes);
        sizeOfHeadersAt = offsetof(IMAGE_OPTIONAL_HEADER32, SizeOfHeaders);
    }
    else if (h.magic == IMAGE_NT_OPTIONAL_HDR64_MAGIC)
    {
        fixedPart = offsetof(IMAGE_OPTIONAL_HEADER64, DataDirectory);
        countAt = offsetof(IMAGE_OPTIONAL_HEADER64, NumberOfRvaAndSizes);
        sizeOfHeadersAt = offsetof(IMAGE_OPTIONAL_HEADER64, SizeOfHeaders);
    }
    else
        return false;
    if (h.file.SizeOfOptionalHeader < fixedPart)
        return false;
    // A 64-bit machine with a 32-bit optional header (or the reverse) is no image the loader takes.
    if ((h.file.Machine == IMAGE_FILE_MACHINE_I386) != (h.magic == IMAGE_NT_OPTIONAL_HDR32_MAGIC))
    {
        reason = L"machine and header disagree";
        return false;
    }
    if (!At(bytes, optional + countAt, h.directoryCount) || !At(bytes, optional + sizeOfHeadersAt, h.sizeOfHeaders))
    {
        reason = L"headers cut off";
        return false;
    }
    h.directories = optional + fixedPart;
    // The section table follows the optional header at its declared size, not at the structure's
    // size. A 64-bit header with 16 directories needs 112 + 16 * 8 = 240 bytes; a declared 224
    // would put the table inside the directories and is refused below.
    h.sections = optional + h.file.SizeOfOptionalHeader;
    // The loader reads no more than 16 directories, and those must lie in the optional header.
    const uint64_t directoriesEnd =
        h.directories +
        uint64_t(std::min<DWORD>(h.directoryCount, IMAGE_NUMBEROF_DIRECTORY_ENTRIES)) * sizeof(IMAGE_DATA_DIRECTORY);
    if (directoriesEnd > h.sections)
    {
        reason = L"optional header size disagrees with its directories";
        return false;
    }
    // A caller holding only the first part of a file stops here, because the section table and the
    // full header size may lie beyond its bytes.
    if (!whole)
    {
        reason.clear();
        return true;
    }
    const uint64_t sectionsEnd = h.sections + uint64_t(h.file.NumberOfSections) * sizeof(IMAGE_SECTION_HEADER);
    if (sectionsEnd > bytes.size() || h.sizeOfHeaders > bytes.size())
    {
        reason = L"headers cut off";
        return false;
    }
    if (h.sizeOfHeaders < sectionsEnd)
    {
        reason = L"headers' size disagrees with the section table";
        return false;
    }
    reason.clear();
    return true;
}

bool Directory(const std::string &bytes, const THeaders &h, DWORD index, IMAGE_DATA_DIRECTORY &entry)
{
    // Zeroed first, so a directory the image does not have reads as size 0.
    entry = {};
    return index < h.directoryCount && index < IMAGE_NUMBEROF_DIRECTORY_ENTRIES &&
           At(bytes, h.directories + uint64_t(index) * sizeof(IMAGE_DATA_DIRECTORY), entry);
}

std::wstring SectionName(const IMAGE_SECTION_HEADER &section)
{
    const char *name = reinterpret_cast<const char *>(section.Name);
    // A name that fills all eight bytes has no terminating null, so the length must be bounded.
    return Rtl::FromUtf8(std::string(name, strnlen(name, IMAGE_SIZEOF_SHORT_NAME)));
}

} // namespace

bool ParsePe(const std::string &bytes, TPeImage &image, std::wstring &reason)
{
    THeaders h;
    if (!ReadHeaders(bytes, true, h, reason))
        return false;
    // The image is filled as the checks proceed: after a False it may hold part of the values.
    // Export names are appended to those already in it.
    image.machine = h.file.Machine;
    image.dll = (h.file.Characteristics & IMAGE_FILE_DLL) != 0;
    const uint64_t size = bytes.size();

    std::vector<IMAGE_SECTION_HEADER> sections(h.file.NumberOfSections);
    for (WORD i = 0; i < h.file.NumberOfSections; ++i)
    {
        IMAGE_SECTION_HEADER &section = sections[i];
        // The result needs no test: ReadHeaders has already placed the whole section table within
        // the bytes.
        At(bytes, h.sections + uint64_t(i) * sizeof(IMAGE_SECTION_HEADER), section);
        // A section without raw data occupies nothing in the file, so its pointer is ignored. The
        // sum is widened to 64 bits because two DWORDs could wrap to a small value.
        if (section.SizeOfRawData != 0 && uint64_t(section.PointerToRawData) + section.SizeOfRawData > size)
        {
            reason = L"section " + SectionName(section) + L" reaches past the end";
            return false;
        }
    }
    // Unstripped images end with the symbol table and its string table (its own length first).
    if (h.file.PointerToSymbolTable != 0)
    {
        // Each symbol record takes 18 bytes. With the table at 1000 and 10 symbols, the strings
        // start at 1180; a stored length of 50 then needs a file of at least 1230 bytes. A length
        // below 4 still counts as the length field itself.
        const uint64_t strings = uint64_t(h.file.PointerToSymbolTable) + uint64_t(h.file.NumberOfSymbols) * 18;
        DWORD stringsSize = 0;
        if (!At(bytes, strings, stringsSize) || strings + std::max<DWORD>(stringsSize, 4) > size)
        {
            reason = L"symbol table reaches past the end";
            return false;
        }
    }
    // The certificate table's address is a file offset, not a relative address.
    IMAGE_DATA_DIRECTORY security{};
    if (Directory(bytes, h, IMAGE_DIRECTORY_ENTRY_SECURITY, security) && security.Size != 0)
    {
        if (security.VirtualAddress < h.sizeOfHeaders || uint64_t(security.VirtualAddress) + security.Size > size)
        {
            reason = L"certificate table reaches past the end";
            return false;
        }
        // Says only that a table is present and within the file; the signature is not verified
        // here.
        image.signedImage = true;
    }

    // A relative address and the bytes from it to the end of its section's raw data.
    auto toOffset = [&](DWORD rva, uint64_t &offset, uint64_t &available) {
        for (const IMAGE_SECTION_HEADER &section : sections)
        {
            // For a section at 0x1000 with virtual size 0x500, raw size 0x200 and file pointer
            // 0x400, address 0x1100 gives offset 0x500 with 0x100 bytes available. Address 0x1300
            // belongs to the section but has no bytes in the file, so it fails.
            const DWORD span = std::max(section.Misc.VirtualSize, section.SizeOfRawData);
            if (rva >= section.VirtualAddress && rva - section.VirtualAddress < span)
            {
                const DWORD within = rva - section.VirtualAddress;
                if (within >= section.SizeOfRawData)
                    return false;
                offset = uint64_t(section.PointerToRawData) + within;
                available = section.SizeOfRawData - within;
                return true;
            }
        }
        return false;
    };
    IMAGE_DATA_DIRECTORY exportEntry{};
    if (Directory(bytes, h, IMAGE_DIRECTORY_ENTRY_EXPORT, exportEntry) && exportEntry.Size != 0)
    {
        uint64_t exportOffset = 0, available = 0;
        IMAGE_EXPORT_DIRECTORY exports{};
        if (exportEntry.Size < sizeof(IMAGE_EXPORT_DIRECTORY) ||
            !toOffset(exportEntry.VirtualAddress, exportOffset, available) || exportEntry.Size > available ||
            !At(bytes, exportOffset, exports))
        {
            reason = L"export directory outside the file";
            return false;
        }
        uint64_t names = 0, ignored = 0;
        // Serves every return in the name checks below, and is cleared once all of them pass.
        reason = L"export names outside the file";
        // The limit bounds the loop whatever count the file states. With no names, the table's
        // address is not looked at.
        if (exports.NumberOfNames > 4096 ||
            (exports.NumberOfNames && !toOffset(exports.AddressOfNames, names, ignored)))
            return false;
        for (DWORD i = 0; i < exports.NumberOfNames; ++i)
        {
            DWORD nameRva = 0;
            uint64_t name = 0;
            if (!At(bytes, names + uint64_t(i) * sizeof(DWORD), nameRva) || !toOffset(nameRva, name, ignored))
                return false;
            // The name must end with a null within the file and be at most 256 characters long, so
            // a stray address cannot yield a huge string.
            const size_t end = bytes.find('\0', static_cast<size_t>(name));
            if (end == std::string::npos || end - name > 256)
                return false;
            image.exports.emplace_back(bytes, static_cast<size_t>(name), static_cast<size_t>(end - name));
        }
    }
    reason.clear();
    return true;
}

bool PeNamesSignature(const std::string &bytes, bool &signedImage)
{
    THeaders h;
    std::wstring reason;
    // On False signedImage keeps the caller's value, so it means something only after True.
    if (!ReadHeaders(bytes, false, h, reason))
        return false;
    IMAGE_DATA_DIRECTORY security{};
    signedImage = Directory(bytes, h, IMAGE_DIRECTORY_ENTRY_SECURITY, security) && security.Size != 0;
    return true;
}

std::wstring SignerRefusal(const std::wstring &referenceSigner, LONG trust, const std::wstring &copySigner)
{
    if (referenceSigner.empty())
        return {};
    // Checked before the signer, because VerifySignature supplies a thumbprint only when
    // verification succeeds. The cast shows a negative status as its eight hexadecimal digits.
    if (trust != 0)
        return L"signature 0x" + Rtl::IntToHex(static_cast<DWORD>(trust), 8);
    // An exact comparison suits thumbprints written alike, as ProgramFiles.cpp does in lower-case
    // hexadecimal. An empty copy signer never equals the reference here, so a valid signature
    // whose signer could not be read is refused too.
    if (copySigner != referenceSigner)
        return L"signed by " + (copySigner.empty() ? std::wstring(L"an unknown signer") : copySigner) + L", not by " +
               referenceSigner;
    return {};
}

#include "Setup/ProgramFiles.h"

#include <windows.h>

#include <bcrypt.h>
#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "Common/Logger.h"
#include "Common/QozRegistry.h"
#include "Common/Settings.h"
#include "Common/XFile.h"
#include "Platform/Runtime/FileNames.h"
#include "Platform/Runtime/Files.h"
#include "Platform/Runtime/Handles.h"
#include "Platform/Runtime/Lock.h"
#include "Platform/Runtime/ProgramPath.h"
#include "Platform/Runtime/Strings.h"
#include "Setup/LibraryImageRules.h"

namespace
{

// The file whose signer counts; empty: the running program's own.
std::wstring signerReferenceOverride;

bool SystemRestartMove(const std::wstring &from, const std::wstring &to)
{
    return MoveFileExW(from.c_str(), to.empty() ? nullptr : to.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_DELAY_UNTIL_REBOOT) != FALSE;
}

ProgramFilesTesting::TRestartMove restartMove = SystemRestartMove;

// Moves from to to (an empty to: deletes from) at the next restart of Windows; only administrators
// may. False with the system's error when it cannot be scheduled.
bool ScheduleRestartMove(const std::wstring &from, const std::wstring &to)
{
    return restartMove(from, to);
}

constexpr wchar_t UpdateTag[] = L"UpdateFile";
// The hook libraries are a few hundred kilobytes; anything far larger is no library of ours.
constexpr ULONGLONG MaxLibrarySize = 64ull * 1024 * 1024;
// The piece in which files are hashed and compared: few reads for a library, and small enough for
// the stack, so no buffer of a library's size is taken from the heap and given back each time (the
// heap returns such blocks to the system at once).
constexpr DWORD ReadPiece = 16 * 1024;

std::wstring Hex(const unsigned char *bytes, size_t count)
{
    static const wchar_t digits[] = L"0123456789abcdef";
    std::wstring text;
    text.reserve(count * 2);
    for (size_t i = 0; i < count; ++i)
    {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

// The MD5 provider, opened once per process (each opening loads the provider) and kept; null when
// the system has none.
BCRYPT_ALG_HANDLE Md5Provider()
{
    static const BCRYPT_ALG_HANDLE provider = [] {
        BCRYPT_ALG_HANDLE alg = nullptr;
        return BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&alg, BCRYPT_MD5_ALGORITHM, nullptr, 0)) ? alg : nullptr;
    }();
    return provider;
}

// One MD5 hash by CNG over data fed in pieces.
class TCngHash
{
  public:
    TCngHash()
    {
        BCRYPT_ALG_HANDLE alg = Md5Provider();
        if (!alg || !BCRYPT_SUCCESS(BCryptCreateHash(alg, &hash_, nullptr, 0, nullptr, 0, 0)))
            hash_ = nullptr;
    }
    ~TCngHash()
    {
        if (hash_)
            BCryptDestroyHash(hash_);
    }
    TCngHash(const TCngHash &) = delete;
    TCngHash &operator=(const TCngHash &) = delete;

    bool Add(const void *data, ULONG size)
    {
        return hash_ && BCRYPT_SUCCESS(BCryptHashData(hash_, static_cast<PUCHAR>(const_cast<void *>(data)), size, 0));
    }
    // The digest in lower-case hexadecimal; empty on failure.
    std::wstring Finish(ULONG size)
    {
        std::vector<unsigned char> digest(size);
        if (!hash_ || !BCRYPT_SUCCESS(BCryptFinishHash(hash_, digest.data(), size, 0)))
            return {};
        return Hex(digest.data(), digest.size());
    }

  private:
    BCRYPT_HASH_HANDLE hash_ = nullptr;
};

// Writes every byte, a megabyte at a time; false on a failed or stalled write.
bool WriteAll(HANDLE file, const std::string &bytes)
{
    size_t done = 0;
    while (done < bytes.size())
    {
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 20));
        DWORD written = 0;
        if (!WriteFile(file, bytes.data() + done, chunk, &written, nullptr) || written == 0)
            return false;
        done += written;
    }
    return true;
}

bool WriteWhole(const std::wstring &path, const std::string &bytes, bool flush)
{
    Rtl::UniqueHandle file(
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return false;
    if (!WriteAll(file.Get(), bytes))
        return false;
    return !flush || FlushFileBuffers(file.Get());
}

bool ReadWhole(HANDLE file, std::string &bytes, std::wstring &reason)
{
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file, &size))
    {
        reason = L"size unknown (error " + std::to_wstring(GetLastError()) + L")";
        return false;
    }
    if (size.QuadPart == 0)
    {
        reason = L"empty";
        return false;
    }
    if (static_cast<ULONGLONG>(size.QuadPart) > MaxLibrarySize)
    {
        reason = L"too large";
        return false;
    }
    LARGE_INTEGER zero{};
    SetFilePointerEx(file, zero, nullptr, FILE_BEGIN);
    bytes.assign(static_cast<size_t>(size.QuadPart), '\0');
    size_t done = 0;
    while (done < bytes.size())
    {
        DWORD got = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 20));
        if (!ReadFile(file, &bytes[done], chunk, &got, nullptr))
        {
            reason = L"unreadable (error " + std::to_wstring(GetLastError()) + L")";
            return false;
        }
        if (got == 0)
            break;
        done += got;
    }
    if (done != bytes.size())
    {
        reason = L"shorter than its size";
        return false;
    }
    return true;
}

// What a hook library of that name must be.
struct TLibraryKind
{
    const wchar_t *name;
    WORD machine;
    std::vector<std::string> exports;
};

const TLibraryKind *KindOf(const std::wstring &fileName)
{
    static const TLibraryKind kinds[] = {
        {L"Ostrevan32.dll", IMAGE_FILE_MACHINE_I386, {"DllGetClassObject"}},
        {L"Ostrevan64.dll", IMAGE_FILE_MACHINE_AMD64, {"DllGetClassObject"}},
        // Beside the shipped 32-bit programs Folder.dll is i386; a 64-bit build keeps its own beside it.
        {L"Folder.dll",
         sizeof(void *) == 8 ? IMAGE_FILE_MACHINE_AMD64 : IMAGE_FILE_MACHINE_I386,
         {"SetHook", "RemoveHook"}},
        {L"Folder64.dll", IMAGE_FILE_MACHINE_AMD64, {"SetHook", "RemoveHook"}},
    };
    for (const TLibraryKind &kind : kinds)
        if (Rtl::SameText(kind.name, fileName))
            return &kind;
    return nullptr;
}

// Why the bytes are not a whole library of that kind, or empty when they are.
std::wstring LibraryRefusal(const TLibraryKind &kind, const std::string &bytes)
{
    TPeImage image;
    std::wstring reason;
    if (!ParsePe(bytes, image, reason))
        return reason;
    if (!image.dll)
        return L"not a library";
    if (image.machine != kind.machine)
        return L"machine 0x" + Rtl::IntToHex(image.machine, 4) + L" instead of 0x" + Rtl::IntToHex(kind.machine, 4);
    for (const std::string &name : kind.exports)
    {
        bool found = false;
        for (const std::string &exported : image.exports)
            found = found || exported == name;
        if (!found)
            return L"no export " + Rtl::FromUtf8(name);
    }
    return {};
}

std::wstring CertificateThumbprint(PCCERT_CONTEXT cert)
{
    BYTE hash[32];
    DWORD size = sizeof(hash);
    if (!cert ||
        !CryptHashCertificate2(BCRYPT_SHA256_ALGORITHM, 0, nullptr, cert->pbCertEncoded, cert->cbCertEncoded, hash,
                               &size) ||
        size != sizeof(hash))
        return {};
    return Hex(hash, size);
}

// The SHA-256 thumbprint of the certificate that signed the file (its embedded signature, not
// verified here: the running program's file is the reference the new copy must match). Empty on failure.
std::wstring EmbeddedSignerThumbprint(const std::wstring &path)
{
    HCERTSTORE store = nullptr;
    HCRYPTMSG message = nullptr;
    if (!CryptQueryObject(CERT_QUERY_OBJECT_FILE, path.c_str(), CERT_QUERY_CONTENT_FLAG_PKCS7_SIGNED_EMBED,
                          CERT_QUERY_FORMAT_FLAG_BINARY, 0, nullptr, nullptr, nullptr, &store, &message, nullptr))
        return {};
    std::wstring thumbprint;
    DWORD size = 0;
    if (CryptMsgGetParam(message, CMSG_SIGNER_CERT_INFO_PARAM, 0, nullptr, &size) && size)
    {
        std::vector<BYTE> info(size);
        if (CryptMsgGetParam(message, CMSG_SIGNER_CERT_INFO_PARAM, 0, info.data(), &size))
        {
            PCCERT_CONTEXT cert =
                CertFindCertificateInStore(store, X509_ASN_ENCODING | PKCS_7_ASN_ENCODING, 0, CERT_FIND_SUBJECT_CERT,
                                           reinterpret_cast<PCERT_INFO>(info.data()), nullptr);
            thumbprint = CertificateThumbprint(cert);
            if (cert)
                CertFreeCertificateContext(cert);
        }
    }
    CryptMsgClose(message);
    CertCloseStore(store, 0);
    return thumbprint;
}

// Verifies the file's signature through the open handle, without any window and without asking
// for revocation lists; on success thumbprint is the leaf signer's.
LONG VerifySignature(const std::wstring &path, HANDLE file, std::wstring &thumbprint)
{
    LARGE_INTEGER zero{};
    SetFilePointerEx(file, zero, nullptr, FILE_BEGIN);
    WINTRUST_FILE_INFO fileInfo{};
    fileInfo.cbStruct = sizeof(fileInfo);
    fileInfo.pcwszFilePath = path.c_str();
    fileInfo.hFile = file;
    WINTRUST_DATA data{};
    data.cbStruct = sizeof(data);
    data.dwUIChoice = WTD_UI_NONE;
    data.fdwRevocationChecks = WTD_REVOKE_NONE;
    data.dwUnionChoice = WTD_CHOICE_FILE;
    data.pFile = &fileInfo;
    data.dwStateAction = WTD_STATEACTION_VERIFY;
    data.dwProvFlags = WTD_REVOCATION_CHECK_NONE;
    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    const LONG result = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    if (result == 0 && data.hWVTStateData)
    {
        CRYPT_PROVIDER_DATA *provider = WTHelperProvDataFromStateData(data.hWVTStateData);
        CRYPT_PROVIDER_SGNR *signer = provider ? WTHelperGetProvSignerFromChain(provider, 0, FALSE, 0) : nullptr;
        if (signer && signer->csCertChain > 0 && signer->pasCertChain)
            thumbprint = CertificateThumbprint(signer->pasCertChain[0].pCert);
    }
    data.dwStateAction = WTD_STATEACTION_CLOSE;
    WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    SetFilePointerEx(file, zero, nullptr, FILE_BEGIN);
    return result;
}

// The thumbprint of the signer that new library copies must carry: the running program's own (the
// maker signs the program and its libraries alike), empty while the program file is unsigned. False
// with the reason when the program file or its signer cannot be read: then no copy is taken.
bool ReferenceSigner(std::wstring &thumbprint, std::wstring &reason)
{
    // The signer last read, with the identity and stamp of the file it was read from: an update run
    // checks several libraries against the same program file, and reading its signature is most of
    // a check. Any change of the file, or another file under the name, reads it again. The path names
    // the volume, so the file's number there is asked without the question about the volume.
    struct TStamp
    {
        uint64_t index = 0;
        FILE_BASIC_INFO basic{};
        FILE_STANDARD_INFO standard{};
    };
    struct TReference
    {
        std::wstring path;
        TStamp stamp;
        std::wstring thumbprint;
    };
    static Rtl::RecursiveLock lock;
    static std::optional<TReference> last;
    auto stampOf = [](HANDLE h, TStamp &stamp) {
        return Rtl::FileIndex(h, stamp.index) &&
               GetFileInformationByHandleEx(h, FileBasicInfo, &stamp.basic, sizeof(stamp.basic)) &&
               GetFileInformationByHandleEx(h, FileStandardInfo, &stamp.standard, sizeof(stamp.standard));
    };
    auto same = [](const TStamp &a, const TStamp &b) {
        return a.index == b.index && a.standard.EndOfFile.QuadPart == b.standard.EndOfFile.QuadPart &&
               a.basic.LastWriteTime.QuadPart == b.basic.LastWriteTime.QuadPart &&
               a.basic.CreationTime.QuadPart == b.basic.CreationTime.QuadPart;
    };

    thumbprint.clear();
    const std::wstring path = signerReferenceOverride.empty() ? Rtl::ProgramFilePath() : signerReferenceOverride;
    Rtl::UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
    TStamp stamp;
    const bool known = file && stampOf(file.Get(), stamp);
    if (known)
    {
        Rtl::LockGuard guard(lock);
        if (last && last->path == path && same(last->stamp, stamp))
        {
            thumbprint = last->thumbprint;
            return true;
        }
    }
    // The headers are all that tell whether it is signed.
    std::string headers(64 * 1024, '\0');
    DWORD got = 0;
    if (!file || !ReadFile(file.Get(), headers.data(), static_cast<DWORD>(headers.size()), &got, nullptr))
    {
        reason = L"the program file cannot be read (error " + std::to_wstring(GetLastError()) + L")";
        return false;
    }
    headers.resize(got);
    bool signedProgram = false;
    if (!PeNamesSignature(headers, signedProgram))
    {
        reason = L"the program file is no program";
        return false;
    }
    if (signedProgram)
    {
        thumbprint = EmbeddedSignerThumbprint(path);
        if (thumbprint.empty())
        {
            reason = L"the signer of the program file cannot be read";
            return false;
        }
    }
    // Kept only when the file is unchanged since its identity was taken.
    TStamp after;
    if (known && stampOf(file.Get(), after) && same(stamp, after))
    {
        Rtl::LockGuard guard(lock);
        last = TReference{path, stamp, thumbprint};
    }
    return true;
}

// Opens the replacement copy for the check and the copies: reading only, nobody else may write,
// rename or delete it meanwhile, and a link is opened as itself.
Rtl::UniqueHandle OpenForCheck(const std::wstring &path)
{
    return Rtl::UniqueHandle(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                         FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

bool Md5OfHandle(HANDLE file, std::wstring &digest)
{
    LARGE_INTEGER size{}, zero{}, position{};
    if (!GetFileSizeEx(file, &size) || !SetFilePointerEx(file, zero, &position, FILE_CURRENT))
        return false;
    SetFilePointerEx(file, zero, nullptr, FILE_BEGIN);
    TCngHash hash;
    char block[ReadPiece];
    LONGLONG total = 0;
    bool ok = true;
    while (total < size.QuadPart)
    {
        DWORD got = 0;
        if (!ReadFile(file, block, sizeof(block), &got, nullptr))
        {
            ok = false;
            break;
        }
        if (got == 0)
            break;
        if (!hash.Add(block, got))
        {
            ok = false;
            break;
        }
        total += got;
    }
    SetFilePointerEx(file, position, nullptr, FILE_BEGIN);
    if (ok)
        digest = hash.Finish(16);
    return ok && !digest.empty();
}

// Opens the "_new" copy of file once and checks it; on refusal the reason is logged under tag as "Not
// trusted" and the handle is invalid. Otherwise contents holds its bytes, and while the caller keeps the
// handle nobody may write, rename or delete the copy.
// With opened: the copy as OpenForCheck opened it, so that it is opened once.
Rtl::UniqueHandle OpenCheckedCopy(const wchar_t *tag, const std::wstring &fileName, const std::wstring &newCopy,
                                  std::string &contents, Rtl::UniqueHandle opened = {})
{
    Rtl::UniqueHandle handle = opened ? std::move(opened) : OpenForCheck(newCopy);
    std::wstring reason;
    if (!handle)
        reason = L"cannot be opened (error " + std::to_wstring(GetLastError()) + L")";
    else
        reason = CheckReplacement(fileName, handle.Get(), newCopy, contents);
    if (reason.empty())
        return handle;
    XLog::Error(tag, L"Not trusted", fileName + L": " + reason, 0);
    contents.clear();
    return {};
}

// True when the open file holds exactly these bytes, read from its start.
bool HoldsBytes(HANDLE file, const std::string &bytes)
{
    LARGE_INTEGER size{}, zero{};
    if (!GetFileSizeEx(file, &size) || static_cast<ULONGLONG>(size.QuadPart) != bytes.size() ||
        !SetFilePointerEx(file, zero, nullptr, FILE_BEGIN))
        return false;
    char piece[ReadPiece];
    size_t done = 0;
    while (done < bytes.size())
    {
        DWORD got = 0;
        const DWORD want = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, sizeof(piece)));
        if (!ReadFile(file, piece, want, &got, nullptr) || got == 0 || bytes.compare(done, got, piece, got) != 0)
            return false;
        done += got;
    }
    // Grown since its size was taken: not these bytes either.
    DWORD more = 0;
    return ReadFile(file, piece, 1, &more, nullptr) && more == 0;
}

bool HoldsBytes(const std::wstring &path, const std::string &bytes)
{
    Rtl::UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
    return file && HoldsBytes(file.Get(), bytes);
}

// Writes the bytes to a new file, flushes them to the disk and reads them back through the same
// handle, which nobody else can have opened meanwhile. False on any failure, the system's error set.
bool WriteFlushedAndReadBack(const std::wstring &path, const std::string &bytes)
{
    Rtl::UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return false;
    if (!WriteAll(file.Get(), bytes))
        return false;
    return FlushFileBuffers(file.Get()) && HoldsBytes(file.Get(), bytes);
}

Rtl::UniqueHandle OpenForCompare(const std::wstring &path)
{
    return Rtl::UniqueHandle(CreateFileW(path.c_str(), GENERIC_READ,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                         FILE_ATTRIBUTE_NORMAL, nullptr));
}

// True when both files can be read and hold the same bytes. Compared piece by piece, so two
// different libraries part at their headers' first difference without being read whole. The open
// file two is read from its start.
bool SameContents(const std::wstring &path1, HANDLE two)
{
    const Rtl::UniqueHandle one = OpenForCompare(path1);
    LARGE_INTEGER size1{}, size2{}, zero{};
    if (!one || !GetFileSizeEx(one.Get(), &size1) || !GetFileSizeEx(two, &size2) || size1.QuadPart != size2.QuadPart ||
        !SetFilePointerEx(two, zero, nullptr, FILE_BEGIN))
        return false;
    char piece1[ReadPiece], piece2[ReadPiece];
    for (;;)
    {
        DWORD got1 = 0, got2 = 0;
        if (!ReadFile(one.Get(), piece1, sizeof(piece1), &got1, nullptr) ||
            !ReadFile(two, piece2, sizeof(piece2), &got2, nullptr) || got1 != got2 || memcmp(piece1, piece2, got1) != 0)
            return false;
        if (got1 == 0)
            return true;
    }
}

enum class TPlacement
{
    Now,
    AtRestart,
    Failed,
};

// Puts tmp in the place of file without ever deleting file first: at once, or at the next restart of
// Windows while file is in use, or (without the right to schedule that) by renaming file aside.
TPlacement PutInPlace(const std::wstring &tmp, const std::wstring &file, const std::wstring &fileName)
{
    if (MoveFileExW(tmp.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return TPlacement::Now;
    const DWORD error = GetLastError();
    if (error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION)
    {
        XLog::Error(UpdateTag, L"MoveFileEx fail", fileName, error);
        DeleteFileW(tmp.c_str());
        return TPlacement::Failed;
    }
    if (ScheduleRestartMove(tmp, file))
    {
        XLog::Info(L"UpdateFile: replaced at restart", file + L" " + std::to_wstring(error));
        return TPlacement::AtRestart;
    }
    XLog::Error(UpdateTag, L"MoveFileEx fail", fileName, GetLastError());
    // A loaded library may still be renamed; the old one goes at the next update run.
    const std::wstring old = file + L"_old";
    if (!MoveFileExW(file.c_str(), old.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    {
        XLog::Error(UpdateTag, L"MoveFile old fail", fileName, GetLastError());
        DeleteFileW(tmp.c_str());
        return TPlacement::Failed;
    }
    if (!MoveFileExW(tmp.c_str(), file.c_str(), MOVEFILE_WRITE_THROUGH))
    {
        XLog::Error(UpdateTag, L"MoveFile new fail", fileName, GetLastError());
        // Put the old one back rather than leave no file at all.
        MoveFileExW(old.c_str(), file.c_str(), MOVEFILE_WRITE_THROUGH);
        DeleteFileW(tmp.c_str());
        return TPlacement::Failed;
    }
    return TPlacement::Now;
}

} // namespace

void CheckProgramFile(const std::wstring &fileName)
{
    constexpr wchar_t tag[] = L"CheckFile";
    const std::wstring path = GetProgramFolder() + fileName;
    const std::wstring newCopy = path + L"_new";
    const std::wstring backup = path + L"_backup";
    if (!XFile::FileExists(path))
    {
        // A "_new" of any kind, a folder or a link too, must pass the check.
        if (GetFileAttributesW(newCopy.c_str()) != INVALID_FILE_ATTRIBUTES)
        {
            std::string contents;
            const Rtl::UniqueHandle checked = OpenCheckedCopy(tag, fileName, newCopy, contents);
            if (!checked)
                return;
            // Put in place whole or not at all; a file that appeared meanwhile is left alone.
            const std::wstring tmp = path + L".tmp";
            if (!WriteWhole(tmp, contents, true) || !MoveFileExW(tmp.c_str(), path.c_str(), MOVEFILE_WRITE_THROUGH))
            {
                XLog::Error(tag, L"CopyFile new fail", path, GetLastError());
                DeleteFileW(tmp.c_str());
            }
            else
            {
                // The backup of the file that is gone would restore the old version next time.
                if (XFile::FileExists(backup) && !DeleteFileW(backup.c_str()))
                {
                    XLog::Error(tag, L"DeleteFile", backup, GetLastError());
                    return;
                }
                if (!WriteWhole(backup, contents, false))
                    XLog::Error(tag, L"CopyFile backup 1 fail", backup, GetLastError());
            }
        }
        else if (XFile::FileExists(backup))
        {
            if (!CopyFileW(backup.c_str(), path.c_str(), TRUE))
                XLog::Error(tag, L"CopyFile backup 2 fail", path, GetLastError());
        }
        else
            XLog::Error(tag, L"Not found", fileName);
    }
    if (!XFile::FileExists(backup) && XFile::FileExists(path) && !CopyFileW(path.c_str(), backup.c_str(), TRUE))
        XLog::Error(tag, L"CopyFile backup 3 fail", backup, GetLastError());
}

void InstallFileCheck()
{
    SetFileCheck(CheckProgramFile);
}

bool DeleteProgramFile(const std::wstring &fileName)
{
    constexpr wchar_t tag[] = L"DeleteProgramFile";
    const std::wstring path = GetProgramFolder() + fileName;
    if (!XFile::FileExists(path) || DeleteFileW(path.c_str()))
        return true;
    const DWORD error = GetLastError();
    if (!ScheduleRestartMove(path, {}))
    {
        XLog::Error(tag, L"MoveFileEx fail", path, GetLastError());
        return false;
    }
    XLog::Info(tag, L"Deleted at restart: " + path + L" " + std::to_wstring(error));
    return true;
}

bool FilesEqualByMd5(const std::wstring &file1, const std::wstring &file2)
{
    // Files of different sizes have different contents: neither needs hashing.
    WIN32_FILE_ATTRIBUTE_DATA one{}, two{};
    if (GetFileAttributesExW(file1.c_str(), GetFileExInfoStandard, &one) &&
        GetFileAttributesExW(file2.c_str(), GetFileExInfoStandard, &two) &&
        (one.nFileSizeHigh != two.nFileSizeHigh || one.nFileSizeLow != two.nFileSizeLow))
        return false;
    const std::wstring a = FileMd5(file1);
    return !a.empty() && a == FileMd5(file2);
}

std::wstring FileMd5(const std::wstring &path)
{
    Rtl::UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
    std::wstring digest;
    if (!file || !Md5OfHandle(file.Get(), digest))
        return {};
    return digest;
}

bool SetRestartRequired()
{
    const std::wstring marker = GetProgramFolder() + L"restart_required";
    if (XFile::FileExists(marker))
        return true;
    if (!WriteWhole(marker, {}, false))
    {
        XLog::Error(L"SetRestartRequired", L"Create fail", marker, GetLastError());
        return false;
    }
    if (!ScheduleRestartMove(marker, {}))
    {
        XLog::Error(L"SetRestartRequired", L"MoveFileEx fail", marker, GetLastError());
        return false;
    }
    return true;
}

std::wstring CheckReplacement(const std::wstring &fileName, HANDLE newCopy, const std::wstring &newCopyPath,
                              std::string &contents)
{
    const TLibraryKind *kind = KindOf(fileName);
    if (!kind)
        return L"no library of the program";
    // Only the attributes: the full information asks about the volume too, which costs as much as the
    // rest of the reading on some systems.
    FILE_BASIC_INFO info{};
    if (!GetFileInformationByHandleEx(newCopy, FileBasicInfo, &info, sizeof(info)))
        return L"no file information (error " + std::to_wstring(GetLastError()) + L")";
    if (info.FileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return L"a folder";
    if (info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return L"a link";
    std::wstring reason;
    if (!ReadWhole(newCopy, contents, reason))
        return reason;
    reason = LibraryRefusal(*kind, contents);
    if (!reason.empty())
        return reason;

    // The installed file is not consulted: it may be missing, held or unreadable, and is replaced all the same.
    std::wstring reference;
    if (!ReferenceSigner(reference, reason))
        return reason;
    if (reference.empty())
        return {};
    std::wstring thumbprint;
    const LONG trust = VerifySignature(newCopyPath, newCopy, thumbprint);
    return SignerRefusal(reference, trust, thumbprint);
}

int MaintenanceExitCode(TUpdateResult result)
{
    switch (result)
    {
    case TUpdateResult::Done:
        return ecDone;
    case TUpdateResult::Failed:
        return ecFailed;
    case TUpdateResult::Refused:
        return ecRefused;
    }
    return ecFailed;
}

TUpdateResult UpdateFile(const std::wstring &fileName)
{
    const std::wstring file = GetProgramFolder() + fileName;
    const std::wstring newCopy = file + L"_new";
    const std::wstring backup = file + L"_backup";
    const std::wstring old = file + L"_old";
    TUpdateResult result = TUpdateResult::Done;

    // Left by a run that had to rename the library in use aside.
    if (XFile::FileExists(old) && !DeleteFileW(old.c_str()))
        XLog::Info(L"UpdateFile: old copy still in use", old + L" " + std::to_wstring(GetLastError()));

    const DWORD newAttributes = GetFileAttributesW(newCopy.c_str());
    // A plain file is opened once, for the comparison and the check alike; where that open is refused
    // (another process writes it), it is compared as it can be read and refused by the check.
    Rtl::UniqueHandle opened;
    bool same = false;
    if (newAttributes != INVALID_FILE_ATTRIBUTES &&
        (newAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0)
    {
        opened = OpenForCheck(newCopy);
        const Rtl::UniqueHandle compared = opened ? Rtl::UniqueHandle() : OpenForCompare(newCopy);
        same = opened ? SameContents(file, opened.Get()) : compared && SameContents(file, compared.Get());
        if (same)
            opened.Reset();
    }
    if (newAttributes == INVALID_FILE_ATTRIBUTES)
        XLog::Error(UpdateTag, L"File was not found", newCopy, 0);
    else if (same)
    {
        if (!DeleteFileW(newCopy.c_str()))
        {
            XLog::Error(UpdateTag, L"DeleteFile 0", fileName, GetLastError());
            result = TUpdateResult::Failed;
        }
    }
    else
    {
        std::string contents;
        const Rtl::UniqueHandle checked = OpenCheckedCopy(UpdateTag, fileName, newCopy, contents, std::move(opened));
        if (!checked)
            return TUpdateResult::Refused;
        // Until the new library is in place and read back, the backup keeps the one that worked.
        const std::wstring tmp = file + L".tmp";
        if (!WriteFlushedAndReadBack(tmp, contents))
        {
            XLog::Error(UpdateTag, L"CopyFile fail", fileName, GetLastError());
            DeleteFileW(tmp.c_str());
            return TUpdateResult::Failed;
        }
        switch (PutInPlace(tmp, file, fileName))
        {
        case TPlacement::Failed:
            return TUpdateResult::Failed;
        case TPlacement::AtRestart:
            // The checked copy waits in tmp; the backup takes the new version now, so that a file lost
            // before the restart comes back as the version the restart puts in place.
            if (!SetRestartRequired())
                result = TUpdateResult::Failed;
            break;
        case TPlacement::Now:
            if (!HoldsBytes(file, contents))
            {
                XLog::Error(UpdateTag, L"Check after replace fail", fileName, GetLastError());
                if (XFile::FileExists(backup) && !CopyFileW(backup.c_str(), file.c_str(), FALSE))
                    XLog::Error(UpdateTag, L"CopyFile restore fail", fileName, GetLastError());
                return TUpdateResult::Failed;
            }
            break;
        }
        // The backup need not reach the disk at once: the new copy stays beside it.
        if (!WriteWhole(backup, contents, false))
        {
            XLog::Error(UpdateTag, L"CopyFile backup 1 fail", fileName, GetLastError());
            result = TUpdateResult::Failed;
        }
        return result;
    }

    // Without the installed file the backup is the only copy left: keep it.
    if (!XFile::FileExists(file))
        return result;
    Rtl::UniqueHandle installed(CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                            FILE_ATTRIBUTE_NORMAL, nullptr));
    std::string bytes;
    std::wstring reason;
    if (!installed || !ReadWhole(installed.Get(), bytes, reason))
    {
        XLog::Error(UpdateTag, L"CopyFile backup 2 fail", fileName, GetLastError());
        return TUpdateResult::Failed;
    }
    // A damaged installed file must not take the place of the last library that worked.
    const TLibraryKind *kind = KindOf(fileName);
    reason = kind ? LibraryRefusal(*kind, bytes) : L"no library of the program";
    if (!reason.empty())
    {
        XLog::Error(UpdateTag, L"Backup kept", fileName + L": the installed file is refused: " + reason, 0);
        return TUpdateResult::Failed;
    }
    if (!WriteWhole(backup, bytes, false))
    {
        XLog::Error(UpdateTag, L"CopyFile backup 2 fail", fileName, GetLastError());
        result = TUpdateResult::Failed;
    }
    return result;
}

namespace
{

// The uninstall clean-up's steps.

bool EraseRegistryKey(const std::wstring &key)
{
    if (key.empty())
    {
        XLog::Error(L"EraseRegistry.EraseRegistryKey", L"Key empty");
        return false;
    }
    TQozRegistry reg;
    reg.SetRootKey(HKEY_CURRENT_USER);
    if (!reg.OpenKey(key, false))
        return true;
    bool ok = reg.EraseKey();
    reg.CloseKey();
    ok = reg.DeleteKey(key) && ok;
    if (!ok)
        XLog::Error(L"EraseRegistry.EraseRegistryKey", L"DeleteKey fail", key, GetLastError());
    return ok;
}

// Deletes the key when nothing but "Dump" and "Common" lies below it. True when it is gone (or was
// never there); false when it stays or could not be deleted.
bool TryDeleteRegistryKey(const std::wstring &key, bool &failed)
{
    constexpr wchar_t tag[] = L"EraseRegistry.TryDeleteRegistryKey";
    if (key.empty())
    {
        XLog::Error(tag, L"Key empty");
        return false;
    }
    std::vector<std::wstring> names;
    {
        TQozRegistry reg;
        reg.SetRootKey(HKEY_CURRENT_USER);
        if (!reg.OpenKey(key, false))
            return true;
        reg.GetKeyNames(names);
    }
    if (names.size() > 2)
        return false;
    for (const std::wstring &name : names)
        if (!Rtl::SameText(name, L"Dump") && !Rtl::SameText(name, L"Common"))
            return false;
    TQozRegistry reg;
    reg.SetRootKey(HKEY_CURRENT_USER);
    if (reg.OpenKey(key, false) && !reg.EraseKey())
    {
        XLog::Error(tag, L"EraseKey fail", key, GetLastError());
        failed = true;
    }
    reg.CloseKey();
    if (!reg.DeleteKey(key))
    {
        XLog::Error(tag, L"DeleteKey fail", key, GetLastError());
        failed = true;
        return false;
    }
    return true;
}

bool EraseFolder(const std::wstring &folder)
{
    try
    {
        if (!XFile::DirectoryExists(folder))
            return true;
        XLog::Info(L"EraseFolders\\EraseFolder", L"Folder=" + folder);
        std::wstring path = folder;
        if (!path.empty() && path.back() == L'\\')
            path.pop_back();
        XFile::DeleteFolder(path);
        return !XFile::DirectoryExists(path);
    }
    catch (...)
    {
        return false;
    }
}

bool TryDeleteFolder(const std::wstring &folder)
{
    try
    {
        if (!XFile::DirectoryExists(folder))
        {
            XLog::Info(L"EraseFolders\\TryDeleteFolder", L"Path not exists: " + folder);
            return true;
        }
        XLog::Info(L"EraseFolders\\TryDeleteFolder", L"Delete folder=" + folder);
        std::wstring path = folder;
        if (!path.empty() && path.back() == L'\\')
            path.pop_back();
        WIN32_FIND_DATAW found{};
        HANDLE search = FindFirstFileW((path + L"\\*").c_str(), &found);
        if (search == INVALID_HANDLE_VALUE)
            return false;
        bool onlyOurs = true;
        do
        {
            const std::wstring name = found.cFileName;
            if (name != L"." && name != L".." && !Rtl::SameText(name, L"Log") &&
                !Rtl::SameText(name, L"bug-report.zip"))
                onlyOurs = false;
        } while (onlyOurs && FindNextFileW(search, &found));
        FindClose(search);
        return !onlyOurs || EraseFolder(path);
    }
    catch (...)
    {
        return false;
    }
}

} // namespace

bool EraseProgramData(const std::wstring &programName)
{
    // Taken before the keys go: the suite key holds the stored data folder.
    const std::wstring dataFolder = GetConfigurationFolder();
    const std::wstring suite = XSettings::GetRegSuitePath();
    bool ok = EraseRegistryKey(programName.empty() ? std::wstring() : suite + L"\\" + programName);
    bool failed = false;
    TryDeleteRegistryKey(suite, failed);
    TryDeleteRegistryKey(Rtl::WithoutTrailingBackslashes(Rtl::ExtractFilePath(suite)), failed);
    ok = ok && !failed;
    ok = EraseFolder(dataFolder + programName + L" configuration\\") && ok;
    ok = TryDeleteFolder(dataFolder) && ok;
    return ok;
}

namespace ProgramFilesTesting
{

void SetRestartMove(TRestartMove move)
{
    restartMove = move ? move : SystemRestartMove;
}

void SetSignerReference(const std::wstring &path)
{
    signerReferenceOverride = path;
}

} // namespace ProgramFilesTesting

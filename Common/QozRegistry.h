#pragma once
// The registry class of both programs: every registry access goes through it. Beyond plain key
// and value access it chooses the 64-bit view per call for a 32-bit process on 64-bit Windows,
// reads typed values with defaults (optionally writing the default back), retries failed writes,
// deletes, moves and copies whole keys, and can reach the keys of another local user.
#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Platform/Runtime/Exception.h"

class ERegistryException : public Rtl::Exception
{
  public:
    explicit ERegistryException(std::wstring message) : Rtl::Exception(std::move(message), L"ERegistryException")
    {
    }
};

// One value of a key as stored.
struct TRegValue
{
    std::wstring Name;
    DWORD Type = REG_NONE;
    std::vector<BYTE> Data;
};

// Every value of the key (the default one included) in the registry's order; a value that grows while
// it is read is read again. False when the key could not be read to its end: values then holds those
// read before.
bool ReadRegValues(HKEY key, std::vector<TRegValue> &values);

// One item of a mixed list stored by TQozRegistry::WriteMixed.
using TMixedValue = std::variant<std::wstring, long long, double, bool>;

class TQozRegistry
{
  public:
    // Keys of another local user are reached only when userName names someone other than the
    // current user; an empty name means the current user.
    explicit TQozRegistry(const std::wstring &userName = {});
    ~TQozRegistry();
    TQozRegistry(const TQozRegistry &) = delete;
    TQozRegistry &operator=(const TQozRegistry &) = delete;

    HKEY RootKey() const
    {
        return rootKey_;
    }
    // Closes the open key when the root changes.
    void SetRootKey(HKEY root);
    HKEY CurrentKey() const
    {
        return currentKey_;
    }
    const std::wstring &CurrentPath() const
    {
        return FCurrentPath;
    }
    const std::wstring &CurrentUser() const
    {
        return FCurrentUser;
    }
    DWORD Access() const
    {
        return FAccess;
    }
    void SetAccess(DWORD access)
    {
        FAccess = access;
    }
    // The 64-bit view was asked for and took effect in the last open or create.
    bool X64() const
    {
        return x64;
    }

    // The usual way in: HKEY_CURRENT_USER when isCurrentUser (x64 then ignored), else
    // HKEY_LOCAL_MACHINE; with create the key is created when missing, else it is opened read-only.
    bool OpenRegistryKey(bool isCurrentUser, const std::wstring &key, bool create, bool x64 = false,
                         bool notWarn = false);
    // Opens with full access; a key that does not start with a backslash is relative to the open key.
    bool OpenKey(const std::wstring &key, bool canCreate, bool x64 = false);
    // Tries smaller access rights until one opens the key.
    bool OpenKeyReadOnly(const std::wstring &key, bool x64 = false);
    // Creates the key and closes it again; raises ERegistryException on failure.
    bool CreateKey(const std::wstring &key, bool x64 = false);
    // A newly opened key handle with the access in Access(), or null. The caller closes it.
    HKEY GetKey(const std::wstring &key);
    void ChangeKey(HKEY value, const std::wstring &path);
    void CloseKey();
    bool KeyExists(const std::wstring &key, bool x64 = false);

    static bool CheckRegKeyExist(bool currUser, const std::wstring &key, bool x64 = false);
    static bool CheckRegValueExist(bool currUser, const std::wstring &key, const std::wstring &value, bool x64 = false);
    static bool ReadBoolQuick(bool currUser, const std::wstring &key, const std::wstring &value, bool x64,
                              bool defaultValue);

    // Plain queries on the open key.
    bool ValueExists(const std::wstring &name) const;
    // REG_NONE when the value is missing.
    DWORD GetDataType(const std::wstring &name) const;
    // -1 when the value is missing.
    int GetDataSize(const std::wstring &name) const;
    bool GetValueNames(std::vector<std::wstring> &names) const;
    bool GetKeyNames(std::vector<std::wstring> &names) const;
    bool HasSubKeys() const;
    bool DeleteValue(const std::wstring &name);

    // Typed reads that never raise. With createIfNotExists a value of the wrong form is replaced by
    // the default (ReadStringDef leaves a missing or empty value alone).
    std::wstring ReadStringDef(const std::wstring &name, const std::wstring &defaultValue,
                               bool createIfNotExists = false);
    int ReadIntegerDef(const std::wstring &name, int defaultValue, bool createIfNotExists = false);
    bool ReadBoolDef(const std::wstring &name, bool defaultValue, bool createIfNotExists = false);
    // Date-times are the class library's: days since 1899-12-30 as a double.
    double ReadDateTimeDef(const std::wstring &name, double defaultValue, bool createIfNotExists = false);
    double ReadFloatDef(const std::wstring &name, double defaultValue, bool createIfNotExists = false);
    // Every string of a REG_MULTI_SZ value up to the first empty one; empty for any other form.
    void ReadMultiStringDef(const std::wstring &name, std::vector<std::wstring> &strings);
    // Copies a REG_BINARY value of at least one byte; false when it is missing, of another type or
    // larger than bufSize.
    bool ReadBinaryDataDef(const std::wstring &name, void *buffer, DWORD bufSize);

    // Writes raise ERegistryException when the value cannot be set even after one retry. A string
    // write refused for lack of rights is logged and answered with false instead.
    bool WriteString(const std::wstring &name, const std::wstring &value);
    bool WriteExpandString(const std::wstring &name, const std::wstring &value);
    void WriteInteger(const std::wstring &name, int value);
    void WriteBool(const std::wstring &name, bool value);
    void WriteFloat(const std::wstring &name, double value);
    // Stored as the class library's currency: a 64-bit integer of ten-thousandths.
    void WriteCurrency(const std::wstring &name, double value);
    void WriteDateTime(const std::wstring &name, double value);
    void WriteDate(const std::wstring &name, double value);
    bool WriteBinaryDataDef(const std::wstring &name, const void *buffer, DWORD bufSize);
    // Each item as text followed by the character 1, as one REG_SZ value.
    bool WriteMixed(const std::wstring &name, const std::vector<TMixedValue> &data);

    // Deletes the key with all its subkeys. Unless ignoreOpenError, an empty key, or a key without a
    // backslash while no key is open, is refused.
    bool DeleteKey(const std::wstring &key, bool x64 = false, bool ignoreOpenError = false);
    // Deletes every value of the open key.
    bool EraseKey();
    // Copies oldName with all values (types kept) and subkeys to newName, which must not exist yet
    // and must not lie inside oldName; with deleteOld the old key goes afterwards.
    bool MoveKey(const std::wstring &oldName, const std::wstring &newName, bool deleteOld, bool x64 = false);
    // Writes the key to a hive file.
    bool SaveKey(const std::wstring &key, const std::wstring &fileName);

    // The access flag that selects the 64-bit view: only when it was asked for, the process runs
    // under WOW64 and the root is not HKEY_CURRENT_USER.
    static DWORD ViewFlag(HKEY root, bool x64, bool underWow64);
    // The current user's logon name. Cached once found.
    static std::wstring CurrentUserName();

  private:
    DWORD View(bool x64Asked) const;
    // The key handle relative keys start from and the sub-key to open below it, with another user's
    // hive substituted where it applies.
    void ResolveKey(const std::wstring &key, HKEY &base, std::wstring &subKey) const;
    // ERROR_SUCCESS, or ERROR_ACCESS_DENIED for a refused string write; raises for anything else.
    LSTATUS SetValue(const std::wstring &name, DWORD type, const void *data, DWORD size, bool slowRetry);
    // The current path after opening key from the present state.
    std::wstring PathAfterOpen(const std::wstring &key) const;
    bool SetStringValue(const std::wstring &name, DWORD type, const std::wstring &value);
    // Reads the data of a value; false when it is missing or unreadable.
    bool QueryValue(const std::wstring &name, DWORD &type, std::vector<BYTE> &data) const;
    // A value of the wanted type and exactly the size of T; otherwise the default, written back by
    // writeBack when createIfNotExists.
    template <typename T, typename WriteBack>
    T ReadFixedDef(const std::wstring &name, DWORD wantedType, T defaultValue, bool createIfNotExists,
                   WriteBack writeBack);

    HKEY rootKey_ = HKEY_CURRENT_USER;
    HKEY currentKey_ = nullptr;
    std::wstring FCurrentPath;
    std::wstring FCurrentUser;
    DWORD FAccess = KEY_ALL_ACCESS;
    bool FKeyIsOpen = false;
    bool x64 = false;
};

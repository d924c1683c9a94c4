# System libraries the programs need only for an occasional command (file and colour dialogs,
# network drive dialogs, stored passwords, sort column keys, the internet requests). Each one a
# program imports directly is loaded, with what it pulls in, before the program's first line runs,
# and under Wine that costs tens of milliseconds a library; these are imported delayed instead and
# load at their first call.
#
# qz_delay_import(<target> <dll> <entry>...): an imported library <target> that binds the entries
# (written with their 32-bit stdcall suffix, "@<bytes>") of <dll> at their first call. A function of
# the DLL that is not listed still links through the DLL's ordinary import library listed after it.
function(qz_delay_import target dll)
    set(dir ${CMAKE_BINARY_DIR}/delay-import)
    set(def ${dir}/${dll}.def)
    set(lib ${dir}/lib${dll}-delay.a)
    set(text "LIBRARY ${dll}.dll\nEXPORTS\n")
    foreach(entry IN LISTS ARGN)
        if(CMAKE_SIZEOF_VOID_P EQUAL 8)
            string(REGEX REPLACE "@[0-9]+$" "" entry ${entry})
        endif()
        string(APPEND text "    ${entry}\n")
    endforeach()
    file(MAKE_DIRECTORY ${dir})
    file(CONFIGURE OUTPUT ${def} CONTENT "${text}")
    set(kill_at)
    set(keep_stubs)
    if(NOT CMAKE_SIZEOF_VOID_P EQUAL 8)
        set(kill_at --kill-at)
        # The 32-bit linker drops the code of an import library member whose only reference is its
        # import slot (a dllimport call), but a delayed slot starts out pointing into that code, at the
        # jump to the loader: without it the first call went to address 0. Naming each stub as needed
        # keeps it ("_" is the 32-bit symbol prefix).
        foreach(entry IN LISTS ARGN)
            list(APPEND keep_stubs "LINKER:--undefined=_${entry}")
        endforeach()
    endif()
    add_custom_command(OUTPUT ${lib}
        COMMAND ${CMAKE_DLLTOOL} --input-def ${def} --dllname ${dll}.dll ${kill_at} --output-delaylib ${lib}
        DEPENDS ${def}
        VERBATIM)
    add_custom_target(${target}Library DEPENDS ${lib})
    add_library(${target} STATIC IMPORTED GLOBAL)
    set_target_properties(${target} PROPERTIES IMPORTED_LOCATION ${lib} INTERFACE_LINK_OPTIONS "${keep_stubs}")
    add_dependencies(${target} ${target}Library)
endfunction()

qz_delay_import(QzDelayComdlg32 comdlg32 ChooseColorW@4 GetOpenFileNameW@4 GetSaveFileNameW@4)
qz_delay_import(QzDelayCrypt32 crypt32 CryptBinaryToStringW@20 CryptProtectData@28 CryptStringToBinaryW@28
    CryptUnprotectData@28 CryptQueryObject@44 CryptMsgGetParam@20 CryptMsgClose@4 CertFindCertificateInStore@24
    CertFreeCertificateContext@4 CertCloseStore@8 CryptHashCertificate2@28)
# The checks of an update's program files (digests, signatures): maintenance runs only.
qz_delay_import(QzDelayBcrypt bcrypt BCryptOpenAlgorithmProvider@16 BCryptCloseAlgorithmProvider@8
    BCryptCreateHash@28 BCryptHashData@16 BCryptFinishHash@16 BCryptDestroyHash@4)
qz_delay_import(QzDelayWintrust wintrust WinVerifyTrust@12 WTHelperProvDataFromStateData@4
    WTHelperGetProvSignerFromChain@16)
# Update checks, downloads and reports: never before the first window's first idle pass.
qz_delay_import(QzDelayWininet wininet HttpEndRequestW@16 HttpOpenRequestW@32 HttpQueryInfoW@20 HttpSendRequestExW@20
    HttpSendRequestW@20 InternetCloseHandle@4 InternetConnectW@32 InternetGetLastResponseInfoW@12 InternetOpenW@20
    InternetQueryOptionW@16 InternetReadFile@16 InternetSetOptionW@16 InternetWriteFile@16)
# The reachability test's echo request.
qz_delay_import(QzDelayIphlpapi iphlpapi IcmpCreateFile@0 IcmpSendEcho@32 IcmpCloseHandle@4)
qz_delay_import(QzDelayWs2 ws2_32 WSAStartup@8 WSACleanup@0 gethostbyname@4)
qz_delay_import(QzDelayMpr mpr WNetConnectionDialog@8 WNetDisconnectDialog@8)
qz_delay_import(QzDelayPropsys propsys PSPropertyKeyFromString@8 PSStringFromPropertyKey@12)
# The delayed libraries first, then the helper that loads them on the first call.
set(QZ_DELAY_IMPORTS QzDelayComdlg32 QzDelayCrypt32 QzDelayBcrypt QzDelayWintrust QzDelayWininet QzDelayIphlpapi
    QzDelayWs2 QzDelayMpr QzDelayPropsys delayimp)

# The folder-menu program's start, up to its message window being published, needs the system's window
# and registry libraries alone (the shell only where no data folder was chosen yet, for the documents
# folder): the shell, COM, the common controls, the picture blending and the version records come with
# the menu, after that window answers.
qz_delay_import(QzDelayOle32 ole32 CoCreateInstance@20 CoGetApartmentType@8 CoGetClassObject@20 CoInitializeEx@8
    CoTaskMemAlloc@4 CoTaskMemFree@4 CoUninitialize@0 CreateStreamOnHGlobal@12 DoDragDrop@16 GetHGlobalFromStream@8
    OleInitialize@4 OleUninitialize@0 PropVariantClear@4 RegisterDragDrop@8 ReleaseStgMedium@4 RevokeDragDrop@4)
qz_delay_import(QzDelayOleaut32 oleaut32 SysAllocStringLen@8 SysFreeString@4 SysStringLen@4 VariantClear@4
    VariantInit@4 VariantTimeToSystemTime@12)
qz_delay_import(QzDelayShell32 shell32 CommandLineToArgvW@8 ExtractIconExW@20 ILClone@4 ILCombine@8
    ILCreateFromPathW@4 ILFree@4 ILGetSize@4 ILIsEqual@8 SHAppBarMessage@8 SHBindToParent@16 SHBrowseForFolderW@4
    SHChangeNotification_Lock@16 SHChangeNotification_Unlock@4 SHChangeNotifyDeregister@4 SHChangeNotifyRegister@24
    SHCreateItemFromParsingName@16 SHCreateStdEnumFmtEtc@12 SHGetDesktopFolder@4 SHGetFileInfoW@20
    SHGetFolderLocation@20 SHGetFolderPathW@20 SHGetImageList@12 SHGetKnownFolderIDList@16 SHGetKnownFolderPath@16
    SHGetNameFromIDList@12 SHGetPathFromIDListW@8 SHGetSpecialFolderLocation@12 SHOpenFolderAndSelectItems@16
    SHParseDisplayName@20 ShellExecuteW@24)
qz_delay_import(QzDelayShlwapi shlwapi StrFormatByteSizeW@16 StrRetToStrW@12)
qz_delay_import(QzDelayComctl32 comctl32 ImageList_Create@20 ImageList_Destroy@4 ImageList_Draw@24 ImageList_DrawEx@40
    ImageList_GetIcon@12 ImageList_GetIconSize@12 ImageList_GetImageCount@4 ImageList_Remove@8
    ImageList_ReplaceIcon@12 ImageList_SetIconSize@12 InitCommonControlsEx@4)
qz_delay_import(QzDelayMsimg32 msimg32 AlphaBlend@44)
qz_delay_import(QzDelayVersion version GetFileVersionInfoSizeW@8 GetFileVersionInfoW@16 VerQueryValueW@16)

# qz_folder_delay_imports(<target>): the libraries above delayed for target. A library of ours linked
# after a delayed one is searched only for what is still missing then, so each is linked whole, ahead
# of them all, and its entries are bound before the system's import libraries are reached.
function(qz_folder_delay_imports target)
    foreach(lib QzDelayOle32 QzDelayOleaut32 QzDelayShell32 QzDelayShlwapi QzDelayComctl32 QzDelayMsimg32
            QzDelayVersion)
        target_link_libraries(${target} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${lib}>")
    endforeach()
endfunction()

/* Holds a file open the way a loaded library is held (others may read it, nobody may write, rename or
   delete it) until a release file appears, at most 60 s: FileHolder <file> <held-flag> <release-flag>. */
#include <windows.h>

int wmain(int argc, wchar_t **argv)
{
    HANDLE file;
    HANDLE flag;
    int waited;
    if (argc != 4)
        return 2;
    file = CreateFileW(argv[1], GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return 1;
    flag = CreateFileW(argv[2], GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (flag != INVALID_HANDLE_VALUE)
        CloseHandle(flag);
    for (waited = 0; waited < 60000 && GetFileAttributesW(argv[3]) == INVALID_FILE_ATTRIBUTES; waited += 50)
        Sleep(50);
    CloseHandle(file);
    return 0;
}

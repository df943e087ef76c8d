// Stands in for the user's web browser in the Windows integration tests:
// registered as the program for http addresses, it appends the command line
// it was started with to the file FAKE_BROWSER_LOG names.
#include <windows.h>

#include <cstdio>

int wmain()
{
    wchar_t log[MAX_PATH] = {};
    if (!GetEnvironmentVariableW(L"FAKE_BROWSER_LOG", log, MAX_PATH))
        return 1;
    FILE* file = _wfopen(log, L"a");
    if (!file)
        return 1;
    std::fprintf(file, "%ls\n", GetCommandLineW());
    std::fclose(file);
    return 0;
}

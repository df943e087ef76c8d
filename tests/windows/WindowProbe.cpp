// Tells the Windows integration tests what another process's windows are
// like, as lines "name=value": the saver's web window (its place, whether it
// is topmost, whether it is what the screen shows at its centre, the classes
// of the windows inside it) and the screensaver-running state.
//   window-probe.exe CLASS (a top-level window, or else a child of one)
// or the description string that the Display control panel shows for a
// saver file:
//   window-probe.exe --description FILE
#include <windows.h>

#include <cstdarg>
#include <cstdio>
#include <string>

namespace {

// Everything is written at once at the end: Wine may drop what a console
// program writes to a pipe before its first call into the window system.
std::string Output;

void Add(const char* format, ...)
{
    char line[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    Output += line;
}

BOOL CALLBACK AddChild(HWND child, LPARAM)
{
    char name[256] = {};
    GetClassNameA(child, name, 256);
    Add("child=%s\n", name);
    return TRUE;
}

int Finish()
{
    std::fwrite(Output.data(), 1, Output.size(), stdout);
    std::fflush(stdout);
    return 0;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 2)
        return 2;
    if (std::wstring(argv[1]) == L"--description" && argc > 2) {
        const HMODULE saver =
            LoadLibraryExW(argv[2], nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        wchar_t text[256] = {};
        if (saver && LoadStringW(saver, 1, text, 256) > 0)
            Add("description=%ls\n", text);
        return Finish();
    }
    HWND window = FindWindowW(argv[1], nullptr);
    // Or a child window of that class inside another program's window, as
    // the preview is.
    for (HWND top = GetTopWindow(nullptr); !window && top; top = GetWindow(top, GW_HWNDNEXT))
        window = FindWindowExW(top, nullptr, argv[1], nullptr);
    Add("found=%d\n", window ? 1 : 0);
    BOOL running = FALSE;
    SystemParametersInfoW(SPI_GETSCREENSAVERRUNNING, 0, &running, 0);
    Add("screensaver_running=%d\n", running ? 1 : 0);
    Add("screen=%d,%d\n", GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    if (!window)
        return Finish();
    RECT r{};
    GetWindowRect(window, &r);
    Add("rect=%ld,%ld,%ld,%ld\n", r.left, r.top, r.right, r.bottom);
    const HWND parent = GetAncestor(window, GA_PARENT);
    Add("parent=%llu\n", static_cast<unsigned long long>(
                             parent == GetDesktopWindow() ? 0 : reinterpret_cast<uintptr_t>(parent)));
    if (parent && parent != GetDesktopWindow()) {
        RECT client{};
        GetClientRect(parent, &client);
        MapWindowPoints(parent, nullptr, reinterpret_cast<POINT*>(&client), 2);
        Add("parent_client=%ld,%ld,%ld,%ld\n", client.left, client.top, client.right, client.bottom);
    }
    Add("visible=%d\n", IsWindowVisible(window) ? 1 : 0);
    Add("topmost=%d\n", (GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_TOPMOST) ? 1 : 0);
    Add("popup=%d\n", (GetWindowLongPtrW(window, GWL_STYLE) & WS_POPUP) ? 1 : 0);
    const HWND atCentre = WindowFromPoint(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    Add("centre_is_saver=%d\n", atCentre && GetAncestor(atCentre, GA_ROOT) == window ? 1 : 0);
    EnumChildWindows(window, AddChild, 0);
    return Finish();
}

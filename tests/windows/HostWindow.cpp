// Stands in for the Display control panel's preview area in the Windows
// integration tests: a window whose handle it writes, as a decimal number,
// to the file its argument names. When the file named by the argument with
// ".close" added appears, it destroys the window and lives on for three
// seconds more, so that whatever ends then ends with the window, not with
// this process.
//   host-window.exe HANDLE_FILE
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

std::wstring CloseFile;
constexpr UINT_PTR WatchTimer = 1;

LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_TIMER && GetFileAttributesW(CloseFile.c_str()) != INVALID_FILE_ATTRIBUTES) {
        KillTimer(window, WatchTimer);
        DestroyWindow(window);
        return 0;
    }
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 2)
        return 2;
    CloseFile = std::wstring(argv[1]) + L".close";
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = HostProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    windowClass.lpszClassName = L"WebsaverTestHost";
    RegisterClassW(&windowClass);
    const HWND window = CreateWindowExW(0, windowClass.lpszClassName, L"host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100,
                                        100, 320, 240, nullptr, nullptr, windowClass.hInstance, nullptr);
    if (!window)
        return 1;
    SetTimer(window, WatchTimer, 50, nullptr);
    // Written whole under another name, then renamed, so that a reader
    // never sees half a number.
    const std::wstring temporary = std::wstring(argv[1]) + L".part";
    FILE* file = _wfopen(temporary.c_str(), L"w");
    if (!file)
        return 1;
    std::fprintf(file, "%llu", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(window)));
    std::fclose(file);
    MoveFileExW(temporary.c_str(), argv[1], MOVEFILE_REPLACE_EXISTING);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    // The window and what Windows destroys with it are gone; the process
    // stays a while.
    Sleep(3000);
    return 0;
}

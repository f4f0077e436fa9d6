// The baseline of the start and idle benchmarks: the least a Windows program with a window does.
// It registers a class, creates and shows an overlapped window titled "lumo minimal window" and
// runs its message loop until the window is closed.
#include <windows.h>

namespace {

LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show)
{
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &Proc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = L"LumoMinimalWindow";
    if (RegisterClassExW(&wc) == 0)
        return 1;
    HWND wnd = CreateWindowExW(0, wc.lpszClassName, L"lumo minimal window", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                               CW_USEDEFAULT, 512, 420, nullptr, nullptr, instance, nullptr);
    if (wnd == nullptr)
        return 1;
    ShowWindow(wnd, show == SW_HIDE ? SW_SHOWNORMAL : show);
    UpdateWindow(wnd);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}

// CMainFrame: creation, the single-instance section, restore, and saving at the end.
#include "main_frame.h"

#include "lumo_app.h"

const UINT g_wmLumoCmd = ::RegisterWindowMessageA("LUMO CMD MSG");

IMPLEMENT_DYNCREATE(CMainFrame, CFrameWnd)

BEGIN_MESSAGE_MAP(CMainFrame, CFrameWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_COMMAND(ID_RESTORE_WINDOW, OnRestore)
    ON_REGISTERED_MESSAGE(g_wmLumoCmd, OnLumoCmd)
END_MESSAGE_MAP()

CMainFrame::CMainFrame() = default;

CMainFrame::~CMainFrame()
{
    if (m_hInstanceSection != nullptr)
        ::CloseHandle(m_hInstanceSection);
}

BOOL CMainFrame::PreCreateWindow(CREATESTRUCT &cs)
{
    // A fixed-size window: no sizing border; the size is set once it exists.
    cs.style &= ~WS_THICKFRAME;
    cs.cx = cs.cy = 0;
    return CFrameWnd::PreCreateWindow(cs);
}

int CMainFrame::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CFrameWnd::OnCreate(lpCreateStruct) == -1)
        return -1;

    // A second start of the program finds this window through the section: the low 32 bits of
    // the handle in its first 4 bytes (window handles fit in 32 bits on every Windows).
    m_hInstanceSection = ::CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                              kInstanceSectionSize, kInstanceSectionName);
    if (m_hInstanceSection != nullptr) {
        void *view = ::MapViewOfFile(m_hInstanceSection, FILE_MAP_WRITE, 0, 0, sizeof(DWORD));
        if (view != nullptr) {
            DWORD handle = static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(m_hWnd));
            ::CopyMemory(view, &handle, sizeof handle);
            ::UnmapViewOfFile(view);
        }
    }
    return 0;
}

void CMainFrame::OnDestroy()
{
    CLumoApp *pApp = GetLumoApp();
    if (pApp != nullptr)
        pApp->SaveAllData();
    CFrameWnd::OnDestroy();
}

void CMainFrame::OnRestore()
{
    ShowWindow(IsIconic() || !IsWindowVisible() ? SW_RESTORE : SW_SHOW);
    SetForegroundWindow();
}

LRESULT CMainFrame::OnLumoCmd(WPARAM, LPARAM)
{
    // Events are routed to the forms once the dispatcher is in place.
    return 0;
}

void CMainFrame::SetCompactSize()
{
    int height = ::GetSystemMetrics(SM_CYCAPTION) + ::GetSystemMetrics(SM_CYMENU) +
                 2 * ::GetSystemMetrics(SM_CYBORDER) + kCompactClientHeight;
    SetWindowPos(nullptr, 0, 0, kWidth, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

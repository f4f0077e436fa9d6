// The application object: start-up, message loop, profile in the registry, module state.
#include "afxwin.h"

#include <cstdlib>
#include <cstring>

// Starts the program, keeps the registered application object and the module handles in file-level
// state, pumps messages and stores settings in the registry. The CWinApp constructor registers the
// object, so one has to exist before AfxWinMain runs; from there control passes through AfxWinInit
// and InitInstance to Run, and ExitInstance supplies the exit code. Resource lookups, including
// the string loader handed to CString, take their module from AfxGetResourceHandle. The profile
// methods open a key through GetSectionKey or GetAppRegistryKey, close it before returning, and
// report failure by the default value or FALSE.
IMPLEMENT_DYNAMIC(CWinApp, CCmdTarget)

namespace {

CWinApp *g_pApp = nullptr;
HINSTANCE g_hInstance = nullptr;
HINSTANCE g_hResource = nullptr;

char *Dup(LPCTSTR s) { return s != nullptr ? _strdup(s) : nullptr; }
// Nulls the caller's pointer, so a second call frees nullptr, which does nothing. The string must
// come from Dup, because std::free has to match _strdup.
void Free(LPCTSTR &s)
{
    std::free(const_cast<char *>(s));
    s = nullptr;
}

BOOL LoadFromStringTable(UINT nID, CString &rString)
{
    // String tables hold blocks of 16 counted UTF-16 strings; LoadStringA converts.
    char buf[1024];
    int n = ::LoadStringA(AfxGetResourceHandle(), nID, buf, sizeof buf);
    if (n <= 0)
        return FALSE;
    // LoadStringA cuts a longer text to fit and returns at most 1023 here, so 1022 or less is a
    // complete text, while 1023 may be a truncated one and takes the long path.
    if (n < static_cast<int>(sizeof buf) - 1) {
        rString = CString(buf, n);
        return TRUE;
    }
    // Longer than the buffer: ask for the whole string.
    const WCHAR *p = nullptr;
    // With a buffer size of 0, LoadStringW stores a pointer into the resource itself and returns
    // the length. That text need not end in a zero, so wn is passed on as its length below.
    int wn = ::LoadStringW(AfxGetResourceHandle(), nID, reinterpret_cast<LPWSTR>(&p), 0);
    if (wn <= 0 || p == nullptr)
        return FALSE;
    int an = ::WideCharToMultiByte(CP_ACP, 0, p, wn, nullptr, 0, nullptr, nullptr);
    char *out = rString.GetBufferSetLength(an);
    ::WideCharToMultiByte(CP_ACP, 0, p, wn, out, an, nullptr, nullptr);
    rString.ReleaseBuffer(an);
    return TRUE;
}

// CString::LoadString reads the resource module's string table from program load on.
struct StringLoaderInstaller {
    // Runs during static initialization, before AfxWinInit has stored a module handle. Loading a
    // string that early still works, because AfxGetResourceHandle falls back to the module of the
    // process.
    StringLoaderInstaller() { CString::SetStringLoader(&LoadFromStringTable); }
} g_installLoader;

}  // namespace

CWinApp *AfxGetApp() { return g_pApp; }

CWnd *AfxGetMainWnd() { return g_pApp != nullptr ? g_pApp->m_pMainWnd : nullptr; }

LPCTSTR AfxGetAppName() { return g_pApp != nullptr ? g_pApp->m_pszAppName : ""; }

HINSTANCE AfxGetInstanceHandle()
{
    return g_hInstance != nullptr ? g_hInstance : ::GetModuleHandleA(nullptr);
}

HINSTANCE AfxGetResourceHandle()
{
    return g_hResource != nullptr ? g_hResource : AfxGetInstanceHandle();
}

void AfxSetResourceHandle(HINSTANCE hInstResource)
{
    g_hResource = hInstResource;
    CString::SetStringLoader(&LoadFromStringTable);
}

// ---------------------------------------------------------------------------------------------
// CWinApp

CWinApp::CWinApp(LPCTSTR lpszAppName)
{
    m_pszAppName = Dup(lpszAppName);
    g_pApp = this;
}

CWinApp::~CWinApp()
{
    Free(m_pszAppName);
    Free(m_pszExeName);
    Free(m_pszRegistryKey);
    Free(m_pszProfileName);
    // An object that a later one has replaced leaves g_pApp alone, so AfxGetApp keeps returning
    // the later one.
    if (g_pApp == this)
        g_pApp = nullptr;
}

BOOL AfxWinInit(HINSTANCE hInstance, HINSTANCE, LPSTR lpCmdLine, int nCmdShow)
{
    g_hInstance = hInstance;
    CString::SetStringLoader(&LoadFromStringTable);
    CWinApp *pApp = AfxGetApp();
    if (pApp == nullptr)
        return FALSE;
    pApp->m_hInstance = hInstance;
    pApp->m_lpCmdLine = lpCmdLine;
    pApp->m_nCmdShow = nCmdShow;
    pApp->m_nThreadID = ::GetCurrentThreadId();

    char path[MAX_PATH + 1] = {};
    ::GetModuleFileNameA(hInstance, path, MAX_PATH);
    // Ends up after the last separator; with the extension cut below, "C:\tools\edit.exe" gives
    // "edit".
    const char *base = path;
    for (const char *p = path; *p != '\0'; ++p) {
        if (*p == '\\' || *p == '/')
            base = p + 1;
    }
    CString exe(base);
    int dot = exe.ReverseFind('.');
    if (dot > 0)
        exe = exe.Left(dot);
    Free(pApp->m_pszExeName);
    pApp->m_pszExeName = Dup(exe);
    if (pApp->m_pszAppName == nullptr)
        pApp->m_pszAppName = Dup(exe);
    return TRUE;
}

int AfxWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow)
{
    CWinApp *pApp = AfxGetApp();
    if (pApp == nullptr || !AfxWinInit(hInstance, hPrevInstance, lpCmdLine, nCmdShow))
        return -1;
    // FALSE from InitInstance skips the message loop. A main window that was already made is
    // destroyed before ExitInstance runs.
    if (!pApp->InitInstance()) {
        if (pApp->m_pMainWnd != nullptr && pApp->m_pMainWnd->m_hWnd != nullptr)
            pApp->m_pMainWnd->DestroyWindow();
        return pApp->ExitInstance();
    }
    return pApp->Run();
}

BOOL CWinApp::InitInstance() { return TRUE; }

// When Run ends normally, m_msgCur holds WM_QUIT, so the exit code is the number given to
// PostQuitMessage.
int CWinApp::ExitInstance() { return static_cast<int>(m_msgCur.wParam); }

BOOL CWinApp::OnIdle(LONG lCount)
{
    // Once each time the queue runs empty: the main window's menus and bars follow the state.
    if (lCount == 0 && m_pMainWnd != nullptr && m_pMainWnd->m_hWnd != nullptr &&
        ::IsWindowVisible(m_pMainWnd->m_hWnd))
        m_pMainWnd->SendMessage(WM_IDLEUPDATECMDUI, TRUE, 0);
    AfxDeleteTempMap();
    // FALSE ends idle work until the next message. An override that returns TRUE is called again,
    // with lCount one higher, while the queue stays empty.
    return FALSE;
}

BOOL CWinApp::PreTranslateMessage(MSG *pMsg)
{
    // Offer the message to the window it is for and each of its parents, up to the top level.
    for (HWND h = pMsg->hwnd; h != nullptr; h = ::GetParent(h)) {
        CWnd *pWnd = CWnd::FromHandlePermanent(h);
        if (pWnd != nullptr && pWnd->PreTranslateMessage(pMsg))
            return TRUE;
        // For a top-level popup GetParent returns the owner, so the walk stops at the first window
        // without WS_CHILD; otherwise a dialog's keys would be offered to its owner too.
        if ((::GetWindowLongPtrA(h, GWL_STYLE) & WS_CHILD) == 0)
            break;
    }
    return FALSE;
}

int CWinApp::Run()
{
    LONG idleCount = 0;
    for (;;) {
        // PM_NOREMOVE leaves the message for GetMessageA below. Once OnIdle has no more work,
        // GetMessageA blocks until something arrives.
        while (!::PeekMessageA(&m_msgCur, nullptr, 0, 0, PM_NOREMOVE)) {
            if (!OnIdle(idleCount++))
                break;
        }
        BOOL got = ::GetMessageA(&m_msgCur, nullptr, 0, 0);
        if (got == 0 || got == -1)
            break;
        if (!PreTranslateMessage(&m_msgCur)) {
            ::TranslateMessage(&m_msgCur);
            ::DispatchMessageA(&m_msgCur);
        }
        // Makes OnIdle start from 0 again when the queue next runs empty, which is the count that
        // refreshes the command state.
        idleCount = 0;
    }
    return ExitInstance();
}

void CWinApp::WinHelp(DWORD_PTR, UINT) {}

void CWinApp::OnHelp() { WinHelp(0, HELP_CONTEXT); }

void CWinApp::SetAppName(LPCTSTR lpszAppName)
{
    // The profile is not moved: SetRegistryKey made its own copy of the name, and settings stay
    // there until it is called again.
    Free(m_pszAppName);
    m_pszAppName = Dup(lpszAppName);
}

void CCommandLineInfo::ParseParam(LPCTSTR pszParam, BOOL bFlag, BOOL)
{
    // Flags other than these two are ignored. The first plain parameter that is not empty becomes
    // the file name, and later ones are dropped.
    if (bFlag) {
        if (_stricmp(pszParam, "Embedding") == 0 || _stricmp(pszParam, "Automation") == 0)
            m_bShowSplash = FALSE;
    } else if (m_strFileName.IsEmpty()) {
        m_strFileName = pszParam;
    }
}

void CWinApp::ParseCommandLine(CCommandLineInfo &rCmdInfo)
{
    for (int i = 1; i < __argc; ++i) {
        const char *p = __argv[i];
        BOOL flag = (p[0] == '/' || p[0] == '-');
        rCmdInfo.ParseParam(flag ? p + 1 : p, flag, i == __argc - 1);
    }
}

int CWinApp::DoMessageBox(LPCTSTR lpszPrompt, UINT nType, UINT)
{
    // Owned by the main window when it is on screen, so that the box stays in front of it.
    HWND owner = nullptr;
    CWnd *pMain = AfxGetMainWnd();
    if (pMain != nullptr && pMain->m_hWnd != nullptr && ::IsWindowVisible(pMain->m_hWnd))
        owner = ::GetLastActivePopup(pMain->m_hWnd);
    return ::MessageBoxA(owner, lpszPrompt, AfxGetAppName(), nType);
}

int AfxMessageBox(LPCTSTR lpszText, UINT nType, UINT nIDHelp)
{
    CWinApp *pApp = AfxGetApp();
    if (pApp != nullptr)
        return pApp->DoMessageBox(lpszText, nType, nIDHelp);
    return ::MessageBoxA(nullptr, lpszText, "", nType);
}

int AfxMessageBox(UINT nIDPrompt, UINT nType, UINT nIDHelp)
{
    CString text;
    // A missing string still gives a visible text: ID 105 shows "Message 105".
    if (!text.LoadString(nIDPrompt))
        text.Format("Message %u", nIDPrompt);
    return AfxMessageBox(text, nType, nIDHelp == static_cast<UINT>(-1) ? nIDPrompt : nIDHelp);
}

// ---------------------------------------------------------------------------------------------
// Profile

void CWinApp::SetRegistryKey(LPCTSTR lpszRegistryKey)
{
    Free(m_pszRegistryKey);
    m_pszRegistryKey = Dup(lpszRegistryKey);
    // The profile keeps the name the application had when its key was set.
    Free(m_pszProfileName);
    m_pszProfileName = Dup(m_pszAppName != nullptr ? m_pszAppName : m_pszExeName);
}

// Opens or creates the application's key under HKEY_CURRENT_USER; "Vendor" and "Edit" give
// Software\Vendor\Edit. Returns nullptr as long as SetRegistryKey has not set both names. The
// caller must close the handle.
HKEY CWinApp::GetAppRegistryKey()
{
    if (m_pszRegistryKey == nullptr || m_pszProfileName == nullptr)
        return nullptr;
    CString path;
    path.Format("Software\\%s\\%s", m_pszRegistryKey, m_pszProfileName);
    HKEY hKey = nullptr;
    if (::RegCreateKeyExA(HKEY_CURRENT_USER, path, 0, nullptr, REG_OPTION_NON_VOLATILE,
                          KEY_READ | KEY_WRITE, nullptr, &hKey, nullptr) != ERROR_SUCCESS)
        return nullptr;
    return hKey;
}

HKEY CWinApp::GetSectionKey(LPCTSTR lpszSection)
{
    HKEY hApp = GetAppRegistryKey();
    // Without a section the application key itself is returned, so entries then lie directly under
    // it.
    if (hApp == nullptr || lpszSection == nullptr)
        return hApp;
    HKEY hSection = nullptr;
    // The section's handle stays valid after its parent's is closed, which leaves the caller a
    // single handle to close.
    LONG rc = ::RegCreateKeyExA(hApp, lpszSection, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                KEY_READ | KEY_WRITE, nullptr, &hSection, nullptr);
    ::RegCloseKey(hApp);
    return rc == ERROR_SUCCESS ? hSection : nullptr;
}

UINT CWinApp::GetProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nDefault)
{
    HKEY hKey = GetSectionKey(lpszSection);
    if (hKey == nullptr)
        return static_cast<UINT>(nDefault);
    DWORD type = 0, value = 0, size = sizeof value;
    LONG rc = ::RegQueryValueExA(hKey, lpszEntry, nullptr, &type, reinterpret_cast<BYTE *>(&value), &size);
    ::RegCloseKey(hKey);
    if (rc != ERROR_SUCCESS || type != REG_DWORD || size != sizeof value)
        return static_cast<UINT>(nDefault);
    // A negative number comes back unsigned: a stored -1 reads as 4294967295 and is -1 again once
    // cast to int.
    return value;
}

CString CWinApp::GetProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszDefault)
{
    CString result(lpszDefault);
    HKEY hKey = GetSectionKey(lpszSection);
    if (hKey == nullptr)
        return result;
    DWORD type = 0, size = 0;
    if (::RegQueryValueExA(hKey, lpszEntry, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
        (type == REG_SZ || type == REG_EXPAND_SZ)) {
        CString value;
        char *p = value.GetBuffer(static_cast<int>(size) + 1);
        DWORD got = size;
        // The buffer is one zero byte longer than the value, so a value stored without its
        // terminator still ends.
        if (::RegQueryValueExA(hKey, lpszEntry, nullptr, &type, reinterpret_cast<BYTE *>(p), &got) ==
            ERROR_SUCCESS) {
            // Called without a length, it ends the string at the first zero byte, so the stored
            // terminator is not counted.
            value.ReleaseBuffer();
            result = value;
        }
    }
    ::RegCloseKey(hKey);
    return result;
}

// On success the caller owns *ppData and must release it with delete[]; on failure the outputs
// stay nullptr and 0.
BOOL CWinApp::GetProfileBinary(LPCTSTR lpszSection, LPCTSTR lpszEntry, BYTE **ppData, UINT *pBytes)
{
    *ppData = nullptr;
    *pBytes = 0;
    HKEY hKey = GetSectionKey(lpszSection);
    if (hKey == nullptr)
        return FALSE;
    DWORD type = 0, size = 0;
    BOOL ok = FALSE;
    if (::RegQueryValueExA(hKey, lpszEntry, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
        type == REG_BINARY) {
        // An empty value still gets a one-byte array, so success gives a non-null pointer even
        // with a size of 0.
        BYTE *data = new BYTE[size > 0 ? size : 1];
        if (::RegQueryValueExA(hKey, lpszEntry, nullptr, &type, data, &size) == ERROR_SUCCESS) {
            *ppData = data;
            *pBytes = size;
            ok = TRUE;
        } else {
            delete[] data;
        }
    }
    ::RegCloseKey(hKey);
    return ok;
}

BOOL CWinApp::WriteProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nValue)
{
    HKEY hKey = GetSectionKey(lpszSection);
    if (hKey == nullptr)
        return FALSE;
    DWORD value = static_cast<DWORD>(nValue);
    LONG rc = ::RegSetValueExA(hKey, lpszEntry, 0, REG_DWORD, reinterpret_cast<const BYTE *>(&value),
                               sizeof value);
    ::RegCloseKey(hKey);
    return rc == ERROR_SUCCESS;
}

BOOL CWinApp::WriteProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszValue)
{
    // A null entry removes the whole section with its subkeys, while a null value removes one
    // entry. Deleting what is already absent counts as success.
    if (lpszEntry == nullptr) {
        HKEY hApp = GetAppRegistryKey();
        if (hApp == nullptr)
            return FALSE;
        LONG rc = ::RegDeleteTreeA(hApp, lpszSection);
        ::RegCloseKey(hApp);
        return rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND;
    }
    HKEY hKey = GetSectionKey(lpszSection);
    if (hKey == nullptr)
        return FALSE;
    LONG rc;
    if (lpszValue == nullptr) {
        rc = ::RegDeleteValueA(hKey, lpszEntry);
        if (rc == ERROR_FILE_NOT_FOUND)
            rc = ERROR_SUCCESS;
    } else {
        // The terminator is stored too: "abc" takes 4 bytes.
        rc = ::RegSetValueExA(hKey, lpszEntry, 0, REG_SZ, reinterpret_cast<const BYTE *>(lpszValue),
                              static_cast<DWORD>(std::strlen(lpszValue) + 1));
    }
    ::RegCloseKey(hKey);
    return rc == ERROR_SUCCESS;
}

BOOL CWinApp::WriteProfileBinary(LPCTSTR lpszSection, LPCTSTR lpszEntry, const BYTE *pData, UINT nBytes)
{
    HKEY hKey = GetSectionKey(lpszSection);
    if (hKey == nullptr)
        return FALSE;
    LONG rc = ::RegSetValueExA(hKey, lpszEntry, 0, REG_BINARY, pData, nBytes);
    ::RegCloseKey(hKey);
    return rc == ERROR_SUCCESS;
}

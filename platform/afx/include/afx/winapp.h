// The application object, its start-up and message loop, its profile in the registry, and the
// framework's global accessors.
#pragma once

#include "afx/wnd.h"

/** @brief The standard command-line flags the application cares about. */
class CCommandLineInfo {
public:
    virtual ~CCommandLineInfo() = default;
    /** @brief Called for each argument; bFlag when it began with '/' or '-' (which is removed). */
    virtual void ParseParam(LPCTSTR pszParam, BOOL bFlag, BOOL bLast);

    BOOL m_bShowSplash = TRUE;   // FALSE with /Embedding or /Automation
    CString m_strFileName;       // the first argument that is not a flag
};

class CWinApp : public CCmdTarget {
    DECLARE_DYNAMIC(CWinApp)
public:
    /** @brief The one application object; lpszAppName null means the executable's base name. */
    explicit CWinApp(LPCTSTR lpszAppName = nullptr);
    ~CWinApp() override;

    // Start-up and shut-down
    virtual BOOL InitInstance();
    virtual int Run();
    virtual BOOL PreTranslateMessage(MSG *pMsg);
    virtual BOOL OnIdle(LONG lCount);
    virtual int ExitInstance();
    virtual void WinHelp(DWORD_PTR dwData, UINT nCmd = HELP_CONTEXT);
    /** @brief The help command (ID_HELP) of an application that maps it: the help's contents. */
    afx_msg void OnHelp();
    void ParseCommandLine(CCommandLineInfo &rCmdInfo);

    /** @brief Replaces the application name (the caption of message boxes); the profile keeps its name. */
    void SetAppName(LPCTSTR lpszAppName);

    // Profile: HKEY_CURRENT_USER\Software\<registry key>\<profile name>\<section>
    /** @brief Keeps the profile in the registry under the company's key. */
    void SetRegistryKey(LPCTSTR lpszRegistryKey);
    /** @brief The application's key, created when missing; the caller closes it. Null without a key. */
    HKEY GetAppRegistryKey();
    /** @brief A section's key, created when missing; the caller closes it. */
    HKEY GetSectionKey(LPCTSTR lpszSection);
    UINT GetProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nDefault);
    CString GetProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszDefault = nullptr);
    /** @brief Reads a binary value into a new[] buffer the caller deletes; FALSE when absent. */
    BOOL GetProfileBinary(LPCTSTR lpszSection, LPCTSTR lpszEntry, BYTE **ppData, UINT *pBytes);
    BOOL WriteProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nValue);
    /** @brief Writes a string; a null value deletes the entry, a null entry deletes the section. */
    BOOL WriteProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszValue);
    BOOL WriteProfileBinary(LPCTSTR lpszSection, LPCTSTR lpszEntry, const BYTE *pData, UINT nBytes);

    /** @brief Shows a message box for AfxMessageBox; the application may show it its own way. */
    virtual int DoMessageBox(LPCTSTR lpszPrompt, UINT nType, UINT nIDPrompt);

    HINSTANCE m_hInstance = nullptr;
    LPTSTR m_lpCmdLine = nullptr;
    int m_nCmdShow = SW_SHOWNORMAL;
    LPCTSTR m_pszAppName = nullptr;       // owned (allocated with strdup)
    LPCTSTR m_pszExeName = nullptr;       // owned: the executable's base name
    LPCTSTR m_pszRegistryKey = nullptr;   // owned
    LPCTSTR m_pszProfileName = nullptr;   // owned
    CWnd *m_pMainWnd = nullptr;
    DWORD m_nThreadID = 0;                // the thread that runs the message loop

private:
    friend int AfxWinMain(HINSTANCE, HINSTANCE, LPSTR, int);
    friend BOOL AfxWinInit(HINSTANCE, HINSTANCE, LPSTR, int);
    MSG m_msgCur = {};
};

CWinApp *AfxGetApp();
/** @brief The application's main window, or null. */
CWnd *AfxGetMainWnd();
LPCTSTR AfxGetAppName();
HINSTANCE AfxGetInstanceHandle();
/** @brief The module the program's resources come from (the executable until it is changed). */
HINSTANCE AfxGetResourceHandle();
void AfxSetResourceHandle(HINSTANCE hInstResource);

/** @brief Sets up the framework for the program module; called by AfxWinMain. */
BOOL AfxWinInit(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow);
/** @brief The program's entry: init, InitInstance, Run (or ExitInstance when init failed). */
int AfxWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow);

/** @brief A message box with the application's name as caption, owned by the main window. */
int AfxMessageBox(LPCTSTR lpszText, UINT nType = MB_OK, UINT nIDHelp = 0);
/** @brief The same with a string of the resource module's string table. */
int AfxMessageBox(UINT nIDPrompt, UINT nType = MB_OK, UINT nIDHelp = (UINT)-1);

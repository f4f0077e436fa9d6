// CFinchApp. Built without UNICODE: the framework's text is ANSI.
#include "finchapp.h"

#include "finchdlg.h"

// Runs the modal menu inside InitInstance, holding a named mutex until the dialog closes.
const wchar_t CFinchApp::kSingleInstance[] = L"{39834270-5C94-4A89-A046-6F30DE51CB97}";

BOOL CFinchApp::InitInstance()
{
    m_hMutex = CreateMutexW(NULL, FALSE, kSingleInstance);
    // CreateMutexW also succeeds for an existing name, so the error code must be read before
    // another call changes it.
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        if (m_hMutex)
            CloseHandle(m_hMutex);
        m_hMutex = NULL;
        return FALSE;
    }

    StartFramework();

    CFinchDlg dialog;
    dialog.DoModal(m_hInstance);
    if (m_hMutex)
        CloseHandle(m_hMutex);
    m_hMutex = NULL;
    return FALSE;
}

// CSetupApp. Built without UNICODE: the framework's text is ANSI.
#include "setup_app.h"

// Starts the framework ahead of a setup program's window, then lends m_pMainWnd to the caller's
// dialog for as long as its modal loop runs.
BEGIN_MESSAGE_MAP(CSetupApp, CWinApp)
    ON_COMMAND(ID_HELP, CWinApp::OnHelp)
END_MESSAGE_MAP()

void CSetupApp::StartFramework()
{
    INITCOMMONCONTROLSEX controls;
    controls.dwSize = sizeof controls;
    controls.dwICC = 0xFF;
    InitCommonControlsEx(&controls);

    CWinApp::InitInstance();
    SetRegistryKey("Local AppWizard-Generated Applications");
}

void CSetupApp::RunMainDialog(CDialog &dialog)
{
    m_pMainWnd = &dialog;
    dialog.DoModal();
    // The caller owns the dialog, so the pointer must not outlast the loop.
    m_pMainWnd = nullptr;
}

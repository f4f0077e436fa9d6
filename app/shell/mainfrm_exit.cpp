// CMainFrame: the end of the program. The exit command and the close request make sure that a
// data connection or a voice call is not cut without the user's consent and offer to power the
// modem down; the destruction stops sounds and timers, ends any call, saves the window's
// placement and all of the user's data, and dismantles the form tree.
#include "app_user.h"
#include "exit_dlg.h"
#include "form_internet.h"
#include "ioman.h"
#include "lumo_app.h"
#include "mainfrm.h"
#include "mainfrm_sms.h"
#include "port_discovery.h"
#include "resource.h"

CMainFrame::ExitDialogHook CMainFrame::s_pfnExitDialogHook = nullptr;

namespace {

const char kPoweringDown[] = "Powering down....";
const UINT kQuestion = MB_OKCANCEL | MB_ICONQUESTION;
// How long the end of the program waits for the last requests to go out.
constexpr DWORD kExitSendMs = 1500;

CLumoApp *LumoApp() { return dynamic_cast<CLumoApp *>(AfxGetApp()); }

}  // namespace

BOOL CMainFrame::AskHangUpDataConnection()
{
    CFormInternet *form = InternetForm();
    if (form == nullptr || !form->HasRasConnection())
        return TRUE;
    if (Message(IDS_HANGUP_ASK, kQuestion) != IDOK)
        return FALSE;
    // Hung up for good: no retry dials again while the program ends.
    form->ClearDataCallMarks();
    form->HangUp(FALSE);
    return TRUE;
}

void CMainFrame::OnAppExit()
{
    // 1. A power-down under way skips the questions.
    if (m_bNotPoweringDown.load() != 0) {
        if (!AskHangUpDataConnection())
            return;
        if (InVoiceCall()) {
            if (Message(IDS_END_CALL_ASK, kQuestion) != IDOK)
                return;
            Link().Protocol().EndCall();
        }
    }

    // 2. Nothing to power down, or the modem busy: the window closes at once.
    if (!m_bFormsEnabled || !Link().IsLinkUp()) {
        SendMessage(WM_CLOSE);
        return;
    }

    // 3. The exit dialog.
    BOOL powerDown = TRUE;
    INT_PTR result;
    if (s_pfnExitDialogHook != nullptr) {
        result = s_pfnExitDialogHook(&powerDown);
    } else {
        CExitDlg dlg(this);
        result = dlg.DoModal();
        powerDown = dlg.m_bPowerDown != 0;
    }
    if (result != IDOK)
        return;
    m_bExitConfirmed = 1;
    SetTrayIcon(IDI_NO_DEVICE);
    if (powerDown) {
        m_wndStatusBar.SetPaneText(1, kPoweringDown);
        // The window closes on the modem's answer (answer 14). A request that cannot go out
        // leaves nothing to wait for: the window closes now.
        if (Link().Protocol().RequestPowerDown())
            return;
        m_bNotPoweringDown.store(1);
    }
    SendMessage(WM_CLOSE);
}

void CMainFrame::OnClose()
{
    const bool poweringDown = m_bNotPoweringDown.load() == 0;
    bool hungUp = false;
    if (!poweringDown) {
        CFormInternet *form = InternetForm();
        if (form != nullptr && form->HasRasConnection()) {
            if (!AskHangUpDataConnection())
                return;
            hungUp = true;
        }
    }
    // While the forms are out of use (a start without a modem, a removed modem) the window
    // closes without the question.
    if (!hungUp && m_bFormsEnabled && (g_userConfig.m_general.globalOption & kNoExitQuestion) == 0 &&
        !m_bExitConfirmed && !poweringDown) {
        if (Message(IDS_EXIT_ASK, kQuestion) != IDOK)
            return;
    }
    CXTPMDIFrameWnd::OnClose();
}

BOOL CMainFrame::OnQueryEndSession()
{
    if (!Default())
        return FALSE;
    // The session ends whatever the answer; a data connection is hung up when the user agrees.
    AskHangUpDataConnection();
    return TRUE;
}

LRESULT CMainFrame::OnEndSessionMsg(WPARAM wParam, LPARAM)
{
    // Windows ends the process without destroying this window: what the user has is saved now.
    if (wParam != 0) {
        SaveWindowPlacement();
        if (CLumoApp *pApp = LumoApp())
            pApp->SaveAllData();
    }
    return 0;
}

void CMainFrame::SaveWindowPlacement()
{
    WINDOWPLACEMENT wp = {};
    wp.length = sizeof wp;
    if (!::GetWindowPlacement(m_hWnd, &wp))
        return;
    // The next start restores the position; start-up sets the size.
    wp.rcNormalPosition.bottom = wp.rcNormalPosition.top + kCompactClientHeight;
    wp.showCmd = SW_HIDE;
    ::SetWindowPlacement(m_hWnd, &wp);
    if (!::IsWindow(m_hWnd) || !::GetWindowPlacement(m_hWnd, &wp))
        return;
    wp.showCmd = SW_HIDE;
    if (CWinApp *pApp = AfxGetApp())
        pApp->WriteProfileBinary("Settings", "WindowPos", reinterpret_cast<const BYTE *>(&wp), sizeof wp);
}

void CMainFrame::OnDestroy()
{
    // 1. Sounds and the status poll.
    StopAlertSounds();
    KillTimer(kTimerStatusPoll);
    m_statusPollRunning.store(0);
    KillTimer(kTimerArrival);

    // 2. Any call ends (the request is dropped without a link).
    if (Link().GetMainWindow() == m_hWnd && Link().IsLinkUp())
        Link().Protocol().EndCall();

    // 3. Placement, 4. the user's data.
    SaveWindowPlacement();
    if (CLumoApp *pApp = LumoApp())
        pApp->SaveAllData();

    // 5. The link sends nothing more to this window and reads nothing more of it: it stops
    // here, so that no I/O thread still works with the window or its state once it is gone.
    // What was queued last (the end of a call) still goes out first, for a moment at most.
    if (Link().GetMainWindow() == m_hWnd) {
        Link().SetMainWindow(nullptr);
        Link().WaitUntilSent(kExitSendMs);
        Link().Stop();
    }
    if (&Link().Protocol().Host() == &m_linkHost)
        Link().Protocol().SetHost(nullptr);
    RemoveSmsFormHost(this);
    if (FormShell() == this)
        SetFormShell(nullptr);
    UnregisterUsbDeviceNotification();
    // The popups go with the window.
    while (!m_popupList.IsEmpty())
        delete static_cast<CXTPPopupControl *>(m_popupList.RemoveHead());
    m_currentPopup = nullptr;
    m_trayIcon.StopAnimation();
    m_trayIcon.HideIcon();

    // 6. The form tree, 7. the frame.
    m_framework.Destroy();
    CXTPMDIFrameWnd::OnDestroy();
}

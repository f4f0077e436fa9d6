// CMainFrame: the status display. Every status answer (and the window's creation, the modem's
// arrival and removal, a resume) refreshes the status bar's panes, the tray icon's tooltip and
// the toolbar's clip from the status record; the rules are in status_view.*.
#include "form_internet.h"
#include "form_voicecall.h"
#include "ioman.h"
#include "mainfrm.h"
#include "resource.h"
#include "sms_list.h"
#include "status_view.h"

BYTE g_lastDeviceMode = 0;

namespace {

// Panes of the status bar, by index.
enum : int {
    kPaneGeneral = 1,
    kPaneRoaming = 4,
    kPaneUnreadCount = 7,
    kPaneMissedCount = 9,
    kPaneSpacer = 10,
    kPaneClock = 11,
};

}  // namespace

CMyStatusPane *CMainFrame::GetIconPane(int nIndex)
{
    CMyStatusPane *panes[] = {&m_paneSignal, &m_paneRoaming, &m_paneData, &m_paneUnread, &m_paneMissed};
    return nIndex >= 0 && nIndex < 5 ? panes[nIndex] : nullptr;
}

void CMainFrame::UpdateStatus()
{
    DeviceStatusRecord &status = Link().Protocol().StatusRecord();
    const int prevPhoneState = m_prevPhoneState, prevSubState = m_prevSubState;
    StatusViewState state;
    state.dataIconId = m_dataIconId;
    state.dataAnimShown = m_dataAnimShown != 0;
    state.lastCallTime = m_lastCallTime.GetString();
    state.callTimerStopped = m_callTimerStopped;
    state.prevPhoneState = m_prevPhoneState;
    state.prevSubState = m_prevSubState;
    state.lastDeviceMode = g_lastDeviceMode;
    const StatusView v = ComputeStatusView(status, state, g_unreadSmsCount, m_statusPollRunning.load() != 0);
    m_dataIconId = state.dataIconId;
    m_dataAnimShown = state.dataAnimShown ? 1 : 0;
    m_lastCallTime = state.lastCallTime.c_str();
    m_callTimerStopped = state.callTimerStopped;
    m_prevPhoneState = state.prevPhoneState;
    m_prevSubState = state.prevSubState;
    g_lastDeviceMode = state.lastDeviceMode;

    // Data-service icon (only when it changed) and the toolbar's clip.
    if (v.loadDataIcon && m_paneData.m_hWnd != nullptr)
        m_paneData.SetIcon(static_cast<UINT>(v.dataIconId), 16, 16);
    if (v.clip != StatusClip::None && m_animation.m_hWnd != nullptr) {
        m_animation.Close();
        m_animation.Open(v.clip == StatusClip::PlayData ? IDR_AVI_DATA : IDR_AVI_IDLE);
        if (v.clip != StatusClip::OpenIdleStopped)
            m_animation.Play(0, 0xFFFF, static_cast<UINT>(-1));
    }

    // General text and what goes with it.
    CString general = v.generalText.c_str();
    if (v.generalTextId != 0 && !general.LoadString(static_cast<UINT>(v.generalTextId)))
        general.Empty();
    CFormInternet *internet = InternetForm();
    const bool internetShown = internet != nullptr && internet->m_hWnd != nullptr;
    if (v.clearInternetMarks && internet != nullptr)
        internet->ClearDataCallMarks();
    if (v.tooltip == StatusTooltip::Idle) {
        m_trayIcon.SetTooltipText("Tellaro");
    } else if (v.tooltip == StatusTooltip::Connected && internetShown) {
        CString profile, tip;
        internet->GetConnectedProfileName(profile);
        tip.Format("Connected %s\n230.4kbps", profile.GetString());
        m_trayIcon.SetTooltipText(tip);
    }
    if (v.setIdleCallText)
        m_bShowIdleCallText = 1;
    if (v.clearIdleCallText)
        m_bShowIdleCallText = 0;

    // Panes.
    m_wndStatusBar.SetPaneText(kPaneGeneral, general);
    if (m_paneSignal.m_hWnd != nullptr)
        m_paneSignal.SetIcon(static_cast<UINT>(v.signalIconId), 16, 16);
    m_wndStatusBar.SetPaneText(kPaneRoaming, "");
    m_wndStatusBar.SetPaneText(kPaneSpacer, "");
    m_wndStatusBar.SetPaneText(kPaneUnreadCount, v.unread.c_str());
    m_wndStatusBar.SetPaneText(kPaneMissedCount, v.missed.c_str());
    m_wndStatusBar.SetPaneText(kPaneClock, v.clock.c_str());

    // The forms' share.
    ShareStatusWithForms(v, general);
    if (CFormVoiceCall *voice = VoiceCallForm())
        voice->OnStatusRefresh(status, general, prevPhoneState, prevSubState);

    // The toolbar's logo follows the device mode.
    if (v.repaintToolbar && m_animation.m_hWnd != nullptr) {
        if (CWnd *bar = m_animation.GetParent())
            bar->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);   // the theme paints the logo with the background
    }
}

void CMainFrame::ShareStatusWithForms(const StatusView &v, const CString &general)
{
    // The Voice Call form shows the general text outside calls; its call display (caller, call
    // timer, last call, missed calls, status bits) reads the fields kept above.
    CFormVoiceCall *voice = VoiceCallForm();
    if (voice != nullptr && v.generalOnVoiceForm && voice->m_lblStatus.m_hWnd != nullptr)
        voice->m_lblStatus.SetText(general);
}

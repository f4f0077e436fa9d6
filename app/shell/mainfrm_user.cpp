// The main window's part in the login with the modem: the modem reported its user (its name is
// already in g_userConfig), and the modem answered the user's registration.
#include "mainfrm.h"

#include "app_user.h"
#include "card_state.h"
#include "ioman.h"

namespace {

const char kNoDeviceUser[] =
    "The modem does not report its user, so your settings cannot be loaded yet.\n"
    "LUMO keeps asking the modem; please check that it is plugged in properly.";

}  // namespace

UINT CMainFrame::s_nNoUserRetryMs = 30000;

void CMainFrame::OnDeviceUserReported()
{
    // A modem that reported no user in every round of the login cycle: the user is told (once
    // for each run of the link) and the cycle starts again slowly.
    if (g_userConfig.m_deviceUserName.IsEmpty() && g_userConfig.LoginRetriesExhausted()) {
        if (!m_bNoUserTold) {
            m_bNoUserTold = 1;
            Message(kNoDeviceUser, MB_OK | MB_ICONEXCLAMATION);
        }
        SetTimer(kTimerNoUserRetry, s_nNoUserRetryMs);
        return;
    }
    if (!g_userConfig.m_deviceUserName.IsEmpty())
        m_bNoUserTold = 0;
    // With a name: the user's data is saved and loaded again and the user registered (request 5);
    // without one: the login (request 9) and the question for the user (request 6) go out again.
    g_userConfig.Relogin();
}

void CMainFrame::OnNoUserRetryTimer()
{
    KillTimer(kTimerNoUserRetry);
    if (!Link().IsLinkUp())
        return;
    g_userConfig.OnLinkStarted();
    g_userConfig.Relogin();
}

void CMainFrame::OnUserRegistered(BOOL bAccepted)
{
    // Whether the modem took the registration changes nothing here: the user's folder is made
    // sure of, and the settings and lists the modem keeps are asked for.
    g_userConfig.HasNetworkFile(g_userConfig.m_userName);
    g_userConfig.SendStartupQueries(g_cardReady.load() != 0);
    // Until the next PIN-status request the link's watchdog repeats an unanswered request sooner.
    if (g_userConfig.m_fastWatchdog)
        Link().SetFastWatchdog(true);
}

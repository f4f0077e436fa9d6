// The main window's part in the login with the modem: the modem reported its user (its name is
// already in g_userConfig), and the modem answered the user's registration.
#include "mainfrm.h"

#include "app_user.h"
#include "card_state.h"
#include "form_trace.h"
#include "ioman.h"

void CMainFrame::OnDeviceUserReported()
{
    TraceFormCall("CMainFrame::OnDeviceUserReported");
    // With a name: the user's data is saved and loaded again and the user registered (request 5);
    // without one: the login (request 9) and the question for the user (request 6) go out again.
    g_userConfig.Relogin();
}

void CMainFrame::OnUserRegistered(BOOL bAccepted)
{
    TraceFormCall("CMainFrame::OnUserRegistered %d", bAccepted);
    // Whether the modem took the registration changes nothing here: the user's folder is made
    // sure of, and the settings and lists the modem keeps are asked for.
    g_userConfig.HasNetworkFile(g_userConfig.m_userName);
    g_userConfig.SendStartupQueries(g_cardReady.load() != 0);
    // Until the next PIN-status request the link's watchdog repeats an unanswered request sooner.
    if (g_userConfig.m_fastWatchdog)
        Link().SetFastWatchdog(true);
}

// The main window's part in the login: the modem reported its user, the registration ended.
#include "mainfrm.h"

#include "form_trace.h"

void CMainFrame::OnDeviceUserReported() { TraceFormCall("CMainFrame::OnDeviceUserReported"); }

void CMainFrame::OnUserRegistered(BOOL bAccepted) { TraceFormCall("CMainFrame::OnUserRegistered %d", bAccepted); }

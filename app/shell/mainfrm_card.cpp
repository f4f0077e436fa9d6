// The main window's card prompts: the PIN and PUK prompts the device events ask for.
#include "mainfrm.h"

#include "form_trace.h"

void CMainFrame::VerifyRuimPin() { TraceFormCall("CMainFrame::VerifyRuimPin"); }

void CMainFrame::VerifyRuimPuk() { TraceFormCall("CMainFrame::VerifyRuimPuk"); }

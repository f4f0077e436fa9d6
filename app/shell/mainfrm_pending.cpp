// The Voice Call form's caller display, as the event handling calls it. It tells the form-call
// record that it ran.
#include "mainfrm.h"

#include "form_trace.h"
#include "form_voicecall.h"

void CMainFrame::ShowCallerOnVoiceCallForm(CFormVoiceCall *pForm, LPCTSTR lpszNumber, BOOL bWaiting)
{
    TraceFormCall("CMainFrame::ShowCallerOnVoiceCallForm %s %d", lpszNumber != nullptr ? lpszNumber : "(none)",
                  bWaiting);
    pForm->OnCaller(lpszNumber, bWaiting);
}

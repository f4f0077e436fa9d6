// CFormSMS.
#include "form_sms.h"

#include "form_trace.h"
#include "resource.h"

IMPLEMENT_DYNCREATE(CFormSMS, RCFormView)

CFormSMS::CFormSMS() : RCFormView(IDD_FORM_SMS) {}

CFormSMS::~CFormSMS() = default;

void CFormSMS::OnSendAck(DWORD dwReference, int nStatus)
{
    TraceFormCall("CFormSMS::OnSendAck %lu %d", static_cast<unsigned long>(dwReference), nStatus);
}

void CFormSMS::OnSendResult(DWORD dwReference, int nSlot, int nStorage, int nBox, BOOL bSent)
{
    TraceFormCall("CFormSMS::OnSendResult %lu %d %d %d %d", static_cast<unsigned long>(dwReference), nSlot,
                  nStorage, nBox, bSent);
}

void CFormSMS::OnCancelResult() { TraceFormCall("CFormSMS::OnCancelResult"); }

void CFormSMS::ShowPage(BOOL bShow) { TraceFormCall("CFormSMS::ShowPage %d", bShow); }

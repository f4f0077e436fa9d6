// CFormLog.
#include "form_log.h"

#include "form_trace.h"
#include "resource.h"

IMPLEMENT_DYNCREATE(CFormLog, RCFormView)

CFormLog::CFormLog() : RCFormView(IDD_FORM_LOG) {}

CFormLog::~CFormLog() = default;

void CFormLog::OnCallLogCount(int nList, int nCount)
{
    TraceFormCall("CFormLog::OnCallLogCount %d %d", nList, nCount);
}

void CFormLog::OnCallLogSlots(int nList, const BYTE *pBitmap)
{
    TraceFormCall("CFormLog::OnCallLogSlots %d %s", nList, static_cast<LPCTSTR>(HexBytes(pBitmap, 5)));
}

void CFormLog::OnCallLogEntry(int nSlot, int nList, const BYTE *pRecord)
{
    TraceFormCall("CFormLog::OnCallLogEntry %d %d %u", nSlot, nList, pRecord != nullptr ? pRecord[52] : 0u);
}

void CFormLog::RefreshList() { TraceFormCall("CFormLog::RefreshList"); }

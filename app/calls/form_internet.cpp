// CFormInternet.
#include "form_internet.h"

#include "form_trace.h"
#include "resource.h"

IMPLEMENT_DYNCREATE(CFormInternet, RCFormView)

CFormInternet::CFormInternet() : RCFormView(IDD_FORM_INTERNET) {}

CFormInternet::~CFormInternet() = default;

void CFormInternet::HangUp(BOOL bRetry) { TraceFormCall("CFormInternet::HangUp %d", bRetry); }

void CFormInternet::OnDataSessionStarted() { TraceFormCall("CFormInternet::OnDataSessionStarted"); }

void CFormInternet::ClearDataCallMarks() { TraceFormCall("CFormInternet::ClearDataCallMarks"); }

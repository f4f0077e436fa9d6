// CFormVoiceCall.
#include "form_voicecall.h"

#include "form_trace.h"
#include "resource.h"

IMPLEMENT_DYNCREATE(CFormVoiceCall, RCFormView)

CFormVoiceCall::CFormVoiceCall() : RCFormView(IDD_FORM_VOICECALL) {}

CFormVoiceCall::~CFormVoiceCall() = default;

void CFormVoiceCall::OnInitialUpdate()
{
    RCFormView::OnInitialUpdate();
    if (m_lblCaller.m_hWnd == nullptr)
        m_lblCaller.SubclassDlgItem(kCallerLabelId, this);
    if (m_lblStatus.m_hWnd == nullptr)
        m_lblStatus.SubclassDlgItem(kStatusLabelId, this);
}

void CFormVoiceCall::SyncVolumeSlider(int nLevel) { TraceFormCall("CFormVoiceCall::SyncVolumeSlider %d", nLevel); }

void CFormVoiceCall::UpdateCallDisplay() { TraceFormCall("CFormVoiceCall::UpdateCallDisplay"); }

void CFormVoiceCall::SetNumber(LPCTSTR lpszNumber)
{
    TraceFormCall("CFormVoiceCall::SetNumber %s", lpszNumber);
    m_strDialText = lpszNumber;
}

void CFormVoiceCall::SetCardReady(BOOL bReady) { TraceFormCall("CFormVoiceCall::SetCardReady %d", bReady); }

void CFormVoiceCall::RefreshDisplay() { TraceFormCall("CFormVoiceCall::RefreshDisplay"); }

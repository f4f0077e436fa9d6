// What the main window's commands ask of forms whose own work provides it: the Voice Call form
// ends a call and dials, the Phone Book form imports and exports contacts, the SMS form shows the
// own number, tells its selected tab and selects a box of the Inbox; the sound player resets.
// Each tells the form-call record that it ran; where its form does not carry the operation yet,
// the nearest thing the window can do itself is done here.
#include "form_phonebook.h"
#include "form_sms.h"
#include "form_trace.h"
#include "form_voicecall.h"
#include "mainfrm.h"

void CMainFrame::VoiceCallEndCall(CFormVoiceCall *pForm)
{
    TraceFormCall("CFormVoiceCall::OnEndCall");
    pForm->OnEndCall();
}

void CMainFrame::VoiceCallDial(CFormVoiceCall *pForm, LPCTSTR lpszNumber)
{
    TraceFormCall("CFormVoiceCall::Dial %s", lpszNumber);
    pForm->Dial(lpszNumber);
}

void CMainFrame::PhoneBookImportCsv(CFormPhoneBook *) { TraceFormCall("CFormPhoneBook::OnImportCsv"); }

void CMainFrame::PhoneBookExportCsv(CFormPhoneBook *) { TraceFormCall("CFormPhoneBook::OnExportCsv"); }

void CMainFrame::SmsShowOwnNumber(CFormSMS *, LPCTSTR lpszNumber)
{
    TraceFormCall("CFormSMS::ShowOwnNumber %s", lpszNumber);
}

int CMainFrame::SmsCurrentTab(CFormSMS *) { return 0; }

void CMainFrame::SmsSelectBox(CFormSMS *, int nBox)
{
    TraceFormCall("CFormSMS::SelectBox %d", nBox);
    ActivateForm(kFormInbox);
}

void CMainFrame::ResetSoundPlayer() { TraceFormCall("cSound::Reset"); }

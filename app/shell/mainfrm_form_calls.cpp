// What the main window's commands ask of forms whose own work provides it: the Voice Call form
// dials, the Phone Book form imports contacts, the SMS form shows the own number.
#include "csv_commands.h"
#include "form_phonebook.h"
#include "form_sms.h"
#include "form_voicecall.h"
#include "ioman.h"
#include "mainfrm.h"

void CMainFrame::VoiceCallDial(CFormVoiceCall *pForm, LPCTSTR lpszNumber)
{
    pForm->Dial(lpszNumber);
}

void CMainFrame::PhoneBookImportCsv(CFormPhoneBook *pForm)
{
    // Groups an import makes go to the card, so that the next connect keeps their names.
    const GroupNameWriter writeName = [this](int index, const CString &name) {
        return index >= 0 && index <= 0xFF && Link().IsLinkUp() &&
               Link().Protocol().WriteCardGroupName(static_cast<uint8_t>(index), name.GetString());
    };
    if (ImportPhoneBookCsvCommand(this, writeName) && pForm != nullptr && pForm->m_hWnd != nullptr)
        pForm->RefreshView();
}

void CMainFrame::SmsShowOwnNumber(CFormSMS *pForm, LPCTSTR lpszNumber)
{
    // The call-back number every message carries.
    if (pForm == nullptr)
        return;
    pForm->m_callback = lpszNumber;
    if (pForm->m_hWnd != nullptr)
        pForm->SetDlgItemText(1020, lpszNumber);
}

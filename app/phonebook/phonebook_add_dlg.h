// CPhoneBookAddDlg: the modal dialog that adds a contact to the PC, the modem's memory or the
// card, or edits one (template 308).
//
// The phone-book form opens it for Add (storage and group preset from its tab and tree) and
// Edit (SetEditContact); the Log, call-history, Voice Call and Inbox forms open it with a number
// preset to keep it as a new contact. The checks are those of contact_rules.h. A contact for
// the modem or the card gets a free slot (taken at once, so that no second add picks it), is
// written to the modem, and enters g_phoneBook; the modem's answer confirms or undoes it.
//
// An edit holds the contact's storage and slot, not only its place in the list: a modem or card
// contact is found again when the dialog saves, so an edit open while the modem went away never
// writes through a contact that is gone.
#pragma once

#include "afxwin.h"
#include "contact_rules.h"
#include "format.h"
#include "special_edit.h"

class CPhoneBookAddDlg : public CDialog {
public:
    CPhoneBookAddDlg();
    ~CPhoneBookAddDlg() override;

    /** @brief Opens the dialog on an existing contact (edit mode); storage and fields from it. */
    void SetEditContact(POSITION pos);

    /** @brief Whether the number is already a number of a contact of m_storage. */
    BOOL IsNumberRegistered(const CString &number) const;
    /** @brief Enables (the PC, the modem) or disables (the card) the fields the card lacks. */
    virtual void EnableExtraFields(BOOL bEnable);

    BOOL OnInitDialog() override;
    BOOL DestroyWindow() override;
    void DoDataExchange(CDataExchange *pDX) override;
    void OnOK() override;

    /** @brief The save (the OK button): false, with the dialog left open, when a check fails. */
    bool OnSaveEntry();

    CString m_name, m_mobile, m_home, m_office, m_number4, m_text64a, m_text64b, m_memo;
    CString m_mobileOrig;
    int m_storage = 0;
    CString m_groupName;
    int m_groupIndex = 0;
    int m_groupPreset = 0;
    bool m_editMode = false;
    POSITION m_entryPos = nullptr;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    void FillGroupCombo();
    void OnStorageRadio();
    int CheckedStorage() const;
    /** The edited contact as it is in the book now, or null when it is gone. */
    POSITION FindEdited() const;
    /** Shows the contact in the phone-book form (its tab, its group). */
    void ShowInForm(const CPerson &p);

    int m_editSlot = 0;
    CSpecialEdit m_editMobile, m_editHome, m_editOffice, m_editNumber4;
    PhoneNumFormat *m_numFormat = nullptr;
};

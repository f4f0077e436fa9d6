// CPhoneBookAddDlg.
#include "phonebook_add_dlg.h"

#include "card_state.h"
#include "form_phonebook.h"
#include "resource.h"

namespace {

// Edits and their text limits (bytes).
struct Field {
    int id;
    int limit;
};
const Field kFields[] = {{IDC_PB_NAME, 32},   {IDC_PB_MOBILE, 32}, {IDC_PB_HOME, 32},  {IDC_PB_OFFICE, 32},
                         {IDC_PB_NUMBER4, 32}, {IDC_PB_TEXT1, 64}, {IDC_PB_TEXT2, 64}, {IDC_PB_MEMO, 100}};

// The controls of the fields the card does not keep (its second text it keeps).
const int kExtraControls[] = {IDC_PB_GROUP, IDC_PB_HOME, IDC_PB_OFFICE, IDC_PB_NUMBER4, IDC_PB_TEXT1, IDC_PB_MEMO,
                              1207,         1208,        1209,          1210,           1211,         1213};

} // namespace

CPhoneBookAddDlg::CPhoneBookAddDlg() : CDialog(IDD_PB_ADD) {}

CPhoneBookAddDlg::~CPhoneBookAddDlg()
{
    delete m_numFormat;
}

void CPhoneBookAddDlg::SetEditContact(POSITION pos)
{
    m_editMode = pos != nullptr;
    m_entryPos = pos;
    if (pos == nullptr)
        return;
    const CPerson &p = g_phoneBook.GetAt(pos);
    m_storage = p.m_storage;
    m_editSlot = p.m_slot;
    m_name = p.m_name;
    m_mobile = m_mobileOrig = p.m_mobile;
    m_home = p.m_home;
    m_office = p.m_office;
    m_number4 = p.m_number4;
    m_text64a = p.m_text64a;
    m_text64b = p.m_text64b;
    m_memo = p.m_memo;
    m_groupName = p.m_groupName;
    m_groupIndex = m_groupPreset = p.m_groupIndex;
}

BOOL CPhoneBookAddDlg::IsNumberRegistered(const CString &number) const
{
    return ::IsNumberRegistered(g_phoneBook, m_storage, number) ? TRUE : FALSE;
}

POSITION CPhoneBookAddDlg::FindEdited() const
{
    if (!m_editMode)
        return nullptr;
    if (m_storage == kStorageDevice || m_storage == kStorageCard) {
        // Modem and card contacts may have left the book while the dialog was open.
        return FindBookContact(g_phoneBook, m_storage, m_editSlot);
    }
    for (POSITION pos = g_phoneBook.GetHeadPosition(); pos != nullptr; g_phoneBook.GetNext(pos))
        if (pos == m_entryPos)
            return pos;
    return nullptr;
}

void CPhoneBookAddDlg::DoDataExchange(CDataExchange *pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_PB_NAME, m_name);
    DDX_Text(pDX, IDC_PB_MOBILE, m_mobile);
    DDX_Text(pDX, IDC_PB_HOME, m_home);
    DDX_Text(pDX, IDC_PB_OFFICE, m_office);
    DDX_Text(pDX, IDC_PB_NUMBER4, m_number4);
    DDX_Text(pDX, IDC_PB_TEXT1, m_text64a);
    DDX_Text(pDX, IDC_PB_TEXT2, m_text64b);
    DDX_Text(pDX, IDC_PB_MEMO, m_memo);
}

BOOL CPhoneBookAddDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    for (const Field &f : kFields)
        ::SendDlgItemMessageA(m_hWnd, f.id, EM_LIMITTEXT, static_cast<WPARAM>(f.limit), 0);
    if (!CPhoneBookSync::IsLinkUp())
        ::ShowWindow(::GetDlgItem(m_hWnd, IDC_PB_STORE_DEVICE), SW_HIDE);
    if (g_cardReady.load() == 0)
        ::ShowWindow(::GetDlgItem(m_hWnd, IDC_PB_STORE_CARD), SW_HIDE);
    if (m_editMode) {
        CString caption;
        if (!caption.LoadString(IDS_PB_EDIT_CAPTION))
            caption = "Edit contact";
        SetWindowText(caption);
        for (int id : {IDC_PB_STORE_PC, IDC_PB_STORE_DEVICE, IDC_PB_STORE_CARD})
            ::EnableWindow(::GetDlgItem(m_hWnd, id), FALSE);
    }
    const int storage = m_storage >= kStoragePc && m_storage <= kStorageCard ? m_storage : kStoragePc;
    ::CheckRadioButton(m_hWnd, IDC_PB_STORE_PC, IDC_PB_STORE_CARD, IDC_PB_STORE_PC + storage);
    FillGroupCombo();

    m_numFormat = new PhoneNumFormat;
    m_numFormat->SetAllowedChars(kPhoneNumChars, static_cast<int>(strlen(kPhoneNumChars)));
    CSpecialEdit *edits[] = {&m_editMobile, &m_editHome, &m_editOffice, &m_editNumber4};
    const int ids[] = {IDC_PB_MOBILE, IDC_PB_HOME, IDC_PB_OFFICE, IDC_PB_NUMBER4};
    for (int i = 0; i < 4; ++i) {
        edits[i]->SubclassDlgItem(ids[i], this);
        edits[i]->m_pFormat = m_numFormat;
    }
    EnableExtraFields(storage == kStorageCard ? FALSE : TRUE);
    UpdateData(FALSE);
    return TRUE;
}

BOOL CPhoneBookAddDlg::DestroyWindow()
{
    for (CSpecialEdit *e : {&m_editMobile, &m_editHome, &m_editOffice, &m_editNumber4})
        e->m_pFormat = nullptr;
    delete m_numFormat;
    m_numFormat = nullptr;
    return CDialog::DestroyWindow();
}

void CPhoneBookAddDlg::FillGroupCombo()
{
    const HWND combo = ::GetDlgItem(m_hWnd, IDC_PB_GROUP);
    ::SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    int select = -1;
    for (int g = 0; g < kPhoneBookGroups; ++g) {
        const CString &name = g_phoneBookGroups.m_groupNames[g];
        if (name.IsEmpty())
            continue;
        const int item = static_cast<int>(::SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.GetString())));
        ::SendMessageA(combo, CB_SETITEMDATA, static_cast<WPARAM>(item), g);
        if (g == m_groupPreset)
            select = item;
    }
    // The group is chosen by its index, so that one name that begins another picks the right one.
    if (select < 0 && ::SendMessageA(combo, CB_GETCOUNT, 0, 0) > 0)
        select = 0;
    ::SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(select), 0);
}

void CPhoneBookAddDlg::EnableExtraFields(BOOL bEnable)
{
    for (int id : kExtraControls)
        ::EnableWindow(::GetDlgItem(m_hWnd, id), bEnable);
    ::SetDlgItemTextA(m_hWnd, IDC_PB_MOBILE_CAPTION, bEnable ? "Mobile" : "Number");
}

int CPhoneBookAddDlg::CheckedStorage() const
{
    if (::IsDlgButtonChecked(m_hWnd, IDC_PB_STORE_CARD) == BST_CHECKED)
        return kStorageCard;
    if (::IsDlgButtonChecked(m_hWnd, IDC_PB_STORE_DEVICE) == BST_CHECKED)
        return kStorageDevice;
    return kStoragePc;
}

void CPhoneBookAddDlg::OnStorageRadio()
{
    EnableExtraFields(CheckedStorage() == kStorageCard ? FALSE : TRUE);
}

BOOL CPhoneBookAddDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const int id = LOWORD(wParam);
    if (HIWORD(wParam) == BN_CLICKED && id >= IDC_PB_STORE_PC && id <= IDC_PB_STORE_CARD) {
        OnStorageRadio();
        return TRUE;
    }
    if (id == IDOK && (HIWORD(wParam) == BN_CLICKED || lParam == 0)) {
        OnSaveEntry();
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

bool CPhoneBookAddDlg::OnSaveEntry()
{
    if (!UpdateData(TRUE))
        return false;
    if (!m_editMode)
        m_storage = CheckedStorage();

    const POSITION edited = FindEdited();
    if (m_editMode && edited == nullptr) {
        CFormPhoneBook::Message(IDS_PB_CONTACT_GONE);
        EndDialog(IDCANCEL);
        return false;
    }

    ContactInput in;
    in.storage = m_storage;
    in.name = m_name;
    in.mobile = m_mobile;
    in.home = m_home;
    in.office = m_office;
    in.number4 = m_number4;
    in.text64a = m_text64a;
    in.text64b = m_text64b;
    in.memo = m_memo;
    const HWND combo = ::GetDlgItem(m_hWnd, IDC_PB_GROUP);
    const int sel = static_cast<int>(::SendMessageA(combo, CB_GETCURSEL, 0, 0));
    in.groupIndex = sel >= 0 ? static_cast<int>(::SendMessageA(combo, CB_GETITEMDATA, static_cast<WPARAM>(sel), 0)) : -1;
    if (sel >= 0) {
        char text[64] = {};
        if (::SendMessageA(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(sel), 0) < static_cast<LRESULT>(sizeof text))
            ::SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(sel), reinterpret_cast<LPARAM>(text));
        in.groupName = text;
    }

    switch (CheckContact(in, g_phoneBook, edited, m_mobileOrig)) {
    case ContactProblem::NoName: CFormPhoneBook::Message("It must have a name"); return false;
    case ContactProblem::CommaInName: CFormPhoneBook::Message("You can't use ',' in this field"); return false;
    case ContactProblem::NoMobile: CFormPhoneBook::Message("It must have mobile number"); return false;
    case ContactProblem::NoNumber:
        CFormPhoneBook::Message("It must have one of three numbers(Mobile, Home, Office)");
        return false;
    case ContactProblem::Registered: CFormPhoneBook::Message(IDS_PB_REGISTERED); return false;
    case ContactProblem::Ok: break;
    }

    CPerson base;
    if (edited != nullptr)
        base = g_phoneBook.GetAt(edited);
    CPerson p = BuildContact(in, base);
    m_groupIndex = p.m_groupIndex;

    if (m_storage == kStorageDevice || m_storage == kStorageCard) {
        const int book = m_storage - 1;
        CFormPhoneBook *form = CFormPhoneBook::Instance();
        int slot = m_editSlot;
        if (!m_editMode) {
            const int full = book == 0 ? CPhoneBookSync::kDeviceSlots : CPhoneBookSync::kMaxCardCapacity;
            slot = form != nullptr ? form->FindFreeSlot(book, 0) : full;
            if (slot >= full) {
                CFormPhoneBook::Message(IDS_PB_NO_FREE_SLOT);
                return false;
            }
        }
        p.m_slot = static_cast<WORD>(slot);
        const uint8_t edit = m_editMode ? 1 : 0;
        const uint8_t sel8 = static_cast<uint8_t>(book);
        const uint16_t slot16 = static_cast<uint16_t>(slot);
        if (!g_phoneBook.SendBookEntryMain(sel8, edit, slot16, p.m_groupIndex, p.m_name, p.m_mobile, p.m_text64b)) {
            // The modem never got it: nothing is stored that it would not hold.
            CString text;
            text.Format("The modem could not store the contact of slot %d.", slot);
            CFormPhoneBook::Message(text);
            return false;
        }
        // The slot is taken from now on: a second add before the answer picks another.
        if (form != nullptr)
            form->MarkSlotSent(book, slot);
        if (book == 0) {
            g_phoneBook.SendBookEntryNumbers(sel8, edit, slot16, p.m_home, p.m_office, p.m_number4, p.m_text64a);
            g_phoneBook.SendBookEntryMemo(sel8, edit, slot16, p.m_memo);
        }
    }

    if (edited != nullptr)
        g_phoneBook.GetAt(edited) = p;
    else
        g_phoneBook.AddTail(p);
    ShowInForm(p);
    OnOK();
    return true;
}

void CPhoneBookAddDlg::ShowInForm(const CPerson &p)
{
    CFormPhoneBook *form = CFormPhoneBook::Instance();
    if (form == nullptr)
        return;
    const bool onAll = form->CurrentTab() == 0;
    if (!onAll) {
        const int tab = form->FindTab(p.m_storage);
        if (tab >= 0)
            TabCtrl_SetCurSel(form->TabWnd(), tab);
    }
    form->FillList(onAll ? -1 : p.m_storage, p.m_groupIndex);
    form->FillGroupTree();
    const HTREEITEM item = form->m_groupItems[p.m_groupIndex];
    if (item != nullptr) {
        form->UpdateGroupLabel(item);
        TreeView_SelectItem(form->TreeWnd(), item);
        ::SetFocus(form->TreeWnd());
    }
}

void CPhoneBookAddDlg::OnOK()
{
    // The Log, Voice Call and Inbox forms show names from the book.
    CFormPhoneBook::NotifyContactsChanged();
    CDialog::OnOK();
}

// CFormSMS.
#include "form_sms.h"

#include <algorithm>

#include "answer_records.h"
#include "card_state.h"
#include "form_shell.h"
#include "person.h"
#include "picker_dlgs.h"
#include "resource.h"
#include "sms_dialogs.h"
#include "sms_records.h"

namespace {

// Controls of the page.
constexpr UINT kSearchButton = 1026;
constexpr UINT kCallHistoryButton = 1022;
constexpr UINT kAddButton = 1021;
constexpr UINT kRemoveButton = 1025;
constexpr UINT kSelectAllCheck = 1053;
constexpr UINT kClearBodyButton = 1062;
constexpr UINT kEmoticonsButton = 1063;
constexpr UINT kTemplatesButton = 1064;
constexpr UINT kSpecialButton = 1058;
constexpr UINT kSendButton = 1079;
constexpr UINT kSaveButton = 1051;
constexpr UINT kDeferButton = 1027;
constexpr UINT kRecipientEdit = 1080;
constexpr UINT kBodyEdit = 1092;
constexpr UINT kMatchList = 1034;
constexpr UINT kRecipientList = 1187;
constexpr UINT kCounter = 1077;
constexpr UINT kOptionCheck = 1052;
constexpr UINT kCallbackEdit = 1020;
constexpr UINT kUnusedControl = 1220;
// The priority radio buttons, in the order of the priorities 0 normal, 1 urgent, 2 emergency,
// 3 interactive.
constexpr UINT kPriorityRadios[] = {1031, 1032, 1033, 1030};

constexpr int kRecipientEditLimit = 32;
// A recipient line longer than this is cut in the progress text and gets "..)" appended, so a line
// of 40 characters shows as 35 plus 3, that is 38.
constexpr int kProgressLineLimit = 35;
constexpr const char* kServiceCode = "*#*#0*51";

// The index in this table is the tab's number and also its image in the tab bitmap, and TabOfBox
// returns the same numbers. A change of order here has to be made in all three places.
const UINT kTabCaptions[] = {IDS_TAB_COMPOSE, IDS_TAB_INBOX, IDS_TAB_SENT,
                             IDS_TAB_UNSENT,  IDS_TAB_SPAM,  IDS_TAB_VOICE_MAIL};

// The tab of the inbox form that shows a box.
int TabOfBox(int box)
{
    // Needed because the box constants and the tab numbers are separate numberings, with tab 0
    // taken by the compose page. A box value without a case of its own lands on tab 5, the
    // voice-mail tab, so the result can be passed to RefillInbox as it is.
    switch (box) {
    case sms::kInbox: return 1;
    case sms::kSent: return 2;
    case sms::kUnsent: return 3;
    case sms::kSpam: return 4;
    default: return 5;
    }
}

CString LoadText(UINT id)
{
    CString s;
    s.LoadString(id);
    return s;
}

} // namespace

// One-based row of the match list that the arrow keys have reached; 0 means none. Row 2 of the
// control is therefore cursor 3, and readers subtract 1. It is a global, so it does not belong to
// one form object. Refilling or closing the match list puts it back to 0.
int g_matchCursor = 0;

// These hooks are static and start as null, so the form works without them: OpenPicker then
// creates nothing, and OnSearch and OnCallLog return at once.
CFormSMS::PickerFactory CFormSMS::s_pickerFactory = nullptr;
CFormSMS::SearchRunner CFormSMS::s_searchRunner = nullptr;
CFormSMS::CallHistoryRunner CFormSMS::s_callHistoryRunner = nullptr;
// The form's way to the modem queue, the settings and the inbox. While it is null, nothing can be
// sent, Tell falls back to a plain message box, and OnSave keeps messages on the PC. It must stay
// valid for as long as it is set, since the form keeps no reference of its own.
ISmsFormHost* CFormSMS::s_pHost = nullptr;

IMPLEMENT_DYNCREATE(CFormSMS, RCFormView)

BEGIN_MESSAGE_MAP(CFormSMS, RCFormView)
    ON_BN_CLICKED(kSearchButton, OnSearch)
    ON_CONTROL(EN_CHANGE, kRecipientEdit, OnRecipientChange)
    ON_BN_CLICKED(kCallHistoryButton, OnCallLog)
    ON_BN_CLICKED(kAddButton, OnAddRecipient)
    ON_BN_CLICKED(kRemoveButton, OnRemoveRecipients)
    ON_CONTROL(EN_CHANGE, kBodyEdit, OnBodyChanged)
    ON_BN_CLICKED(kEmoticonsButton, OnEmoticons)
    ON_BN_CLICKED(kClearBodyButton, OnClearBody)
    ON_BN_CLICKED(kTemplatesButton, OnTemplates)
    ON_BN_CLICKED(kSendButton, OnSend)
    ON_BN_CLICKED(kSpecialButton, OnSpecialChars)
    ON_BN_CLICKED(kSaveButton, OnSave)
    ON_BN_CLICKED(kDeferButton, OnDeferredSend)
    ON_BN_CLICKED(kSelectAllCheck, OnSelectAll)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CFormSMS::CFormSMS()
    : RCFormView(IDD_FORM_SMS),
      m_road([](const std::vector<uint8_t>& p) { return s_pHost != nullptr && s_pHost->QueueRequest(p); },
             [] { return static_cast<uint32_t>(::GetTickCount()); })
{
}

CFormSMS::~CFormSMS()
{
    // WM_SETFONT does not hand the font over to the edit control, so the form has to delete it. It
    // does so here and not in OnDestroy, because the edit may still draw with the font while the
    // windows are being taken down.
    if (m_bodyFont != nullptr)
        ::DeleteObject(m_bodyFont);
}

void CFormSMS::DoDataExchange(CDataExchange* pDX)
{
    RCFormView::DoDataExchange(pDX);
    DDX_Control(pDX, kRecipientEdit, m_recipientEdit);
    DDX_Control(pDX, kBodyEdit, m_bodyEdit);
    DDX_Control(pDX, kMatchList, m_matchList);
    DDX_Control(pDX, kRecipientList, m_recipientList);
    DDX_Control(pDX, kTabControlId, m_tabBoxes);
    DDX_Control(pDX, kOptionCheck, m_optionCheck);
    DDX_Text(pDX, kRecipientEdit, m_recipient);
    DDX_Text(pDX, kBodyEdit, m_body);
    DDX_Text(pDX, kCounter, m_counterText);
    DDX_Text(pDX, kCallbackEdit, m_callback);
    // The radio buttons are read by hand because their control ids do not run in the order of the
    // priorities: index 3 has id 1030, below the id of index 0. If none is checked, m_priority
    // keeps its previous value.
    if (pDX->m_bSaveAndValidate) {
        for (int i = 0; i < 4; ++i) {
            if (::IsDlgButtonChecked(m_hWnd, static_cast<int>(kPriorityRadios[i])) == BST_CHECKED)
                m_priority = i;
        }
    } else {
        // A priority outside 0 to 3 is shown as normal, but m_priority itself is not corrected
        // here. Setting all four buttons explicitly leaves exactly one checked whatever the state
        // was before.
        const int p = (m_priority >= 0 && m_priority < 4) ? m_priority : 0;
        for (int i = 0; i < 4; ++i)
            ::CheckDlgButton(m_hWnd, static_cast<int>(kPriorityRadios[i]), i == p ? BST_CHECKED : BST_UNCHECKED);
    }
}

void CFormSMS::OnInitialUpdate()
{
    RCFormView::OnInitialUpdate();
    m_priority = 0;
    // The form owns this object and the recipient edit merely points to it. OnDestroy clears that
    // pointer before deleting the object.
    m_numberFormat = new PhoneNumFormat;
    m_numberFormat->SetAllowedChars("0123456789#*+", 13);
    // DoDataExchange attaches the control members to their windows, so an exchange must have run
    // before the members are used below. m_priority is set first so that the exchange checks the
    // "normal" button.
    UpdateData(FALSE);
    m_recipientEdit.m_pFormat = m_numberFormat;
    // EM_LIMITTEXT restricts what the user types or pastes, not what SetWindowText puts in. A body
    // or number set by the program, as in FillPage, can therefore be longer than these limits.
    m_bodyEdit.SendMessage(EM_LIMITTEXT, kBodyLimit);
    m_recipientEdit.SendMessage(EM_LIMITTEXT, kRecipientEditLimit);

    m_tabImages.Create(IDB_SMS_TABS, 16, 0, RGB(255, 255, 255));
    m_tabBoxes.SetImageList(&m_tabImages);
    for (int i = 0; i < 6; ++i)
        m_tabBoxes.InsertItem(i, LoadText(kTabCaptions[i]), i);
    m_tabBoxes.SetCurSel(0);

    if (CWnd* w = GetDlgItem(kCallbackEdit))
        w->ShowWindow(SW_HIDE);
    if (CWnd* w = GetDlgItem(kUnusedControl))
        w->ShowWindow(SW_HIDE);

    // The whole width of the list, so that number and name show in full.
    RECT client = {};
    ::GetClientRect(m_matchList.GetSafeHwnd(), &client);
    // The column leaves room for a vertical scroll bar but is never narrower than 125 pixels. A
    // client width of 300 with a 17 pixel scroll bar gives 283; a width of 120 would give 103 and
    // is raised to 125.
    m_matchList.InsertColumn(0, LoadText(IDS_COL_NUMBER), LVCFMT_LEFT,
                             std::max<int>(125, client.right - ::GetSystemMetrics(SM_CXVSCROLL)));
    m_matchList.SetListStyle(FALSE);
    if (CHeaderCtrl* header = m_matchList.GetHeaderCtrl())
        m_matchHeader.SubclassWindow(header->GetSafeHwnd());
    OpenMatchList(FALSE);

    m_bodyFont = ::CreateFontA(26, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    m_bodyEdit.SetFont(m_bodyFont);

    // The counter is written directly, as OnBodyChange leaves it alone while the card is not
    // ready, which may be the case when the form opens.
    m_counterText = smssend::CounterText(0);
    SetDlgItemText(kCounter, m_counterText);
    m_lastMatch.Empty();
    m_selectAll = 0;
}

void CFormSMS::OnDestroy()
{
    // The edit's pointer goes first, so that nothing the edit still does during the teardown can
    // reach the deleted format object.
    m_recipientEdit.m_pFormat = nullptr;
    delete m_numberFormat;
    m_numberFormat = nullptr;
    // Closing a picker only hides it: it ends here, and the form deletes it.
    for (CDialog** d : {&m_templatesDlg, &m_specialCharDlg, &m_emoticonDlg}) {
        // A picker needs DestroyPicker to end its window, and after that the object is deleted
        // here. The dynamic_cast separates pickers from any other dialog the factory may have
        // returned, for which just the window is destroyed.
        if (CPickerDlg* picker = dynamic_cast<CPickerDlg*>(*d)) {
            if (picker->GetSafeHwnd() != nullptr)
                picker->DestroyPicker();
            delete picker;
        } else if (*d != nullptr && (*d)->GetSafeHwnd() != nullptr) {
            (*d)->DestroyWindow();
        }
        *d = nullptr;
    }
    if (m_progressDlg != nullptr) {
        // The back pointer is cut before the window is destroyed, so the dialog cannot call into a
        // form that is going away. With a window the dialog deletes itself, so an explicit delete
        // is right only when no window exists; doing both would free it twice.
        m_progressDlg->m_form = nullptr;
        if (m_progressDlg->GetSafeHwnd() != nullptr)
            m_progressDlg->DestroyWindow();   // deletes itself
        else
            delete m_progressDlg;
        m_progressDlg = nullptr;
    }
    RCFormView::OnDestroy();
}

void CFormSMS::Tell(LPCTSTR lpszText, UINT nFlags)
{
    // Messages go through the host when there is one, so the host decides how they appear. The
    // overload that takes an id loads the text and ends up here too.
    if (s_pHost != nullptr)
        s_pHost->Message(lpszText, nFlags);
    else
        AfxMessageBox(lpszText, nFlags);
}

void CFormSMS::Tell(UINT nID)
{
    Tell(static_cast<LPCTSTR>(LoadText(nID)));
}

// ---------------------------------------------------------------------------------------------
// Recipients

std::vector<CString> CFormSMS::RecipientLines() const
{
    std::vector<CString> lines;
    const int n = m_recipientList.GetCount();
    for (int i = 0; i < n; ++i) {
        CString line;
        m_recipientList.GetText(i, line);
        lines.push_back(line);
    }
    return lines;
}

void CFormSMS::AddRecipientLine(const CString& strLine)
{
    // Empty lines are dropped here, so callers may pass on whatever they have without testing it
    // first.
    if (!strLine.IsEmpty())
        m_recipientList.AddString(strLine);
}

void CFormSMS::OnRecipientChange()
{
    if (!g_cardReady.load())
        return;
    // This reads the whole page into the members, not just the recipient. Setting the recipient
    // edit from code also leads here, so code that changes both an edit and the members has to set
    // the members afterwards.
    UpdateData(TRUE);
    UpdateMatches();
}

void CFormSMS::UpdateMatches()
{
    // An empty search text closes the list before redrawing is switched off, so this early return
    // leaves no WM_SETREDRAW to undo. The paths below all reach the lines that switch drawing on
    // again.
    const CString search = smssend::MatchSearchText(m_recipient);
    if (search.IsEmpty()) {
        OpenMatchList(FALSE);
        return;
    }
    m_matchList.SendMessage(WM_SETREDRAW, FALSE);
    m_matchList.DeleteAllItems();
    g_matchCursor = 0;
    const std::vector<smssend::RecipientMatch> matches = smssend::FindMatches(g_phoneBook, search);
    for (size_t i = 0; i < matches.size(); ++i) {
        const int row = m_matchList.InsertItem(static_cast<int>(i), matches[i].text);
        // The row keeps the index of its contact in the phone book, because the row's position
        // says nothing about where the contact stands there.
        m_matchList.SetItemData(row, static_cast<DWORD_PTR>(matches[i].contactIndex));
    }
    if (matches.empty()) {
        OpenMatchList(FALSE);
        if (m_recipient == kServiceCode)
            ::MessageBoxA(m_hWnd, "1, 0, 466, 89", "", MB_OK);
    } else if (matches.size() == 1 && smssend::NumberOfLine(matches[0].text) == search && m_recipient[0] == '+') {
        OpenMatchList(FALSE);
    } else {
        OpenMatchList(TRUE);
    }
    m_matchList.SendMessage(WM_SETREDRAW, TRUE);
    m_matchList.Invalidate();
}

void CFormSMS::OpenMatchList(BOOL bOpen)
{
    // The match list and the three buttons take turns: showing one hides the other. Closing also
    // resets the arrow-key cursor, so an old position cannot choose a row the next time the list
    // opens.
    m_matchList.ShowWindow(bOpen ? SW_SHOW : SW_HIDE);
    for (UINT id : {kCallHistoryButton, kAddButton, kRemoveButton}) {
        if (CWnd* w = GetDlgItem(id))
            w->ShowWindow(bOpen ? SW_HIDE : SW_SHOW);
    }
    if (!bOpen)
        g_matchCursor = 0;
}

int CFormSMS::MatchCount() const
{
    return m_matchList.GetItemCount();
}

CString CFormSMS::HighlightedMatch() const
{
    // A hidden list may still hold the rows of an earlier search, so it counts as having no
    // highlight. When it is open, a real selection wins over the arrow-key cursor; a cursor of 3
    // stands for row 2. The final range check covers a cursor that is past the end.
    if (!m_matchList.IsWindowVisible())
        return CString();
    int index = m_matchList.GetNextItem(-1, LVNI_SELECTED);
    if (index < 0 && g_matchCursor > 0)
        index = g_matchCursor - 1;
    if (index < 0 || index >= MatchCount())
        return CString();
    return m_matchList.GetItemText(index, 0);
}

void CFormSMS::ChooseMatch(int nIndex)
{
    // Callers may pass -1 for "nothing chosen", for example a cursor of 0 minus 1; it is ignored,
    // and the list stays open.
    if (nIndex < 0 || nIndex >= MatchCount())
        return;
    const CString text = m_matchList.GetItemText(nIndex, 0);
    if (text.IsEmpty())
        return;
    OpenMatchList(FALSE);
    AddRecipientLine(smssend::MatchToRecipientLine(text));
    m_recipient.Empty();
    m_recipientEdit.SetWindowText("");
    g_matchCursor = 0;
}

void CFormSMS::OnAddRecipient()
{
    if (!g_cardReady.load())
        return;
    UpdateData(TRUE);
    // The highlighted match must be read while the list is still visible, since HighlightedMatch
    // returns an empty string for a hidden one. Closing the list first would make Enter add the
    // typed text in place of the chosen contact.
    const CString line = smssend::RecipientToAdd(m_recipient, HighlightedMatch());
    if (line.IsEmpty())
        return;
    AddRecipientLine(line);
    OpenMatchList(FALSE);
    m_lastMatch.Empty();
    m_recipient.Empty();
    m_recipientEdit.SetWindowText("");
    m_recipientEdit.SetFocus();
}

void CFormSMS::OnRemoveRecipients()
{
    if (!g_cardReady.load())
        return;
    // With "select all" on, the list is emptied whatever is selected line by line, and the check
    // box is cleared with the flag so that the two agree for the lines added next.
    if (m_selectAll == 1) {
        m_recipientList.ResetContent();
        m_selectAll = 0;
        ::CheckDlgButton(m_hWnd, kSelectAllCheck, BST_UNCHECKED);
        return;
    }
    // LB_GETSELCOUNT answers a negative value on error, so the test covers both that and an empty
    // selection before the count is used as a buffer size.
    const int count = static_cast<int>(m_recipientList.SendMessage(LB_GETSELCOUNT));
    if (count <= 0)
        return;
    std::vector<int> selected(static_cast<size_t>(count));
    m_recipientList.SendMessage(LB_GETSELITEMS, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(selected.data()));
    std::sort(selected.rbegin(), selected.rend());   // from the end: no index shifts
    for (int index : selected)
        m_recipientList.DeleteString(index);
    // The first remaining line becomes selected, so pressing Delete repeatedly empties the list
    // line by line.
    if (m_recipientList.GetCount() > 0)
        m_recipientList.SendMessage(LB_SETSEL, TRUE, 0);
}

void CFormSMS::OnSelectAll()
{
    // The flag is toggled here, not read from the check box, so code that resets one must reset
    // the other, as OnRemoveRecipients does. An index of -1 makes LB_SETSEL apply to all lines at
    // once.
    m_selectAll = m_selectAll == 1 ? 0 : 1;
    m_recipientList.SendMessage(LB_SETSEL, m_selectAll == 1 ? TRUE : FALSE, -1);
}

void CFormSMS::OnSearch()
{
    if (!g_cardReady.load() || s_searchRunner == nullptr)
        return;
    UpdateData(TRUE);
    if (s_searchRunner(this, m_recipient)) {
        // The page is read a second time because the search dialog works on this form, and the
        // members must match the controls when it returns. If it reports false, the match list is
        // left as it was.
        UpdateData(TRUE);
        OpenMatchList(FALSE);
    }
}

void CFormSMS::OnCallLog()
{
    if (!g_cardReady.load() || s_callHistoryRunner == nullptr)
        return;
    CString number;
    if (s_callHistoryRunner(number) && !number.IsEmpty())
        AddRecipientLine(number);
}

// ---------------------------------------------------------------------------------------------
// Body, pickers and tabs

void CFormSMS::OnBodyChanged() { OnBodyChange(); }

void CFormSMS::OnBodyChange()
{
    if (!g_cardReady.load())
        return;
    // The length comes from the window, as m_body is brought up to date only by UpdateData and
    // would lag behind the typing.
    m_counterText = smssend::CounterText(::GetWindowTextLengthA(m_bodyEdit.GetSafeHwnd()));
    SetDlgItemText(kCounter, m_counterText);
}

void CFormSMS::OnClearBody()
{
    if (!g_cardReady.load())
        return;
    m_body.Empty();
    m_bodyEdit.SetWindowText("");
    m_counterText = smssend::CounterText(0);
    SetDlgItemText(kCounter, m_counterText);
}

void CFormSMS::ClearForm()
{
    m_body.Empty();
    m_recipient.Empty();
    m_bodyEdit.SetWindowText("");
    m_recipientEdit.SetWindowText("");
    m_recipientList.ResetContent();
    // The priority is reset after the recipient edit was emptied. That change can run
    // OnRecipientChange, whose UpdateData reads the old radio button back into m_priority; set
    // earlier, the 0 could be overwritten.
    m_priority = 0;
    for (int i = 0; i < 4; ++i)
        ::CheckDlgButton(m_hWnd, static_cast<int>(kPriorityRadios[i]), i == 0 ? BST_CHECKED : BST_UNCHECKED);
    m_counterText = smssend::CounterText(0);
    SetDlgItemText(kCounter, m_counterText);
}

void CFormSMS::OpenPicker(int nKind, CDialog*& pDialog)
{
    if (!g_cardReady.load())
        return;
    // A picker is created at its first use and then kept, since closing it just hides it. The
    // pointer is passed by reference so that the new dialog lands in the form's own member, where
    // ShowPage and OnDestroy find it.
    if (pDialog == nullptr && s_pickerFactory != nullptr)
        pDialog = s_pickerFactory(nKind, this);
    if (pDialog != nullptr && pDialog->GetSafeHwnd() != nullptr)
        pDialog->ShowWindow(SW_SHOW);
}

void CFormSMS::OnTemplates() { OpenPicker(kTemplates, m_templatesDlg); }
void CFormSMS::OnSpecialChars() { OpenPicker(kSpecialChars, m_specialCharDlg); }
void CFormSMS::OnEmoticons() { OpenPicker(kEmoticons, m_emoticonDlg); }

void CFormSMS::SelectBox(int nTab)
{
    // A box is shown by the inbox form: the main window brings it and keeps both tab strips alike.
    if (IFormShell *shell = FormShell())
        shell->ShowMessageTab(nTab);
    else
        ShowTab(nTab);
}

void CFormSMS::ShowTab(int nTab)
{
    // SetCurSel sends no TCN_SELCHANGE, so this does not lead back into SelectBox. It must come
    // before ShowPage, which looks at the selected tab and restores nothing unless that is 0. A
    // number outside 0 to 5 is treated as the compose page.
    if (m_tabBoxes.GetSafeHwnd() != nullptr)
        m_tabBoxes.SetCurSel(nTab >= 0 && nTab <= 5 ? nTab : 0);
    ShowPage(nTab <= 0 || nTab > 5 ? TRUE : FALSE);
}

int CFormSMS::CurrentTab() const
{
    const int tab = m_tabBoxes.GetSafeHwnd() != nullptr ? m_tabBoxes.GetCurSel() : 0;
    return tab < 0 ? 0 : tab;
}

// Hides the form's floating dialogs when the page goes away and brings them back with it. A bit in
// m_hiddenDialogs remembers which ones were visible, so a picker the user had closed stays closed.
// The picker kinds serve as these bits, so they must not overlap each other or kProgressBit.
// Returns the selected tab when that is a box and nothing was restored, otherwise 0.
int CFormSMS::ShowPage(BOOL bShow)
{
    if (m_tabBoxes.GetSafeHwnd() == nullptr)
        return 0;
    CDialog* pickers[3] = {m_templatesDlg, m_specialCharDlg, m_emoticonDlg};
    const UINT bits[3] = {kTemplates, kSpecialChars, kEmoticons};
    if (bShow) {
        const int tab = m_tabBoxes.GetCurSel();
        if (tab != 0)
            return tab;
        for (int i = 0; i < 3; ++i) {
            if ((m_hiddenDialogs & bits[i]) != 0 && pickers[i] != nullptr && pickers[i]->GetSafeHwnd() != nullptr) {
                pickers[i]->ShowWindow(SW_SHOW);
                m_hiddenDialogs &= ~bits[i];
            }
        }
        if ((m_hiddenDialogs & kProgressBit) != 0 && m_progressDlg != nullptr && m_progressDlg->GetSafeHwnd() != nullptr) {
            // The bit is cleared even when the send has ended while the page was away; in that
            // case the dialog stays hidden, and the next send is free to show it again. If the
            // send still runs, the form is disabled again together with the dialog.
            m_hiddenDialogs &= ~kProgressBit;
            if (m_sending) {
                m_progressDlg->ShowWindow(SW_SHOW);
                EnableWindow(FALSE);
            }
        }
        return 0;
    }
    for (int i = 0; i < 3; ++i) {
        if (pickers[i] != nullptr && pickers[i]->GetSafeHwnd() != nullptr && pickers[i]->IsWindowVisible()) {
            pickers[i]->ShowWindow(SW_HIDE);
            m_hiddenDialogs |= bits[i];
        }
    }
    if (m_progressDlg != nullptr && m_progressDlg->GetSafeHwnd() != nullptr && m_progressDlg->IsWindowVisible()) {
        m_progressDlg->ShowWindow(SW_HIDE);
        m_hiddenDialogs |= kProgressBit;
    }
    return 0;
}

LRESULT CFormSMS::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NOTIFY) {
        const NMHDR* hdr = reinterpret_cast<const NMHDR*>(lParam);
        if (hdr->idFrom == kTabControlId && hdr->code == TCN_SELCHANGE) {
            // The tab is switched first, and the recipient edit is emptied afterwards. The
            // remaining steps run for a box tab as well as for the compose tab.
            SelectBox(m_tabBoxes.GetCurSel());
            m_lastMatch.Empty();
            m_recipientEdit.SetWindowText("");
            m_recipientEdit.SetFocus();
            return 0;
        }
        if (hdr->idFrom == kMatchList && (hdr->code == NM_DBLCLK || hdr->code == NM_CLICK)) {
            // The item is -1 for a click beside the rows, which closes the list. A single click on
            // a row just highlights it, and Enter or the add button then takes it; a double click
            // takes it at once.
            const int item = reinterpret_cast<const NMITEMACTIVATE*>(lParam)->iItem;
            if (item < 0)
                OpenMatchList(FALSE);
            else if (hdr->code == NM_DBLCLK)
                ChooseMatch(item);
            return 0;
        }
    }
    return RCFormView::WindowProc(message, wParam, lParam);
}

BOOL CFormSMS::PreTranslateMessage(MSG* pMsg)
{
    // Keys are caught here, before the dialog handling of the form can use Enter, Escape or the
    // arrows for its own purposes. The target window decides the meaning, so Delete in the text
    // edits keeps its usual effect.
    if (pMsg->message == WM_KEYDOWN) {
        const HWND target = pMsg->hwnd;
        if (pMsg->wParam == VK_RETURN && target == m_recipientEdit.GetSafeHwnd()) {
            // What the user highlighted in the open match list, else what was typed.
            OnAddRecipient();
            return TRUE;
        }
        if (target == m_matchList.GetSafeHwnd()) {
            switch (pMsg->wParam) {
            case VK_RETURN: {
                const int selected = m_matchList.GetNextItem(-1, LVNI_SELECTED);
                // With neither a selection nor a cursor this passes -1, which ChooseMatch ignores.
                ChooseMatch(selected >= 0 ? selected : g_matchCursor - 1);
                m_recipientList.ShowWindow(SW_SHOW);
                return TRUE;
            }
            case VK_UP:
                if (g_matchCursor > 1)
                    --g_matchCursor;
                break;
            case VK_DOWN:
                // The arrow key is not swallowed, so the list moves its own selection as well and
                // the cursor follows it. With 3 rows, pressing Down four times from 0 gives 1, 2,
                // 3, 3; Up stops at 1.
                if (g_matchCursor < MatchCount())
                    ++g_matchCursor;
                break;
            case VK_ESCAPE:
                g_matchCursor = 0;
                break;
            default:
                break;
            }
        }
        if (pMsg->wParam == VK_DELETE && target == m_recipientList.GetSafeHwnd()) {
            OnRemoveRecipients();
            return TRUE;
        }
    }
    return RCFormView::PreTranslateMessage(pMsg);
}

// ---------------------------------------------------------------------------------------------
// Sending

SmsSendOrder CFormSMS::MakeOrder(std::vector<CString> lines, const CString& body, BYTE priority,
                                 const CString& deferText) const
{
    // The order is a copy of all a send needs, so later edits on the page or changed settings do
    // not reach a send under way. Without a host the modem fields keep their defaults, and
    // StartSend refuses such an order anyway.
    SmsSendOrder order;
    order.lines = std::move(lines);
    order.body = body;
    order.priority = priority;
    order.callback = m_callback;
    order.option3 = m_optionCheck.GetSafeHwnd() != nullptr && m_optionCheck.GetCheck() == BST_CHECKED ? 1 : 0;
    order.deferText = deferText;
    if (s_pHost != nullptr) {
        order.clockText = s_pHost->ModemClockText();
        order.saveLocation = s_pHost->SaveLocation();
        order.modemTakesPlus = s_pHost->ModemTakesPlus();
        order.intlPrefix = s_pHost->IntlPrefix();
    }
    return order;
}

CSmsSend::Start CFormSMS::StartSend(const SmsSendOrder& order, BOOL bQuiet)
{
    // With bQuiet the user is told nothing and the caller acts on the result; SendPending uses
    // this because it is called again and again.
    if (s_pHost == nullptr || !s_pHost->IsLinkUp()) {
        if (!bQuiet)
            Tell(IDS_SMS_CANNOT_SEND);
        return CSmsSend::Start::QueueFailed;
    }
    CString bad;
    // The road is started before any dialog appears, so a refused order leaves the page enabled
    // and m_sending unchanged.
    const CSmsSend::Start start = m_road.Begin(order, &bad);
    switch (start) {
    case CSmsSend::Start::Started:
        break;
    case CSmsSend::Start::NoRecipient:
        if (!bQuiet)
            Tell(IDS_SMS_NO_RECIPIENT);
        return start;
    case CSmsSend::Start::InvalidNumber:
        if (!bQuiet)
            Tell("Invalid Number");
        return start;
    case CSmsSend::Start::NotReady:
    case CSmsSend::Start::QueueFailed:
        if (!bQuiet)
            Tell(IDS_SMS_CANNOT_SEND);
        return start;
    }
    // The dialog is made once and reused for later sends. If it cannot be created the send goes on
    // without it, which is why its uses elsewhere test for null or a missing window.
    if (m_progressDlg == nullptr) {
        m_progressDlg = new CSMSProgressDlg(this);
        if (!m_progressDlg->Create()) {
            delete m_progressDlg;
            m_progressDlg = nullptr;
        }
    }
    m_sending = TRUE;
    // The page is disabled until the send ends, fails or is cancelled. Each of those ways out has
    // to enable it again and clear m_sending, or the form stays locked.
    EnableWindow(FALSE);
    if (m_progressDlg != nullptr)
        m_progressDlg->SetSteps(m_road.Total());
    ShowProgressStep();
    return start;
}

void CFormSMS::ShowProgressStep()
{
    if (m_progressDlg == nullptr || m_progressDlg->GetSafeHwnd() == nullptr)
        return;
    CString line = m_road.CurrentLine();
    if (line.GetLength() > kProgressLineLimit)
        line = line.Left(kProgressLineLimit) + "..)";
    // The bar and the text count the steps as they go (the step numbers the modem gets repeat).
    CString text;
    text.Format(IDS_SMS_PROGRESS, static_cast<LPCSTR>(line), m_road.Done() + 1, m_road.Total());
    m_progressDlg->ShowCancel();
    // With one of three steps done, the text counts step 2 of 3 and the bar starts at one times
    // kStepUnits. The dialog is not shown while the page is hidden; its bit stays set, and
    // ShowPage brings it back.
    m_progressDlg->SetBase(m_road.Done() * CSMSProgressDlg::kStepUnits);
    m_progressDlg->StartStep(text);
    if ((m_hiddenDialogs & kProgressBit) == 0)
        m_progressDlg->ShowWindow(SW_SHOW);
}

void CFormSMS::OnSend()
{
    if (!g_cardReady.load())
        return;
    UpdateData(TRUE);
    // This is tested before a typed recipient moves into the list, so a send that cannot start
    // leaves the page exactly as it was.
    if (s_pHost == nullptr || !s_pHost->IsLinkUp() || !m_road.IsReady()) {
        Tell(IDS_SMS_CANNOT_SEND);
        return;
    }
    std::vector<CString> lines = RecipientLines();
    if (lines.empty()) {
        // The text in the recipient edit counts only when the list is empty. With lines in the
        // list it is not added, and the message goes to the listed recipients alone.
        if (m_recipient.IsEmpty()) {
            Tell(IDS_SMS_NO_RECIPIENT);
            return;
        }
        AddRecipientLine(m_recipient);
        lines.push_back(m_recipient);
    }
    // Marks the message as the page's own. EndSend then clears the page, and KeepUnsent has
    // nothing to do because the text is still in the controls.
    m_fromPending = FALSE;
    StartSend(MakeOrder(lines, m_body, static_cast<BYTE>(m_priority), CString()), FALSE);
}

void CFormSMS::FillPage(const std::vector<CString>& recipients, const CString& strBody)
{
    // Tab 0: the page, with its pickers back as they were.
    SelectBox(0);
    m_recipientList.ResetContent();
    for (const CString& line : recipients)
        AddRecipientLine(line);
    // The edits take the texts. A change of the recipient edit reads the whole page back into
    // the members: they are set again after it.
    m_recipientEdit.SetWindowText("");
    m_bodyEdit.SetWindowText(strBody);
    m_recipient.Empty();
    m_body = strBody;
    OnBodyChange();
}

void CFormSMS::FocusBodyEnd()
{
    // Does nothing before the edit has a window. An equal start and end in EM_SETSEL places the
    // caret without selecting, so typing adds to the text and does not replace it.
    if (m_bodyEdit.m_hWnd == nullptr)
        return;
    const int end = ::GetWindowTextLengthA(m_bodyEdit.m_hWnd);
    m_bodyEdit.SetFocus();
    m_bodyEdit.SendMessage(EM_SETSEL, end, end);
    m_bodyEdit.SendMessage(EM_SCROLLCARET, 0, 0);
}

bool CFormSMS::OnDeviceEvent(uint32_t nEvent, const BYTE* pRecord)
{
    // Returns true for the events this form knows even when the record is null, so the caller sees
    // them as handled; the null test merely protects the decoding. Header and body
    // acknowledgements differ in record layout but share one handler.
    switch (nEvent) {
    case kEvSmsSendResult:
        if (pRecord != nullptr) {
            const answer::SmsSendResult a(pRecord);
            OnSendResult(a.Reference(), a.Slot(), a.Storage(), a.Box(), a.Sent());
        }
        return true;
    case kEvSmsCancel:
        OnCancelResult();
        return true;
    case kEvSmsSendAckHeader:
        if (pRecord != nullptr) {
            const answer::SmsSendAckHeader a(pRecord);
            OnSendAck(a.Reference(), a.Status());
        }
        return true;
    case kEvSmsSendAckBody:
        if (pRecord != nullptr) {
            const answer::SmsSendAckBody a(pRecord);
            OnSendAck(a.Reference(), a.Status());
        }
        return true;
    case kEvSmsSaveBody:
        // A save this form began hears of its answer before the inbox files it.
        if (pRecord != nullptr)
            OnSaveAnswer(pRecord);
        return true;
    case kEvSmsNotice:
        if (pRecord != nullptr && answer::SmsNotice(pRecord).Notice() != 0) {
            // The library's text with the notice's number in place of its "%d" (no other format
            // is taken from the library).
            CString text;
            if (!text.LoadString(IDS_SMS_NOTICE))
                text = "Message notice %d";
            const int at = text.Find("%d");
            if (at >= 0) {
                CString number;
                number.Format("%d", static_cast<int>(answer::SmsNotice(pRecord).Notice()));
                text = text.Left(at) + number + text.Mid(at + 2);
            }
            Tell(text, MB_ICONSTOP);
        }
        return true;
    default:
        return false;
    }
}

void CFormSMS::OnSendAck(DWORD dwReference, int nStatus)
{
    // OnAck answers true only when this acknowledgement ended the send with a refusal. An accepted
    // step returns here, and the send waits for its result event.
    if (!m_road.OnAck(dwReference, nStatus))
        return;
    // Refused: the road cancelled. The page keeps what the user wrote; the dialog tells.
    if (m_progressDlg != nullptr && m_progressDlg->GetSafeHwnd() != nullptr)
        m_progressDlg->EndTransfer(FALSE);
    KeepUnsent();
    m_sending = FALSE;
    EnableWindow(TRUE);
}

void CFormSMS::OnSendResult(DWORD dwReference, int nSlot, int nStorage, int nBox, BOOL bSent)
{
    // Taken before OnResult, which may end the send. The Stored case below needs the old state to
    // tell a send that has just broken off from a copy that arrived with nothing running.
    const bool wasRunning = m_road.IsRunning();
    POSITION stored = nullptr;
    const CSmsSend::Outcome outcome =
        m_road.OnResult(dwReference, nSlot, nStorage, nBox, bSent != FALSE, g_smsList, &stored);
    if (outcome == CSmsSend::Outcome::Ignored)
        return;
    // A stored copy is refiled before late results are sorted out, so the copy of an already
    // stopped send still reaches its box in the inbox.
    if (stored != nullptr && s_pHost != nullptr)
        s_pHost->RefileSentCopy(stored);
    // An earlier, stopped send's copy: the send now in flight (if any) is not this outcome's.
    if (outcome == CSmsSend::Outcome::Late)
        return;
    // A handed-over message keeps only the recipients it has not reached yet.
    if (m_fromPending && (outcome == CSmsSend::Outcome::NextStep || outcome == CSmsSend::Outcome::Ended))
        UpdateHandedOver();
    const bool haveDialog = m_progressDlg != nullptr && m_progressDlg->GetSafeHwnd() != nullptr;
    // A failed step is shown as failed before the outcome is handled; with NextStep, the progress
    // display then moves on to the following recipient or part.
    if (!bSent && haveDialog)
        m_progressDlg->EndTransfer(FALSE);
    switch (outcome) {
    case CSmsSend::Outcome::NextStep:
        ShowProgressStep();
        break;
    case CSmsSend::Outcome::Ended:
        EndSend();
        break;
    case CSmsSend::Outcome::Stored:
        if (wasRunning) {
            // The link went away before the next step could go.
            if (haveDialog)
                m_progressDlg->EndTransfer(FALSE);
            KeepUnsent();
            m_sending = FALSE;
            EnableWindow(TRUE);
        }
        break;
    case CSmsSend::Outcome::Ignored:
    case CSmsSend::Outcome::Late:
        break;
    }
}

void CFormSMS::EndSend()
{
    if (m_progressDlg != nullptr && m_progressDlg->GetSafeHwnd() != nullptr) {
        // The bar is set to the full number of steps first, and LastSent decides whether the
        // dialog reports success or failure.
        m_progressDlg->SetBase(m_road.Total() * CSMSProgressDlg::kStepUnits);
        m_progressDlg->EndTransfer(m_road.LastSent());
    }
    // A handed-over message was never on the page: what the user is writing stays.
    if (!m_fromPending)
        ClearForm();
    m_fromPending = FALSE;
    m_handedOver = nullptr;
    EnableWindow(TRUE);
    m_sending = FALSE;
}

void CFormSMS::KeepUnsent()
{
    if (!m_fromPending)
        return;   // the page still holds the message
    // Cleared before the update, so a second way out of the same send finds nothing left to do.
    // UpdateHandedOver needs m_handedOver, so that is reset last.
    m_fromPending = FALSE;
    UpdateHandedOver();
    m_handedOver = nullptr;
}

POSITION CFormSMS::HandedOverMessage() const
{
    if (m_handedOver == nullptr)
        return nullptr;
    // Only a node still in the list is looked at; it must be the message as it was left.
    for (POSITION pos = g_smsList.GetHeadPosition(); pos != nullptr; g_smsList.GetNext(pos)) {
        // A POSITION whose message was removed must not be dereferenced, so it is merely compared
        // while walking the list. The address may also have been given to a newer message, so
        // storage, box, text and numbers have to match the kept copy too.
        if (pos != m_handedOver)
            continue;
        const CSMSMsg& m = g_smsList.GetAt(pos);
        const bool same = m.storage == sms::kPc && m.box == sms::kUnsent && m.body == m_handedOverCopy.body &&
                          m.to_number == m_handedOverCopy.to_number;
        return same ? pos : nullptr;
    }
    return nullptr;
}

void CFormSMS::UpdateHandedOver()
{
    const POSITION pos = HandedOverMessage();
    if (pos == nullptr)
        return;   // the user deleted or moved it meanwhile
    // The stored message shrinks as the send advances. With numbers A, B and C and A finished, the
    // message is rewritten for B and C; once C is finished too, nothing remains and it is removed
    // from the list.
    const std::vector<CString> rest = m_road.Unfinished();
    if (rest.empty()) {
        g_smsList.RemoveAt(pos);
        m_handedOver = nullptr;
    } else {
        g_smsList.GetAt(pos).to_number = smssend::JoinNumbers(rest);
        // The copy has to follow the shortened number list, because HandedOverMessage compares
        // against it at the next step and would otherwise no longer recognise the message.
        m_handedOverCopy = g_smsList.GetAt(pos);
    }
    if (s_pHost != nullptr)
        s_pHost->RefillInbox(TabOfBox(sms::kUnsent));
}

void CFormSMS::OnCancelResult()
{
    m_road.OnCancelResult();
}

void CFormSMS::OnProgressCancel()
{
    // Escape, or the dialog closed from outside, once the send has ended: nothing to cancel,
    // the same as its OK.
    if (!m_road.IsRunning()) {
        OnProgressDone();
        return;
    }
    // The page is released at once, without waiting for the modem's answer to the cancel; that
    // answer goes to the road alone, through OnCancelResult. A copy that still arrives comes back
    // as a late result and is filed without touching the page.
    m_road.Cancel();
    KeepUnsent();
    m_sending = FALSE;
    EnableWindow(TRUE);
    Tell(IDS_SMS_CANCELLED);
}

void CFormSMS::OnProgressTimeOut()
{
    // Same steps as a cancel. The form is enabled before the message appears, so the user returns
    // to a usable page with the text still on it.
    m_road.TimeOut();
    KeepUnsent();
    m_sending = FALSE;
    EnableWindow(TRUE);
    Tell(IDS_SMS_TIMED_OUT);
}

void CFormSMS::OnLinkDown()
{
    // The road is told about the lost link even when this form sees no send running; the page and
    // the dialog are touched only for a running one. The user gets no message here, the progress
    // dialog just disappears.
    if (m_sending)
        KeepUnsent();
    m_road.OnLinkDown();
    if (!m_sending)
        return;
    m_sending = FALSE;
    EnableWindow(TRUE);
    if (m_progressDlg != nullptr && m_progressDlg->GetSafeHwnd() != nullptr)
        m_progressDlg->ShowWindow(SW_HIDE);
}

void CFormSMS::OnProgressDone()
{
    m_sending = FALSE;
    EnableWindow(TRUE);
}

// ---------------------------------------------------------------------------------------------
// Deferred delivery

void CFormSMS::OnDeferredSend()
{
    if (!g_cardReady.load())
        return;
    UpdateData(TRUE);
    if (m_recipientList.GetCount() == 0) {
        if (m_recipient.IsEmpty()) {
            Tell(IDS_SMS_NO_RECIPIENT);
            return;
        }
        AddRecipientLine(m_recipient);
    }
    CSmsDefDlg dlg(this);
    // A negative choice means that no delay was picked, and it is treated like Cancel. A recipient
    // moved into the list above stays there.
    if (dlg.DoModal() != IDOK || dlg.m_choice < 0)
        return;
    const std::vector<CString> lines = RecipientLines();
    // A number that can never go is refused now, not at the hand-over.
    const SmsSendOrder order = MakeOrder(lines, m_body, static_cast<BYTE>(m_priority), CString());
    for (const CString& line : lines) {
        CString number;
        if (!smssend::PrepareNumber(smssend::NumberOfLine(line), order.modemTakesPlus, order.intlPrefix, &number)) {
            Tell("Invalid Number");
            return;
        }
    }
    CSMSMsg m;
    m.storage = sms::kPcPending;
    m.box = sms::kUnsent;
    m.to_number = smssend::JoinNumbers(lines);
    // For a queued message time_text holds the chosen delay as two digits, for example "03" for
    // choice 3. SendPending passes it on as the defer text and then replaces it with a real time.
    m.time_text.Format("%02d", dlg.m_choice);
    m.from_number = m_callback;
    m.body = m_body;
    m.priority = static_cast<BYTE>(m_priority);
    m.read = 1;
    g_smsList.AddTail(m);
    // The pending list is built from the message list, so it has to be rebuilt whenever a message
    // enters or leaves the kPcPending storage.
    g_smsList.BuildPendingList();
    if (s_pHost != nullptr)
        s_pHost->RefillInbox(TabOfBox(sms::kUnsent));
}

// Hands one queued message to the modem and returns TRUE only if its send has started. The caller
// may repeat the call: a busy road, a missing link or a running send leaves the message in the
// queue unchanged.
BOOL CFormSMS::SendPending(POSITION pos)
{
    if (pos == nullptr || !g_cardReady.load() || m_sending || !m_road.IsReady() || s_pHost == nullptr ||
        !s_pHost->IsLinkUp())
        return FALSE;   // waits for a later tick
    // Worked on as a copy, since the stored message is changed below once the outcome of the start
    // is known.
    const CSMSMsg pending = g_smsList.GetAt(pos);
    const SmsSendOrder order =
        MakeOrder(smssend::SplitNumbers(pending.to_number), pending.body, pending.priority, pending.time_text);
    const CSmsSend::Start start = StartSend(order, TRUE);
    if (start == CSmsSend::Start::NoRecipient || start == CSmsSend::Start::InvalidNumber) {
        // It can never go as it is: it leaves the queue for the unsent box, and the user hears of
        // it once (not at every tick).
        g_smsList.GetAt(pos).storage = sms::kPc;
        g_smsList.BuildPendingList();
        s_pHost->RefillInbox(TabOfBox(sms::kUnsent));
        Tell(IDS_SMS_PENDING_FAILED);
        return FALSE;
    }
    if (start != CSmsSend::Start::Started)
        return FALSE;   // the link refused: a later tick tries again
    // It leaves the queue for the unsent box while it goes: when the program ends before it
    // went whole, it is there, unsent.
    m_fromPending = TRUE;
    CSMSMsg& kept = g_smsList.GetAt(pos);
    kept.storage = sms::kPc;
    kept.time_text = order.clockText;
    g_smsList.BuildPendingList();
    m_handedOver = pos;
    // Taken after storage and time were changed and before anything else can touch the message, so
    // it matches what HandedOverMessage will look for.
    m_handedOverCopy = kept;
    s_pHost->RefillInbox(TabOfBox(sms::kUnsent));
    return TRUE;
}

// ---------------------------------------------------------------------------------------------
// Saving unsent

void CFormSMS::OnSave()
{
    if (!g_cardReady.load())
        return;
    UpdateData(TRUE);
    // Only the text is required. An unsent message may be saved without a recipient, which can be
    // added when it is edited later.
    if (m_body.IsEmpty()) {
        Tell(IDS_SMS_EMPTY_BODY);
        return;
    }
    if (m_recipientList.GetCount() == 0 && !m_recipient.IsEmpty())
        AddRecipientLine(m_recipient);
    CSMSMsg m;
    m.box = sms::kUnsent;
    m.to_number = smssend::JoinNumbers(RecipientLines());
    m.from_number = m_callback;
    m.body = m_body;
    m.priority = static_cast<BYTE>(m_priority);
    m.read = 1;
    m.storage = s_pHost != nullptr ? s_pHost->SaveLocation() : static_cast<BYTE>(sms::kPc);
    m.time_text = s_pHost != nullptr ? s_pHost->ModemClockText() : CString();

    if (m.storage == sms::kModem || m.storage == sms::kCard) {
        // The modem's record holds one number of 32 characters and 160 characters of text: what
        // does not fit stays on the PC, whole.
        const bool fits = m.to_number.GetLength() <= smssend::kRecipientLimit &&
                          m.body.GetLength() <= smssend::kPartLength;
        // The tick count serves as the reference by which the modem's answer is matched to this
        // save. It goes into both requests, the stored message and m_savingRefs.
        const uint32_t reference = static_cast<uint32_t>(::GetTickCount());
        sms::SmsSaveHead head;
        head.reference = reference;
        head.storage = m.storage;
        head.box = sms::kUnsent;
        head.read = 1;
        // The header must be queued before the body, and a refused header stops the body from
        // being queued. If either is refused, the message is kept on the PC and no answer is
        // awaited.
        if (fits && s_pHost != nullptr && s_pHost->QueueRequest(sms::BuildSaveHeader(head, m.RecipientRecord())) &&
            s_pHost->QueueRequest(sms::BuildSaveBody(head, m.body.str()))) {
            m.reference = static_cast<LONG>(reference);
            g_smsList.AddTail(m);
            // Marks the answer as this form's own. OnSaveAnswer ignores references not in this
            // list, such as those of saves begun elsewhere.
            m_savingRefs.push_back(reference);
            return;   // told when the modem answers
        }
        m.storage = sms::kPc;
        g_smsList.AddTail(m);
        Tell(IDS_SMS_KEPT_ON_PC);
    } else {
        m.storage = sms::kPc;
        g_smsList.AddTail(m);
        Tell(IDS_SMS_SAVED);
    }
    if (s_pHost != nullptr)
        s_pHost->RefillInbox(TabOfBox(sms::kUnsent));
}

void CFormSMS::OnSaveAnswer(const BYTE* pPacket)
{
    sms::SmsSaveResult r;
    if (pPacket == nullptr || !sms::ParseSaveResult(pPacket, sms::kSaveResultSize, &r))
        return;
    const auto mine = std::find(m_savingRefs.begin(), m_savingRefs.end(), r.reference);
    if (mine == m_savingRefs.end())
        return;
    // Removed before the user is told, because a message box keeps handling messages and a
    // repeated answer could otherwise be reported twice.
    m_savingRefs.erase(mine);
    if (r.status == 0) {
        Tell(IDS_SMS_SAVED);
        return;
    }
    // Refused (a full box, no card): the message stays on the PC, where the inbox's handling of
    // this answer no longer finds it by its reference.
    const POSITION pos = g_smsList.FindByReference(static_cast<LONG>(r.reference));
    // The message may have been deleted while the answer was on its way; then there is nothing to
    // change or to refill.
    if (pos != nullptr) {
        CSMSMsg& m = g_smsList.GetAt(pos);
        m.storage = sms::kPc;
        m.reference = 0;
        m.slot = 0;
        if (s_pHost != nullptr)
            s_pHost->RefillInbox(TabOfBox(sms::kUnsent));
    }
    Tell(IDS_SMS_KEPT_ON_PC);
}

// CFormVoiceCall: dial pad, call actions, call display, recent calls and volume.
#include "form_voicecall.h"

#include <commctrl.h>

#include <algorithm>
#include <utility>

#include "call_log.h"
#include "log_list_view.h"
#include "proto_requests.h"
#include "resource.h"

// Turns key presses, clicks and device events into queued modem requests, and draws the call state
// in two labels and a recent-calls list. Digits collect in m_strDialText; OnCall decides what the
// Call key means at that moment and passes a typed number to Dial, which follows the plan PlanDial
// makes. Everything outside the form goes through g_host, so SetHost must run before keys or calls
// have an effect. OnStatusRefresh then repaints the labels, and may empty the typed digits unless
// the host marks them as in use. The star state and the key guard are static and so shared by all
// instances.
IMPLEMENT_DYNCREATE(CFormVoiceCall, RCFormView)

using namespace dialrules;

namespace {

// Not owned: the form neither creates nor deletes it, and the methods that use it test for null
// first.
IVoiceCallHost *g_host = nullptr;

// Controls beyond the dial pad.
constexpr UINT kIdSave = 1020;
constexpr UINT kIdPick = 1022;
constexpr UINT kIdHistory = 1040;
constexpr UINT kIdVolume = 1054;
constexpr UINT kIdToggle = 1055;
constexpr UINT kIdRowCount = 1093;
constexpr UINT kIdEmergencyCaption = 1202;
constexpr UINT kIdInCall1 = 1203;
constexpr UINT kIdInCall2 = 1204;

// Images of IDB_CALL_KINDS: the tabs take 0-3, a row the image of its kind (1-3).

constexpr const char kNotDigits[] = "The phone number should be digits";
constexpr const char kInvalidNumber[] = "Invalid Number";
constexpr const char kNoEmergencyNumbers[] =
    "The modem has not told its emergency numbers yet, so no call can be placed. Please try again in a moment.";
constexpr const char kCannotCallNow[] = "A call cannot be placed now: the modem is busy or not connected.";

std::string Std(const CString &s) { return std::string(s.GetString()); }

// Loads a string resource; the fallback keeps a caption from being blank when the resource cannot
// be loaded.
CString Text(UINT id, const char *fallback)
{
    CString text;
    if (!text.LoadString(id))
        text = fallback;
    return text;
}

// Clears the dial-key guard on every way out of a key's handling.
struct KeyGuard {
    // Binds to the caller's flag by reference, so the early returns in OnDialPadNotify also reset
    // it.
    explicit KeyGuard(bool &flag) : flag(flag) { flag = true; }
    ~KeyGuard() { flag = false; }
    bool &flag;
};

} // namespace

// True while one key is being handled. A key notification that arrives meanwhile is dropped, so it
// cannot change the text halfway through.
bool CFormVoiceCall::s_inDialKey = false;
StarState CFormVoiceCall::s_star;

// The prefix is set to "00" first so that Dial has a usable value even when there is no
// application object to read the profile from.
CFormVoiceCall::CFormVoiceCall() : RCFormView(IDD_FORM_VOICECALL)
{
    m_strIntlPrefix = "00";
    if (CWinApp *app = AfxGetApp())
        m_strIntlPrefix = app->GetProfileString("Settings", "International_call_prefix", "00");
}

CFormVoiceCall::~CFormVoiceCall() = default;

void CFormVoiceCall::SetHost(IVoiceCallHost *host) { g_host = host; }

IVoiceCallHost *CFormVoiceCall::Host() { return g_host; }

HWND CFormVoiceCall::List() const { return ::GetDlgItem(m_hWnd, IDC_LIST); }

HWND CFormVoiceCall::Tabs() const { return ::GetDlgItem(m_hWnd, IDC_TABS); }

// The tab control answers -1 when nothing is selected; that and a missing control both count as
// tab 0, all calls.
int CFormVoiceCall::CurrentTab() const
{
    const int tab = Tabs() != nullptr ? static_cast<int>(::SendMessageA(Tabs(), TCM_GETCURSEL, 0, 0)) : 0;
    return tab < 0 ? 0 : tab;
}

// Attaches the wrapper objects to the dialog's controls and fills in columns and tabs. Each
// attachment is tested first, because subclassing a window twice is an error in MFC; a second run
// therefore only resets the display state.
void CFormVoiceCall::OnInitialUpdate()
{
    RCFormView::OnInitialUpdate();
    if (m_lblCaller.m_hWnd == nullptr)
        m_lblCaller.SubclassDlgItem(kCallerLabelId, this);
    if (m_lblStatus.m_hWnd == nullptr)
        m_lblStatus.SubclassDlgItem(kStatusLabelId, this);
    if (m_sliderVolume.m_hWnd == nullptr && GetDlgItem(kIdVolume) != nullptr)
        m_sliderVolume.SubclassDlgItem(kIdVolume, this);
    for (int i = 0; i < 15; ++i) {
        if (m_dialKeys[i].m_hWnd == nullptr && GetDlgItem(kIdKey0 + i) != nullptr)
            m_dialKeys[i].SubclassDlgItem(kIdKey0 + i, this);
    }

    // The recent calls: date-time and party, newest first; four tabs.
    if (m_listRecent.m_hWnd == nullptr && GetDlgItem(IDC_LIST) != nullptr) {
        m_listRecent.SubclassDlgItem(IDC_LIST, this);
        m_listRecent.SetListStyle(FALSE);
        if (m_imgList.GetSafeHandle() == nullptr)
            m_imgList.Create(IDB_CALL_KINDS, 16, 1, RGB(255, 255, 255));
        m_listRecent.SetImageList(&m_imgList, LVSIL_SMALL);
        // Columns are added only to an empty header, so another run does not double them.
        if (m_listRecent.GetHeaderCtrl() != nullptr && m_listRecent.GetHeaderCtrl()->GetItemCount() == 0) {
            m_listRecent.InsertColumn(0, Text(IDS_VOICE_COL_DATE, "Date/Time"), LVCFMT_LEFT, 110);
            m_listRecent.InsertColumn(1, Text(IDS_VOICE_COL_PARTY, "Name / Number"), LVCFMT_LEFT, 130);
        }
        if (CHeaderCtrl *header = m_listRecent.GetHeaderCtrl())
            m_headerRecent.SubclassWindow(header->m_hWnd);
    }
    if (HWND tabs = Tabs()) {
        if (::SendMessageA(tabs, TCM_GETITEMCOUNT, 0, 0) == 0) {
            if (m_imgTabs.GetSafeHandle() == nullptr)
                m_imgTabs.Create(IDB_CALL_KINDS, 16, 1, RGB(255, 255, 255));
            ::SendMessageA(tabs, TCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(m_imgTabs.GetSafeHandle()));
            // Narrow margins: the four tabs with their images fit side by side.
            ::SendMessageA(tabs, TCM_SETPADDING, 0, MAKELPARAM(3, 2));
            // The order matters: UpdateCallDisplay takes tab index minus 1 as the record type, so
            // tabs 1, 2 and 3 show types 0, 1 and 2. The image index follows the same order.
            const char *names[4] = {"All", "D", "R", "M"};
            for (int i = 0; i < 4; ++i) {
                TCITEMA item = {};
                item.mask = TCIF_TEXT | TCIF_IMAGE;
                item.pszText = const_cast<char *>(names[i]);
                item.iImage = i;
                ::SendMessageA(tabs, TCM_INSERTITEMA, i, reinterpret_cast<LPARAM>(&item));
            }
        }
    }
    m_nMultiCall = 0;
    m_lblCaller.SetFontHeight(26);
    ShowCallControls(FALSE);
    // Five positions, 0 to 4; OnVolumeScroll sends the position unchanged as the level.
    if (m_sliderVolume.m_hWnd != nullptr)
        m_sliderVolume.SendMessage(TBM_SETRANGE, FALSE, MAKELPARAM(0, 4));
    if (CWnd *caption = GetDlgItem(kIdEmergencyCaption))
        caption->ShowWindow(SW_HIDE);
}

// ---------------------------------------------------------------------------------------------
// Requests

bool CFormVoiceCall::SendKeyCode(int nKeyCode)
{
    return g_host != nullptr && g_host->QueueRequest(MakeDtmf(static_cast<uint8_t>(nKeyCode)));
}

// Clears the typed number and queues the end-call request whatever the phone state is. OnEndCall
// uses it to hang up, Dial when activation is refused, and OnRecentTabChange while the phone is
// idle with missed calls.
void CFormVoiceCall::ResetCall()
{
    m_strDialText.Empty();
    RefreshDisplay();
    if (g_host != nullptr)
        g_host->QueueRequest(MakeHeaderOnly(kReqEndCall));
    m_nMultiCall = 0;
}

// ---------------------------------------------------------------------------------------------
// Dial pad and keyboard

void CFormVoiceCall::OnDialPadNotify(int nId, int nCode)
{
    if (g_host == nullptr || !g_host->IsCardReady() || s_inDialKey || IsRinging(g_host->LastStatus()))
        return;
    KeyGuard guard(s_inDialKey);
    if (!g_host->IsLinkUp()) {
        ::MessageBeep(MB_OK);
        return;
    }
    // A release needs no key id: the same code is sent for whichever key was down, which is why
    // OnKeyUp can pass 0.
    if (nCode == CDialButton::kNotifyReleased) {
        SendKeyCode(kKeyReleased);
        return;
    }
    if (nCode != CDialButton::kNotifyPressed)
        return;

    // PressKey works on a std::string copy, so its edits must be written back before anything
    // below reads m_strDialText.
    std::string text = Std(m_strDialText);
    const KeyOutcome out = PressKey(nId, text, s_star, Std(m_strSecondNumber), Std(m_strCallNumber));
    m_strDialText = text.c_str();
    // Emptied only after PressKey has been given the number.
    if (nId == kIdEnd)
        m_strCallNumber.Empty();
    if (out.beep)
        ::MessageBeep(MB_OK);
    if (out.startTimer)
        g_host->StartDialKeyTimer();
    // A negative code means this key sends nothing to the modem.
    if (out.keyCode >= 0)
        SendKeyCode(out.keyCode);

    RefreshDisplay();
    // A restored party is only displayed. Its number is emptied from the dial text so that the
    // next Call press does not take it for typed digits.
    if (out.restoredParty) {
        ShowParty(kPartyRestored, m_strDialText);
        m_strDialText.Empty();
    }
    // Comes last so that the mark matches the text finally left; OnStatusRefresh relies on it to
    // decide whether it may overwrite the labels.
    g_host->MarkDialTextInUse(!m_strDialText.IsEmpty());
}

// A key press does what a mouse click does in two messages: first the dial-pad part, then the
// action for Call or End. False leaves the key to normal dialog handling.
bool CFormVoiceCall::OnKeyDown(UINT nChar)
{
    const int id = KeyToDialId(nChar, (::GetKeyState(VK_SHIFT) & 0x8000) != 0);
    if (id == 0)
        return false;
    OnDialPadNotify(id, CDialButton::kNotifyPressed);
    if (id == kIdCall)
        OnCall();
    else if (id == kIdEnd)
        OnEndCall();
    return true;
}

bool CFormVoiceCall::OnKeyUp(UINT nChar)
{
    if (KeyToDialId(nChar, (::GetKeyState(VK_SHIFT) & 0x8000) != 0) == 0)
        return false;
    OnDialPadNotify(0, CDialButton::kNotifyReleased);
    return true;
}

// Returning TRUE consumes the message, so a key used for dialling does not also reach the control
// that has the focus.
BOOL CFormVoiceCall::PreTranslateMessage(MSG *pMsg)
{
    // The dial pad answers the keyboard wherever the focus is on the form.
    if (m_hWnd != nullptr && (pMsg->message == WM_KEYDOWN || pMsg->message == WM_KEYUP) &&
        (pMsg->hwnd == m_hWnd || ::IsChild(m_hWnd, pMsg->hwnd))) {
        const UINT key = static_cast<UINT>(pMsg->wParam);
        if (pMsg->message == WM_KEYDOWN ? OnKeyDown(key) : OnKeyUp(key))
            return TRUE;
    }
    return RCFormView::PreTranslateMessage(pMsg);
}

// ---------------------------------------------------------------------------------------------
// Call actions

void CFormVoiceCall::OnCall()
{
    if (g_host == nullptr || !g_host->IsCardReady())
        return;
    // One copy of the status serves the whole decision, so the tests below cannot see different
    // phone states.
    const DeviceStatusRecord status = g_host->LastStatus();
    if (IsRinging(status)) {
        m_strDialText.Empty();
        // The lock code is asked for only when the host's count is below 2. If it is refused
        // nothing is queued and the call stays unanswered.
        if (g_host->IncomingCallCount() < 2 && !g_host->CheckLockCode(4))
            return;
        g_host->QueueRequest(MakeHeaderOnly(kReqAnswerCall));
        return;
    }
    // The waiting mark is cleared when the call is taken, so the next Call press with no digits
    // falls through to the flash. Setting m_nMultiCall makes ShowParty describe more than one
    // call.
    if (IsConnected(status) && g_host->CallWaiting()) {
        m_strDialText.Empty();
        g_host->ClearCallWaiting();
        m_nMultiCall = 1;
        g_host->QueueRequest(MakeHeaderOnly(kReqAnswerCall));
        return;
    }
    // Only an empty text means flash; digits typed during a call go on to Dial and become a second
    // call.
    if (IsConnected(status) && m_strDialText.IsEmpty()) {
        // Flash: the send key, a moment, the key released.
        SendKeyCode(kKeySend);
        ::Sleep(50);
        SendKeyCode(kKeyReleased);
        return;
    }
    if (m_strDialText.IsEmpty())
        return;
    if (!IsDialText(Std(m_strDialText))) {
        g_host->ShowMessageText(kNotDigits, MB_OK);
        return;
    }
    // A voice call is not attempted during a data session. The digits are kept, so the user can
    // try again after disconnecting.
    if (g_host->IsLinkUp() && IsDataSession(status)) {
        g_host->ShowMessageId(IDS_LOG_DATA_CALL_ON, MB_OK);
        return;
    }
    // Once dialling starts the digits no longer need protection from OnStatusRefresh. With
    // programLocked set the mark stays.
    if (!g_host->DialContext().programLocked)
        g_host->MarkDialTextInUse(false);
    // A copy, because Dial assigns to m_strDialText while it still holds the pointer it was given.
    const CString number = m_strDialText;
    Dial(number);
}

// Has PlanDial judge the number, shows the result and queues the call if the plan allows it.
// Refusals return from inside the function; only kEmergency and kPlace reach the bookkeeping at
// the end.
void CFormVoiceCall::Dial(LPCTSTR lpszNumber)
{
    if (g_host == nullptr || lpszNumber == nullptr || *lpszNumber == '\0')
        return;
    // The host supplies the general part of the context; the prefix, link and phone state are
    // filled in here so that the plan rests on current values.
    DialContext context = g_host->DialContext();
    context.intlPrefix = Std(m_strIntlPrefix);
    const DeviceStatusRecord status = g_host->LastStatus();
    context.linkUp = g_host->IsLinkUp();
    context.phoneState = status.phoneState;
    context.subState = status.subState;
    const DialPlan plan = PlanDial(lpszNumber, context);

    if (plan.outcome == DialPlan::kEmpty)
        return;
    if (plan.outcome == DialPlan::kActivationRefused) {
        ResetCall();
        return;
    }
    // The plan keeps two texts: number is what the user sees and what is remembered, sendText is
    // what goes to the modem.
    m_strDialText = plan.number.c_str();
    RefreshDisplay();
    // The number stays visible behind the message and is cleared once the user has closed it. This
    // comes before ShowParty, so an invalid number is never shown as a dialled party.
    if (plan.outcome == DialPlan::kInvalidNumber) {
        g_host->ShowMessageText(kInvalidNumber, MB_OK);
        m_strDialText.Empty();
        RefreshDisplay();
        return;
    }
    ShowParty(kPartyDialled, m_strDialText);

    switch (plan.outcome) {
    case DialPlan::kTooLong:
        g_host->ShowMessageId(IDS_VOICE_NUMBER_TOO_LONG, MB_OK);
        return;
    case DialPlan::kNoEmergencyNumbers:
        g_host->ShowMessageText(kNoEmergencyNumbers, MB_OK);
        return;
    // Puts the digits back in the label, over the party text just shown, and queues nothing.
    case DialPlan::kLockedInCall:
        RefreshDisplay();
        return;
    case DialPlan::kCannotSendNow:
        g_host->ShowMessageText(kCannotCallNow, MB_OK);
        return;
    case DialPlan::kEmergency:
        // Switches the form to its emergency look before the request is queued: the list is
        // emptied and clicks on it are ignored until SetCardReady(TRUE).
        SetCardReady(FALSE);
        g_host->QueueRequest(MakeDial(plan.sendText.c_str()));
        break;
    case DialPlan::kPlace:
        // Every gate must pass before the dial request is queued. With two gates, passing the
        // first and failing the second still sends nothing.
        for (int gate : plan.gates) {
            if (g_host->CheckLockCode(gate))
                continue;
            // OnCall may have removed the in-use mark, and without it the next status refresh of
            // the running call would empty the number.
            if (plan.inVoiceCall && !plan.international) {
                // A second call refused: the typed number stays for another try.
                g_host->MarkDialTextInUse(true);
                m_strDialText = plan.number.c_str();
            } else {
                m_strDialText.Empty();
            }
            RefreshDisplay();
            return;
        }
        g_host->QueueRequest(MakeDial(plan.sendText.c_str()));
        SetCardReady(TRUE);
        break;
    default:
        return;
    }

    // During a call the new number is the second one and m_strCallNumber keeps the first party,
    // which OnStatusRefresh goes on showing. Otherwise the new number becomes that party.
    if (plan.inVoiceCall) {
        m_strSecondNumber = m_strDialText;
        m_nMultiCall = 1;
    } else {
        m_strCallNumber = m_strDialText;
    }
    // With the text left in place, the next Call press during the call would dial again instead of
    // sending a flash.
    m_strDialText.Empty();
}

// Ends the call and returns the form to its idle look. With a data session on, it stops after the
// message: no end request is queued and the stored numbers are kept.
void CFormVoiceCall::OnEndCall()
{
    if (g_host == nullptr)
        return;
    m_nMultiCall = 0;
    if (m_lblCaller.m_hWnd != nullptr)
        m_lblCaller.SetText("");
    // SetCardReady(TRUE) already refills the recent calls; this flag avoids filling them a second
    // time below.
    bool refilled = false;
    if (g_host->FormsEnabled() && g_host->IsCardReady()) {
        SetCardReady(TRUE);
        refilled = true;
    }
    g_host->ClearCallWaiting();
    const DeviceStatusRecord status = g_host->LastStatus();
    if (g_host->IsLinkUp() && IsDataSession(status)) {
        g_host->ShowMessageId(IDS_LOG_DATA_CALL_ON, MB_OK);
        return;
    }
    if (!IsConnected(status))
        ShowCallControls(FALSE);
    // The next idle refresh raises this to 9, which is no longer below the limit in
    // OnStatusRefresh, so a last-call time still on show goes at once. A refresh that first sees
    // the voice call end sets the count back to 0.
    m_nAfterCallTicks = 8;
    g_host->AllowIdleDisplay(true);
    m_strDialText.Empty();
    m_strSecondNumber.Empty();
    m_strCallNumber.Empty();
    ResetCall();
    RefreshDisplay();
    if (!refilled)
        UpdateCallDisplay();
    if (g_host->DialContext().programLocked)
        g_host->SetCompactSize();
}

void CFormVoiceCall::OnToggleKey()
{
    // The press must be queued before the caption changes, so a failed request leaves the button
    // text and m_nToggleKey as they were.
    if (g_host == nullptr || !g_host->IsCardReady() || !SendKeyCode(kKeyToggle))
        return;
    m_nToggleKey = m_nToggleKey == 0 ? 1 : 0;
    SetDlgItemText(kIdToggle, Text(m_nToggleKey == 0 ? IDS_VOICE_TOGGLE_OFF : IDS_VOICE_TOGGLE_ON,
                                   m_nToggleKey == 0 ? "Hold" : "Resume"));
    SendKeyCode(kKeyReleased);
}

void CFormVoiceCall::OnSaveNumber()
{
    if (g_host == nullptr || !g_host->IsCardReady() || m_strDialText.IsEmpty())
        return;
    if (!IsDialText(Std(m_strDialText))) {
        g_host->ShowMessageText(kNotDigits, MB_OK);
        return;
    }
    g_host->SaveToPhoneBook(m_strDialText);
}

void CFormVoiceCall::OnPickNumber()
{
    CString number;
    if (g_host == nullptr || !g_host->IsCardReady() || !g_host->PickFromPhoneBook(number))
        return;
    // Hyphens are removed: "555-1234" becomes "5551234".
    number.Remove('-');
    m_strDialText = number;
    RefreshDisplay();
}

void CFormVoiceCall::OnCallHistory()
{
    CString result;
    if (g_host == nullptr || !g_host->IsCardReady() || !g_host->PickFromCallHistory(result) || result.IsEmpty())
        return;
    // "number (name)": the number.
    if (result.Find(')') > 0) {
        // For "5551234 (Ann)" the bracket is at index 8; the eight characters before it end in a
        // space, which TrimRight removes. A result without a closing bracket is used whole.
        const int open = result.Find('(');
        if (open >= 0)
            result = result.Left(open);
        result.TrimRight();
    }
    m_strDialText = result;
    RefreshDisplay();
}

// ---------------------------------------------------------------------------------------------
// Display

void CFormVoiceCall::ShowLabel(CLabel &label, const LabelText &text)
{
    if (label.m_hWnd == nullptr)
        return;
    // A height of 0 or less keeps the label's present font.
    if (text.height > 0)
        label.SetFontHeight(text.height);
    label.SetText(text.text.c_str());
}

// Looks the name up afresh each time, so a changed phone-book entry shows at the next call. The
// "unavailable" marker is not a name and is blanked before PartyText sees it.
void CFormVoiceCall::ShowParty(PartyKind kind, const CString &number)
{
    CString name = number.IsEmpty() ? CString() : LookupCallerName(number);
    if (name == kIdUnavailable)
        name.Empty();
    ShowLabel(m_lblCaller, PartyText(kind, Std(number), Std(name), m_nMultiCall != 0));
}

void CFormVoiceCall::RefreshDisplay()
{
    ShowLabel(m_lblCaller, NumberLines(Std(m_strDialText)));
}

void CFormVoiceCall::SetNumber(LPCTSTR lpszNumber)
{
    m_strDialText = lpszNumber;
    RefreshDisplay();
}

// Swaps two groups of controls: volume, toggle and in-call items during a call, history, pick and
// save otherwise. It changes visibility only; enabling is left to SetCardReady.
void CFormVoiceCall::ShowCallControls(BOOL bInCall)
{
    for (UINT id : {kIdVolume, kIdToggle, kIdInCall1, kIdInCall2}) {
        if (CWnd *w = GetDlgItem(id))
            w->ShowWindow(bInCall ? SW_SHOW : SW_HIDE);
    }
    for (UINT id : {kIdHistory, kIdPick, kIdSave}) {
        if (CWnd *w = GetDlgItem(id))
            w->ShowWindow(bInCall ? SW_HIDE : SW_SHOW);
    }
}

// Switches between the normal look and the emergency look. Leaving the emergency look refills the
// list that entering it emptied, and m_nEmergencyMode makes the list handlers ignore clicks
// meanwhile.
void CFormVoiceCall::SetCardReady(BOOL bReady)
{
    for (UINT id : {kIdSave, kIdHistory, kIdPick, kIdToggle, static_cast<UINT>(IDC_LIST), static_cast<UINT>(IDC_TABS)}) {
        if (CWnd *w = GetDlgItem(id))
            w->EnableWindow(bReady);
    }
    if (bReady) {
        m_nEmergencyMode = 0;
        UpdateCallDisplay();
    } else {
        if (List() != nullptr)
            ListView_DeleteAllItems(List());
        SetDlgItemText(kIdEmergencyCaption, "Emergency Call");
        m_nEmergencyMode = 1;
    }
    for (UINT id : {static_cast<UINT>(IDC_TABS), kIdRowCount}) {
        if (CWnd *w = GetDlgItem(id))
            w->ShowWindow(bReady ? SW_SHOW : SW_HIDE);
    }
    if (CWnd *w = GetDlgItem(kIdEmergencyCaption))
        w->ShowWindow(bReady ? SW_HIDE : SW_SHOW);
}

// Shows the text in bold red. True means it stands steady; during a call, or without the status
// label, the result is false, and the labels that exist are set to flash and to drop the caller.
bool CFormVoiceCall::ShowActivationText(const CString &text, bool bInCall)
{
    const bool steady = m_hWnd != nullptr && m_lblStatus.m_hWnd != nullptr && !bInCall;
    if (m_lblStatus.m_hWnd != nullptr) {
        m_lblStatus.FlashText(FALSE);
        m_lblStatus.SetFontBold(TRUE).SetTextColor(RGB(255, 0, 0)).SetText(text);
    }
    if (steady)
        return true;
    if (m_lblStatus.m_hWnd != nullptr)
        m_lblStatus.FlashText(TRUE);
    if (m_lblCaller.m_hWnd != nullptr)
        m_lblCaller.SetText("");
    m_nMultiCall = 0;
    return false;
}

// Rebuilds the recent calls from theCallLogList for the chosen tab, then sorts and counts them. It
// does nothing until the card is ready, so callers need not test that themselves.
void CFormVoiceCall::UpdateCallDisplay()
{
    HWND list = List();
    if (g_host == nullptr || !g_host->IsCardReady() || list == nullptr)
        return;
    if (CWnd *w = GetDlgItem(IDC_TABS))
        w->ShowWindow(SW_SHOW);
    if (CWnd *w = GetDlgItem(kIdEmergencyCaption))
        w->ShowWindow(SW_HIDE);
    // Tab 0 gives -1, which lets every type through; tab 3 gives 2.
    const int filter = CurrentTab() - 1;

    struct Row {
        CString when, party;
        int image;
    };
    std::vector<Row> rows;
    for (POSITION pos = theCallLogList.GetHeadPosition(); pos != nullptr;) {
        const CCallLog &record = theCallLogList.GetNext(pos);
        if (filter != -1 && record.m_nType != filter)
            continue;
        const CString &when = record.m_strDateTime;
        // A kind the modem does not know (from an edited file) gets no image.
        const int image = record.m_nType >= 0 && record.m_nType <= 2 ? record.m_nType + 1 : I_IMAGENONE;
        // The last three characters of the date-time are cut, as in "10:20:30" becoming "10:20".
        // The max keeps the length from going negative for a shorter or empty text.
        rows.push_back({when.Left(std::max(0, when.GetLength() - 3)), CallPartyText(record), image});
    }
    // Later records first, as if each were put on top of the list: the sort keeps that order
    // among equal times.
    std::reverse(rows.begin(), rows.end());

    // Redrawing is off until the rows are filled and sorted, so the user does not see the list
    // being rebuilt.
    m_listRecent.SetRedraw(FALSE);
    m_listRecent.DeleteAllItems();
    for (size_t i = 0; i < rows.size(); ++i) {
        LVITEMA item = {};
        item.mask = LVIF_TEXT | LVIF_IMAGE;
        item.iItem = static_cast<int>(i);
        item.pszText = const_cast<char *>(rows[i].when.GetString());
        item.iImage = rows[i].image;
        const int row = m_listRecent.InsertItem(&item);
        if (row >= 0)
            m_listRecent.SetItemText(row, 1, rows[i].party);
    }
    SortRecentCalls();
    m_listRecent.SetRedraw(TRUE);
    m_listRecent.Invalidate();
    CString count;
    count.Format("%d", static_cast<int>(rows.size()));
    SetDlgItemText(kIdRowCount, count);
}

// Sorts column 0 descending as plain text, so newest first holds only as long as the date text
// itself sorts in time order.
void CFormVoiceCall::SortRecentCalls()
{
    if (m_listRecent.m_hWnd == nullptr)
        return;
    if (m_headerRecent.m_hWnd != nullptr)
        m_headerRecent.SetSortImage(0, FALSE);
    CXTSortClass(&m_listRecent, 0).Sort(false, xtSortString);
}

void CFormVoiceCall::ShowAllCalls()
{
    if (HWND tabs = Tabs())
        ::SendMessageA(tabs, TCM_SETCURSEL, 0, 0);
    UpdateCallDisplay();
}

// Returns false for an event that is not handled here. For the two caller events lParam is a text
// pointer, which may be null; OnCaller copies the text, so it need only live for this call.
bool CFormVoiceCall::OnDeviceEvent(uint32_t nEvent, intptr_t lParam)
{
    switch (nEvent) {
    case kEvVolume:
        SyncVolumeSlider(static_cast<int>(lParam));
        return true;
    case kEvIncomingCall:
    case kEvCallWaiting:
        OnCaller(reinterpret_cast<LPCTSTR>(lParam), nEvent == kEvCallWaiting);
        return true;
    default:
        return false;
    }
}

void CFormVoiceCall::SyncVolumeSlider(int nLevel)
{
    if (m_sliderVolume.m_hWnd == nullptr)
        return;
    // The slider is moved only when the level differs, which spares a redraw. Setting it this way
    // raises no scroll message, so the modem's own level is not sent back to it.
    if (static_cast<int>(m_sliderVolume.SendMessage(TBM_GETPOS)) != nLevel)
        m_sliderVolume.SendMessage(TBM_SETPOS, TRUE, nLevel);
}

void CFormVoiceCall::OnVolumeScroll()
{
    if (g_host == nullptr || m_sliderVolume.m_hWnd == nullptr)
        return;
    const int level = static_cast<int>(m_sliderVolume.SendMessage(TBM_GETPOS));
    g_host->QueueRequest(MakeSetVolume(static_cast<uint8_t>(level)));
}

// Remembers the caller and announces the call. The numbers are stored before the window test, so
// they are kept even if the form has no window yet. A waiting call goes to the second number and
// leaves the current party alone.
void CFormVoiceCall::OnCaller(LPCTSTR lpszNumber, BOOL bWaiting)
{
    const std::string received = lpszNumber != nullptr ? lpszNumber : "";
    const CString shown = ShownCaller(received).c_str();
    if (bWaiting)
        m_strSecondNumber = received.c_str();
    else
        m_strCallNumber = shown;
    if (m_hWnd == nullptr || m_lblStatus.m_hWnd == nullptr)
        return;
    // Keeps the idle texts in OnStatusRefresh from replacing this announcement; OnEndCall allows
    // them again.
    if (g_host != nullptr)
        g_host->AllowIdleDisplay(false);
    m_lblStatus.SetText(bWaiting ? "Call waiting..." : "Incoming call...");
    if (lpszNumber != nullptr)
        ShowParty(bWaiting ? kPartyWaiting : kPartyIncoming, shown);
}

// Repaints the labels at each status report. Later steps overwrite earlier ones: first the state
// text or call timer, then the idle texts, last the status bits. The previous phone state reveals
// the moment a voice call ended.
void CFormVoiceCall::OnStatusRefresh(const DeviceStatusRecord &status, LPCTSTR lpszStateText, int prevPhoneState,
                                     int prevSubState)
{
    if (g_host == nullptr || m_hWnd == nullptr || m_lblStatus.m_hWnd == nullptr)
        return;
    const int phone = status.phoneState;
    const int sub = status.subState;

    if (phone != kPhoneConnected) {
        m_lblStatus.SetFontBold(TRUE);
        m_lblStatus.FlashText(TRUE);
        m_lblStatus.SetText(lpszStateText != nullptr ? lpszStateText : "");
    } else if (!IsDataSession(phone, sub) && sub != kSubCallEnding) {
        if (ShowsCallControls(sub))
            ShowCallControls(TRUE);
        // A waiting caller or digits being typed keep the labels; otherwise the party and timer
        // are drawn and leftover digits are dropped.
        if (!g_host->CallWaiting() && !g_host->DialTextInUse()) {
            ShowParty(kPartyInCall, m_strCallNumber);
            m_strDialText.Empty();
            CString timer;
            timer.Format("Time %02d:%02d:%02d", status.connHours, status.connMinutes, status.connSeconds);
            m_lblStatus.SetFontBold(TRUE);
            m_lblStatus.FlashText(FALSE);
            m_lblStatus.SetText(timer);
        }
    }

    // Missed calls take precedence, then a call that has just ended, then the countdowns that
    // clear an old text.
    if (phone != kPhoneConnected && phone != kPhoneRinging && g_host->IdleDisplayAllowed()) {
        m_lblStatus.SetFontBold(TRUE);
        if (status.missedCalls > 0) {
            CString text;
            text.Format("Missed Call %02d.", status.missedCalls);
            m_lblStatus.FlashText(TRUE);
            m_lblStatus.SetText(text);
            m_nMultiCall = 0;
            // Digits being typed stay in sight.
            if (!g_host->DialTextInUse())
                m_lblCaller.SetText("");
        } else if (IsVoiceCall(prevPhoneState, prevSubState)) {
            // Starts the display of the last call time; the count of 0 lets it stay for eight
            // further refreshes.
            m_bShowLastCall = true;
            m_nAfterCallTicks = 0;
            m_nMultiCall = 0;
            m_lblStatus.FlashText(TRUE);
            m_lblCaller.SetText("");
            if (!g_host->DialTextInUse())
                m_lblStatus.SetText(g_host->LastCallTime());
        } else if (!g_host->DialTextInUse() && m_bShowLastCall) {
            // Counts refreshes, not seconds: from 0, the first eight show the time again and the
            // ninth clears it.
            if (++m_nAfterCallTicks < 9) {
                m_lblStatus.SetText(g_host->LastCallTime());
            } else {
                m_bShowLastCall = false;
                m_nAfterCallTicks = 0;
                m_lblStatus.FlashText(FALSE);
                m_lblStatus.SetText("");
            }
        } else if (g_host->DialTextInUse()) {
            // Typed digits lose their protection too: counting from 0, the fifth idle refresh
            // removes the mark and clears the status line.
            if (++m_nAfterCallTicks > 4) {
                g_host->MarkDialTextInUse(false);
                m_bShowLastCall = false;
                m_nAfterCallTicks = 0;
                m_lblStatus.FlashText(FALSE);
                m_lblStatus.SetText("");
            }
        }
    }

    // Status bits of byte 47: the last set bit of 0x04, 0x08, 0x10, 0x20 names the text.
    UINT bitText = 0;
    const struct {
        BYTE bit;
        UINT id;
    } bits[] = {{0x04, 56}, {0x08, 57}, {0x10, 58}, {0x20, 152}};
    // There is no break, so a later entry replaces an earlier one: bits 0x04 and 0x20 together
    // give string 152. If that string cannot be loaded, the text set above stays.
    for (const auto &b : bits) {
        if ((status.statusBits & b.bit) != 0)
            bitText = b.id;
    }
    CString text;
    if (bitText != 0 && text.LoadString(bitText))
        m_lblStatus.SetText(text);
}

// ---------------------------------------------------------------------------------------------
// Recent calls

void CFormVoiceCall::OnRecentClick(int nRow)
{
    if (nRow < 0 || m_nEmergencyMode != 0 || List() == nullptr)
        return;
    CString party = NumberOfListText(Std(loglist::ItemText(List(), nRow, 1))).c_str();
    party.Remove('-');
    m_strDialText = party;
    RefreshDisplay();
}

// Takes no number from the row itself: the list sends a click before the double-click, so
// OnRecentClick has already filled the dial text.
void CFormVoiceCall::OnRecentDblClick(int nRow)
{
    if (nRow < 0 || m_nEmergencyMode != 0)
        return;
    OnCall();
}

// Choosing the missed-calls tab while the phone is idle with missed calls also sends the end
// request, which empties any typed digits. The idle test keeps a tab change from hanging up a
// call.
void CFormVoiceCall::OnRecentTabChange()
{
    if (g_host != nullptr && CurrentTab() == 3) {
        const DeviceStatusRecord status = g_host->LastStatus();
        if (status.missedCalls > 0 && g_host->IsLinkUp() && IsIdle(status))
            ResetCall();
    }
    UpdateCallDisplay();
}

// ---------------------------------------------------------------------------------------------
// Messages

BOOL CFormVoiceCall::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
        case kIdCall: OnCall(); return TRUE;
        case kIdEnd: OnEndCall(); return TRUE;
        case kIdSave: OnSaveNumber(); return TRUE;
        case kIdPick: OnPickNumber(); return TRUE;
        case kIdHistory: OnCallHistory(); return TRUE;
        case kIdToggle: OnToggleKey(); return TRUE;
        default: break;
        }
    }
    return RCFormView::OnCommand(wParam, lParam);
}

BOOL CFormVoiceCall::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT *pResult)
{
    if (message == WM_NOTIFY) {
        const NMHDR *hdr = reinterpret_cast<const NMHDR *>(lParam);
        const int id = static_cast<int>(hdr->idFrom);
        if (id >= kIdKey0 && id <= kIdEnd) {
            // The base class handles the notification first and its result is what the sender gets
            // back; the key is processed after that.
            const BOOL handled = RCFormView::OnWndMsg(message, wParam, lParam, pResult);
            OnDialPadNotify(id, static_cast<int>(hdr->code));
            return handled;
        }
        if (id == IDC_LIST && (hdr->code == NM_CLICK || hdr->code == NM_DBLCLK)) {
            const int row = reinterpret_cast<const NMITEMACTIVATE *>(lParam)->iItem;
            if (hdr->code == NM_CLICK)
                OnRecentClick(row);
            else
                OnRecentDblClick(row);
            return TRUE;
        }
        if (id == IDC_TABS && hdr->code == TCN_SELCHANGE) {
            OnRecentTabChange();
            return TRUE;
        }
    }
    // The sender is compared because other scroll bars use the same message. It still goes on to
    // the base class afterwards.
    if (message == WM_HSCROLL && m_sliderVolume.m_hWnd != nullptr &&
        reinterpret_cast<HWND>(lParam) == m_sliderVolume.m_hWnd)
        OnVolumeScroll();
    return RCFormView::OnWndMsg(message, wParam, lParam, pResult);
}

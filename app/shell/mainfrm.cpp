// CMainFrame: construction, creation (placement, status bar, command bars, tray icon, the
// single-instance section, the form tree), sizes, the notification area and the timers.
#include "mainfrm.h"
#include "mainfrm_sms.h"

#include "anim_custom_button.h"
#include "app_user.h"
#include "card_state.h"
#include "device_link.h"
#include "form_inbox.h"
#include "form_internet.h"
#include "form_log.h"
#include "form_phonebook.h"
#include "form_settings.h"
#include "form_sms.h"
#include "event_message.h"
#include "form_voicecall.h"
#include "lumo_app.h"
#include "message_box.h"
#include "person.h"
#include "port_discovery.h"
#include "resource.h"
#include "splash_wnd.h"

// The id comes from a run-time registration, so it is a variable and not a constant.
// ON_REGISTERED_MESSAGE below keeps the address of this variable and reads the id when a message
// is dispatched, which ON_MESSAGE with its fixed number could not do.
const UINT g_wmLumoCmd = LumoCmdMessage();

IMPLEMENT_DYNCREATE(CMainFrame, CXTPMDIFrameWnd)

UINT CMainFrame::s_nTrayRetryMs = 1000;
CMainFrame::MessageHook CMainFrame::s_pfnMessageHook = nullptr;

namespace {

// Window styles: caption, system menu, minimise and maximise boxes, title from the document; no
// sizing border. The extended style loses the client edge and bit 0x10000000.
const DWORD kFrameStyle = 0x00CB8000;
// These bits are cleared from whatever extended style the base class chose, while kFrameStyle
// replaces the normal style outright.
const DWORD kFrameExStyleRemoved = 0x00000200 | 0x10000000;
const DWORD kStatusBarStyle = 0x5000004E;
// Differs from kStatusBarStyle only in bit 0x100, the size grip.
const DWORD kStatusBarGripStyle = 0x5000014E;
const UINT kAnimationId = 1008;
const DWORD kAnimationStyle = 0x50010000;

// Status-bar panes: id, width, whether an icon window sits on it, its text and its tooltip.
struct PaneLayout {
    UINT id;
    int width;
    const char *tooltip;
};
// The order counts as well as the ids. CreateStatusBar adds the panes in this order and then finds
// them by position, so position 3 is the pane with id 48 and position 8 the one with id 112. A row
// put in or taken out moves every later position, and the icon table there must follow.
const PaneLayout kPanes[] = {
    {1, 2, ""},
    {16, 180, "General Status."},
    {32, 2, ""},
    {48, 16, "Radio Signal Strength Information."},
    {64, 16, "Roaming status."},
    {69, 16, "Data service status."},
    {80, 16, "Unread SMS count."},
    {96, 15, "Unread SMS count."},
    {112, 15, "Missed Call count."},
    {128, 15, "Missed Call count."},
    {144, 10, ""},
    {160, 100, "Time."},
};

}  // namespace

// The toolbar and the menus use separate ids for the same operation, so both ids of such a pair
// are mapped to one handler, and likewise to one update handler. The emergency entries use a
// range: the handler receives the id and can tell the three commands apart.
BEGIN_MESSAGE_MAP(CMainFrame, CXTPMDIFrameWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_SIZE()
    ON_WM_GETMINMAXINFO()
    ON_WM_TIMER()
    ON_WM_CLOSE()
    ON_WM_QUERYENDSESSION()
    ON_MESSAGE(WM_ENDSESSION, OnEndSessionMsg)
    ON_WM_DEVICECHANGE()
    ON_WM_NCLBUTTONDBLCLK()
    ON_WM_SYSCOMMAND()
    ON_COMMAND(ID_RESTORE_WINDOW, OnRestore)
    ON_COMMAND(IDM_EXIT, OnAppExit)
    ON_COMMAND(ID_TB_SETTINGS, OnSettings)
    ON_COMMAND(ID_VIEW_SETTINGS, OnSettings)
    // Commands of the menu bar, the toolbar and the tray menu, and their update handlers.
    ON_COMMAND(ID_TB_INTERNET, OnViewInternet)
    ON_COMMAND(ID_VIEW_INTERNET, OnViewInternet)
    ON_COMMAND(ID_TB_VOICECALL, OnViewVoiceCall)
    ON_COMMAND(ID_VIEW_VOICECALL, OnViewVoiceCall)
    ON_COMMAND(ID_TB_SMS, OnViewSms)
    ON_COMMAND(ID_VIEW_SMS, OnViewSms)
    ON_COMMAND(ID_TB_PHONEBOOK, OnViewPhoneBook)
    ON_COMMAND(ID_VIEW_PHONEBOOK, OnViewPhoneBook)
    ON_COMMAND(ID_TB_LOG, OnViewLog)
    ON_COMMAND(ID_VIEW_LOG, OnViewLog)
    ON_COMMAND(ID_MENU_WEB, OnViewWeb)
    ON_COMMAND(ID_VIEW_WEB, OnViewWeb)
    ON_COMMAND(ID_TB_ANIMATION, OnViewMail)
    ON_COMMAND(ID_MENU_MAIL, OnViewMail)
    ON_COMMAND(ID_VIEW_MAIL, OnViewMail)
    ON_COMMAND(ID_MENU_IMPORT_CONTACTS, OnImportContacts)
    ON_COMMAND(ID_MENU_EXPORT_CONTACTS, OnExportContacts)
    ON_COMMAND(ID_MENU_CONNECT, OnConnectCommand)
    ON_COMMAND_RANGE(ID_EMERGENCY_1, ID_EMERGENCY_3, OnDialEmergency)
    ON_COMMAND(IDM_HELP_GUIDE, OnHelp)
    ON_UPDATE_COMMAND_UI(ID_TB_INTERNET, OnUpdateViewInternet)
    ON_UPDATE_COMMAND_UI(ID_VIEW_INTERNET, OnUpdateViewInternet)
    ON_UPDATE_COMMAND_UI(ID_TB_VOICECALL, OnUpdateViewVoiceCall)
    ON_UPDATE_COMMAND_UI(ID_VIEW_VOICECALL, OnUpdateViewVoiceCall)
    ON_UPDATE_COMMAND_UI(ID_TB_SMS, OnUpdateViewSms)
    ON_UPDATE_COMMAND_UI(ID_VIEW_SMS, OnUpdateViewSms)
    ON_UPDATE_COMMAND_UI(ID_TB_PHONEBOOK, OnUpdateViewPhoneBook)
    ON_UPDATE_COMMAND_UI(ID_VIEW_PHONEBOOK, OnUpdateViewPhoneBook)
    ON_UPDATE_COMMAND_UI(ID_TB_LOG, OnUpdateViewLog)
    ON_UPDATE_COMMAND_UI(ID_VIEW_LOG, OnUpdateViewLog)
    ON_UPDATE_COMMAND_UI(ID_TB_SETTINGS, OnUpdateSettings)
    ON_UPDATE_COMMAND_UI(ID_VIEW_SETTINGS, OnUpdateSettings)
    ON_UPDATE_COMMAND_UI(ID_MENU_WEB, OnUpdateViewWeb)
    ON_UPDATE_COMMAND_UI(ID_VIEW_WEB, OnUpdateViewWeb)
    ON_UPDATE_COMMAND_UI(ID_MENU_MAIL, OnUpdateViewMail)
    ON_UPDATE_COMMAND_UI(ID_VIEW_MAIL, OnUpdateViewMail)
    ON_UPDATE_COMMAND_UI_RANGE(ID_MENU_IMPORT_CONTACTS, ID_MENU_EXPORT_CONTACTS, OnUpdateContacts)
    ON_UPDATE_COMMAND_UI(ID_RESTORE_WINDOW, OnUpdateRestore)
    ON_UPDATE_COMMAND_UI(ID_MENU_CONNECT, OnUpdateConnect)
    ON_UPDATE_COMMAND_UI_RANGE(ID_EMERGENCY_1, ID_EMERGENCY_3, OnUpdateEmergency)
    ON_REGISTERED_MESSAGE(g_wmLumoCmd, OnLumoCmdMsg)
    ON_MESSAGE(XTP_WM_CREATECONTROL, OnCreateControl)
    ON_MESSAGE(XTP_WM_UNINITCOMMANDSPOPUP, OnUninitCommandsPopup)
    ON_MESSAGE(kWmExitAfterUserChange, OnExitAfterUserChange)
    ON_MESSAGE(kWmCancelBusy, OnCancelBusyMsg)
    ON_MESSAGE(XTP_WM_POPUPNOTIFY, OnPopupNotify)
    ON_MESSAGE(kWmDeletePopup, OnDeletePopup)
    ON_MESSAGE(kWmPostedMessage, OnPostedMessage)
    ON_MESSAGE(MM_MCINOTIFY, OnMciNotify)
END_MESSAGE_MAP()

// ---------------------------------------------------------------------------------------------
// Construction

CMainFrame::CMainFrame() : m_pLink(&g_ioman), m_linkHost(*this) {}

// Creation can stop at any step with -1, so each handle may still be null here. Closing the
// section handle gives up this process's hold on the named section, which Windows removes once
// nobody holds it.
CMainFrame::~CMainFrame()
{
    if (m_hStatusFont != nullptr)
        ::DeleteObject(m_hStatusFont);
    if (m_hStatusBarFont != nullptr)
        ::DeleteObject(m_hStatusBarFont);
    if (m_hInstanceSection != nullptr)
        ::CloseHandle(m_hInstanceSection);
}

BOOL CMainFrame::PreCreateWindow(CREATESTRUCT &cs)
{
    // The base class goes first because the lines after it overwrite its choice of style and size.
    if (!CXTPMDIFrameWnd::PreCreateWindow(cs))
        return FALSE;
    cs.style = static_cast<LONG>(kFrameStyle);
    cs.dwExStyle &= ~kFrameExStyleRemoved;
    // The window starts without a size of its own. It gets one from the saved placement in
    // OnCreate or from SetCompactSize and SetExtendedSize.
    cs.cx = cs.cy = 0;
    return TRUE;
}

// Folds platform, major and minor version into one small number. Platform NT with 5.1 gives 5 + 1
// = 6 and 5.2 gives 7, while 6.0 and 6.1 both give 8. A combination not listed, such as NT 10.0,
// gives 0.
int CMainFrame::OsClassOf(const OSVERSIONINFOEXA &info)
{
    if (info.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS) {
        if (info.dwMajorVersion == 4 && info.dwMinorVersion == 0)
            return 1;
        if (info.dwMajorVersion == 4 && info.dwMinorVersion == 10)
            return 2;
        if (info.dwMajorVersion == 4 && info.dwMinorVersion == 90)
            return 3;
        return 0;
    }
    if (info.dwPlatformId == VER_PLATFORM_WIN32_NT) {
        if (info.dwMajorVersion == 4)
            return 4;
        // The limit on the minor version keeps the sum within 5 to 7, so that it can't run into 8,
        // the class of the 6.x versions.
        if (info.dwMajorVersion == 5 && info.dwMinorVersion <= 2)
            return static_cast<int>(5 + info.dwMinorVersion);
        if (info.dwMajorVersion == 6)
            return 8;
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Creation

int CMainFrame::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    // 1. The frame, with the form tree as its client.
    if (CXTPMDIFrameWnd::OnCreate(lpCreateStruct) == -1)
        return -1;

    // 2. The placement kept from the last session; the window is shown by the application.
    if (CWinApp *pApp = AfxGetApp()) {
        // GetProfileBinary allocates the buffer and hands it to the caller, hence the delete[]
        // below. It stands outside the size check so that a stored value of the wrong size is
        // freed too, and with no stored value it deletes null, which does nothing.
        BYTE *data = nullptr;
        UINT size = 0;
        if (pApp->GetProfileBinary("Settings", "WindowPos", &data, &size) && size == sizeof(WINDOWPLACEMENT)) {
            // Only a value of exactly the structure's size is used. Length, flags and show command
            // are then set afresh, so the stored bytes supply the position and size but can't make
            // the window appear, minimised or maximised, before creation is finished.
            WINDOWPLACEMENT wp;
            ::CopyMemory(&wp, data, sizeof wp);
            wp.length = sizeof wp;
            wp.flags = 0;
            wp.showCmd = SW_HIDE;
            ::SetWindowPlacement(m_hWnd, &wp);
        }
        delete[] data;
    }

    // 3. The splash picture over the window while it is made.
    if (g_splashEnabled && g_splashWnd == nullptr) {
        // The splash window is made after the placement is applied and before the slower steps.
        // UpdateWindow paints it at once, since no paint message is dispatched from the message
        // loop until OnCreate has returned.
        g_splashWnd = new CSplashWnd;
        if (!g_splashWnd->ShowSplashScreen(this))
            delete g_splashWnd;   // clears g_splashWnd
        else
            g_splashWnd->UpdateWindow();
    }

    // 4. Arrival and removal of the modem's USB interfaces.
    RegisterUsbDeviceNotification(m_hWnd);

    // 5. Status bar; the link looks its port up afresh.
    if (!CreateStatusBar())
        return -1;
    Link().SetComNumber(0);
    // From here on the compose form and the other forms reach the main window through these two
    // registrations. The forms themselves were already set up by OnCreateClient, which runs inside
    // the base class's OnCreate in step 1.
    InstallSmsFormHost(this);
    SetFormShell(this);

    // 6. Windows version.
    OSVERSIONINFOEXA info = {};
    // GetVersionEx checks the size field to learn which structure it was given. A system that does
    // not know the longer structure fails the call, and it is then repeated with the size of the
    // short one, which is the leading part of the same memory.
    info.dwOSVersionInfoSize = sizeof info;
    BOOL known = ::GetVersionExA(reinterpret_cast<OSVERSIONINFOA *>(&info));
    if (!known) {
        info.dwOSVersionInfoSize = sizeof(OSVERSIONINFOA);
        known = ::GetVersionExA(reinterpret_cast<OSVERSIONINFOA *>(&info));
    }
    m_nOsClass = known ? OsClassOf(info) : 0;
    // Only a failed query or Win32s ends the start. Class 0 alone does not, so a version OsClassOf
    // has no number for still runs.
    if (!known || info.dwPlatformId == VER_PLATFORM_WIN32s) {
        Message("Can't support this OS version", MB_OK);
        return -1;
    }

    // 7. Menu bar and toolbar.
    if (!CreateCommandBars())
        return -1;

    // 8. Tray icon, hidden while the window is shown.
    CString tip;
    // A missing string gives a fixed tip instead of ending the creation; a tray icon that can't be
    // created does end it.
    if (!tip.LoadString(IDR_MAINFRAME))
        tip = "LUMO";
    if (!m_trayIcon.Create(tip, this, LoadSmallIcon(IDI_NO_DEVICE), IDR_TRAY_MENU, ID_RESTORE_WINDOW))
        return -1;
    // Create was given this icon directly and not through SetTrayIcon, so the record that
    // UpdateTrayIcon compares with has to be set by hand.
    m_nTrayIconId = IDI_NO_DEVICE;
    HICON frames[2] = {LoadSmallIcon(IDI_DEVICE_READY), LoadSmallIcon(IDI_DEVICE_ANIM)};
    m_trayIcon.SetAnimationIcons(frames, 2);
    // Parameter 0 asks for the tray icon to be hidden and 1, as in OnSize, for it to be shown. The
    // request is posted, so it is handled only after OnCreate has returned.
    PostMessage(g_wmLumoCmd, kEvTrayIcon, 0);

    // 9. A second start of the program finds this window through the section: the low 32 bits
    // of the handle in its first 4 bytes (window handles fit in 32 bits on every Windows).
    m_hInstanceSection = ::CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                              kInstanceSectionSize, kInstanceSectionName);
    // Failing to create or map the section does not stop the start; this window's handle is then
    // just not published. The view can be unmapped at once because the open section handle keeps
    // the contents alive.
    if (m_hInstanceSection != nullptr) {
        void *view = ::MapViewOfFile(m_hInstanceSection, FILE_MAP_WRITE, 0, 0, sizeof(DWORD));
        if (view != nullptr) {
            // The DWORD has 4 bytes in 32-bit and 64-bit builds alike, so the layout of the
            // section does not depend on the bitness of the program that reads it.
            DWORD handle = static_cast<DWORD>(reinterpret_cast<ULONG_PTR>(m_hWnd));
            ::CopyMemory(view, &handle, sizeof handle);
            ::UnmapViewOfFile(view);
        }
    }

    // 10. The status display.
    UpdateStatus();
    return 0;
}

BOOL CMainFrame::CreateStatusBar()
{
    // kFrameStyle has no sizing border, so with the style set in PreCreateWindow the bar is made
    // without a grip.
    const DWORD style = (GetStyle() & WS_THICKFRAME) != 0 ? kStatusBarGripStyle : kStatusBarStyle;
    if (!m_wndStatusBar.Create(this, style, AFX_IDW_STATUS_BAR))
        return FALSE;
    m_hStatusFont = ::CreateFontA(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                  CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "Arial");
    // The bar's font is built from the description of the first one, so it is a separate object
    // with its own handle, and the destructor deletes both. If either font can't be made, SetFont
    // is skipped and the bar keeps its default font.
    LOGFONTA lf = {};
    if (m_hStatusFont != nullptr && ::GetObjectA(m_hStatusFont, sizeof lf, &lf) != 0)
        m_hStatusBarFont = ::CreateFontIndirectA(&lf);
    if (m_hStatusBarFont != nullptr)
        m_wndStatusBar.SetFont(m_hStatusBarFont);

    // The index is a position in kPanes and equally in the bar, not a pane id. Signal has index 3,
    // so its window is created with id kPanes[3].id = 48 and then attached to the bar's pane at
    // position 3.
    struct IconPane {
        int index;
        CMyStatusPane *pane;
        UINT icon;
        const char *text;
    } icons[] = {
        {3, &m_paneSignal, IDI_NO_SIGNAL, "RSSI"},
        {4, &m_paneRoaming, IDI_NO_DATA, ""},
        {5, &m_paneData, IDI_NO_DATA, ""},
        {6, &m_paneUnread, IDI_UNREAD_SMS, ""},
        {8, &m_paneMissed, IDI_MISSED_CALLS, ""},
    };
    // All panes must be added before the icon windows, because GetPane below looks them up by
    // position.
    for (const PaneLayout &layout : kPanes) {
        CXTPStatusBarPane *pane = m_wndStatusBar.AddIndicator(layout.id);
        pane->SetWidth(layout.width);
        pane->SetTooltip(layout.tooltip);
    }
    for (const IconPane &ip : icons) {
        if (!ip.pane->Create(ip.text, &m_wndStatusBar, kPanes[ip.index].id))
            return FALSE;
        // The missed-call icon at the system's small-icon size, the others at 16 x 16.
        if (ip.icon == IDI_MISSED_CALLS)
            ip.pane->CXTPStatusBarIconPane::SetIcon(LoadSmallIcon(ip.icon));
        else
            ip.pane->SetIcon(ip.icon, 16, 16);
        m_wndStatusBar.GetPane(ip.index)->SetChild(ip.pane);
    }
    // What a double click on these two panes opens.
    m_paneUnread.m_nIconId = IDI_UNREAD_SMS;
    m_paneMissed.m_nIconId = IDI_MISSED_CALLS;
    // Records the icon the data pane has just been given, so that the field and the display agree
    // from the start.
    m_dataIconId = IDI_NO_DATA;
    return TRUE;
}

BOOL CMainFrame::CreateCommandBars()
{
    // The command bar manager has to exist before GetCommandBars can be used. Any FALSE from here
    // on makes OnCreate return -1, which ends the creation of the window.
    if (!InitCommandBars())
        return FALSE;
    CXTPCommandBars *bars = GetCommandBars();
    CXTPMenuBar *menu = bars->SetMenu("Menu Bar", IDR_MAINFRAME);
    if (menu == nullptr)
        return FALSE;
    menu->SetShowGripper(FALSE);
    menu->EnableDocking(0);

    CXTPToolBar *toolbar = bars->Add("Standard", xtpBarTop);
    if (toolbar == nullptr)
        return FALSE;
    toolbar->SetShowGripper(FALSE);
    toolbar->EnableDocking(0);
    if (!toolbar->LoadToolBar(IDR_TOOLBAR_MAIN))
        return FALSE;
    toolbar->SetImageStrip(CXTPToolBar::imageNormal, IDB_TOOLBAR_NORMAL);
    toolbar->SetImageStrip(CXTPToolBar::imageHot, IDB_TOOLBAR_HOT);
    toolbar->SetImageStrip(CXTPToolBar::imageDisabled, IDB_TOOLBAR_DISABLED);
    toolbar->SetImageStrip(CXTPToolBar::imagePressed, IDB_TOOLBAR_PRESSED);
    // Six buttons, the animation and its margin within the window's 512 pixels.
    toolbar->SetButtonWidth(52, 80);
    // The new bars take space from the client area, so the frame's layout is computed again once
    // they are complete.
    RecalcLayout();
    return TRUE;
}

LRESULT CMainFrame::OnCreateControl(WPARAM, LPARAM lParam)
{
    // The toolkit sends this request for controls it is about to create. Returning 0 leaves the
    // control to the toolkit, and returning 1 says that pControl holds the one to use. Only the
    // animation's id is answered here.
    XTPCreateControlInfo *info = reinterpret_cast<XTPCreateControlInfo *>(lParam);
    if (info == nullptr || info->nID != kAnimationId)
        return 0;
    // The toolbar's animation: a window of this frame that the toolbar hosts; a click on it opens
    // the home page.
    RECT empty = {0, 0, 0, 0};
    // The animation window is created on the first request and kept, so a repeated request wraps
    // the same window in a new control. Its rectangle is empty because the toolbar places it.
    if (m_animation.m_hWnd == nullptr && !m_animation.Create(kAnimationStyle, empty, this, kAnimationId))
        return 0;
    m_animation.Open(IDR_AVI_IDLE);
    CXTPControlCustom *control = CAnimCustomButton::CreateForWindow(&m_animation);
    control->SetBorders(20, 0, 0, 11);
    control->SetHostsWindow(TRUE);
    info->pControl = control;
    return 1;
}

LRESULT CMainFrame::OnUninitCommandsPopup(WPARAM, LPARAM) { return 1; }

BOOL CMainFrame::OnCreateClient(LPCREATESTRUCT, CCreateContext *pContext)
{
    static const struct {
        int id;
        const char *caption;
        CRuntimeClass *cls;
    } kForms[] = {
        {kFormInternet, "Internet", RUNTIME_CLASS(CFormInternet)},
        {kFormVoiceCall, "Voice Call", RUNTIME_CLASS(CFormVoiceCall)},
        {kFormSms, "SMS", RUNTIME_CLASS(CFormSMS)},
        {kFormPhoneBook, "Phone Book", RUNTIME_CLASS(CFormPhoneBook)},
        {kFormLog, "Log", RUNTIME_CLASS(CFormLog)},
        {kFormSettings, "Settings", RUNTIME_CLASS(CFormSettings)},
        {kFormInbox, "Inbox", RUNTIME_CLASS(CFormInbox)},
    };
    // Every form node hangs directly under this one tab root. The table above is the one place
    // that ties a form id to its caption and window class.
    RCObject *root = new RCObject(kRootId, "", nullptr, RUNTIME_CLASS(RCTabWnd), RCObject::flagTabStyle0);
    m_framework.AddRoot(root);
    for (const auto &form : kForms) {
        // A node that AddChild refuses does not belong to the framework and is deleted here; an
        // accepted one must not be deleted by this method.
        RCObject *node = new RCObject(form.id, form.caption, pContext, form.cls, 0);
        if (!m_framework.AddChild(root, node))
            delete node;
    }
    // The windows are created only after the whole tree is known. Setting the current form id
    // afterwards replaces the initial -1, which is the value SetExtendedSize answers with a beep.
    m_framework.Create(this);
    m_nCurrentFormId = kFormInternet;
    return TRUE;
}

// ---------------------------------------------------------------------------------------------
// Forms and sizes

CWnd *CMainFrame::GetForm(int nID)
{
    // The result is null both for an unknown id and for a node whose window does not exist, so
    // callers have to test it.
    RCObject *node = m_framework.FindById(nID);
    return node != nullptr ? node->m_pWnd : nullptr;
}

// The cast checks the real class of the window, so these getters return null for a missing form as
// well as for a window of another class under that id.
CFormInternet *CMainFrame::InternetForm() { return dynamic_cast<CFormInternet *>(GetForm(kFormInternet)); }
CFormVoiceCall *CMainFrame::VoiceCallForm() { return dynamic_cast<CFormVoiceCall *>(GetForm(kFormVoiceCall)); }
CFormSMS *CMainFrame::SmsForm() { return dynamic_cast<CFormSMS *>(GetForm(kFormSms)); }
CFormPhoneBook *CMainFrame::PhoneBookForm() { return dynamic_cast<CFormPhoneBook *>(GetForm(kFormPhoneBook)); }
CFormLog *CMainFrame::LogForm() { return dynamic_cast<CFormLog *>(GetForm(kFormLog)); }
CFormInbox *CMainFrame::InboxForm() { return dynamic_cast<CFormInbox *>(GetForm(kFormInbox)); }

void CMainFrame::SetCompactSize()
{
    // The height is built from the system's current metrics because caption and menu heights vary
    // with the user's settings. With a caption of 22, a menu of 20 and borders of 1 pixel it is 22
    // + 20 + 2 + 90 = 134. SWP_NOMOVE makes the two zeros for the position irrelevant.
    const int height = ::GetSystemMetrics(SM_CYCAPTION) + ::GetSystemMetrics(SM_CYMENU) +
                       2 * ::GetSystemMetrics(SM_CYBORDER) + kCompactClientHeight;
    SetWindowPos(nullptr, 0, 0, kWidth, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    m_bExtendedSize = 0;
}

void CMainFrame::SetExtendedSize()
{
    if (m_nCurrentFormId < 0) {
        ::MessageBeep(MB_ICONEXCLAMATION);
        return;
    }
    // The same sum as in SetCompactSize with the larger client height: for the metrics 22, 20 and
    // 1 it is 22 + 20 + 2 + 420 = 464.
    const int height = ::GetSystemMetrics(SM_CYCAPTION) + ::GetSystemMetrics(SM_CYMENU) +
                       2 * ::GetSystemMetrics(SM_CYBORDER) + kExtendedClientHeight;
    SetWindowPos(nullptr, 0, 0, kWidth, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    m_bExtendedSize = 1;
    // The message form is told whether its page is the visible one, as the size can change while
    // another form is current.
    if (CFormSMS *sms = SmsForm())
        sms->ShowPage(m_nCurrentFormId == kFormSms ? TRUE : FALSE);
}

void CMainFrame::ToggleSize()
{
    // Shrinking is possible at any time. Growing needs both the enabled forms and a ready card,
    // and without them the call does nothing.
    if (m_bExtendedSize == 1)
        SetCompactSize();
    else if (m_bFormsEnabled && g_cardReady.load())
        SetExtendedSize();
}

void CMainFrame::OnGetMinMaxInfo(MINMAXINFO *lpMMI)
{
    lpMMI->ptMaxSize.x = kWidth;
    lpMMI->ptMaxSize.y = kMaxHeight;
    Default();
}

void CMainFrame::ShowMenuEntries(BOOL bFirst, BOOL bSecond, BOOL bThird)
{
    // The bars may not exist yet, or may have no menu; the call then has no effect. The three
    // flags apply to the first three entries by position, so the order of the menu resource
    // matters.
    CXTPCommandBars *bars = GetCommandBars();
    CXTPMenuBar *menu = bars != nullptr ? bars->GetMenuBar() : nullptr;
    if (menu == nullptr)
        return;
    const BOOL shown[3] = {bFirst, bSecond, bThird};
    for (int i = 0; i < 3; ++i) {
        if (CXTPControl *c = menu->GetControls()->GetAt(i))
            c->SetVisible(shown[i]);
    }
}

BOOL CMainFrame::IsMenuEntryVisible(int nIndex)
{
    CXTPCommandBars *bars = GetCommandBars();
    CXTPMenuBar *menu = bars != nullptr ? bars->GetMenuBar() : nullptr;
    CXTPControl *c = menu != nullptr ? menu->GetControls()->GetAt(nIndex) : nullptr;
    // An entry that can't be found counts as hidden.
    return c != nullptr && c->IsVisible();
}

void CMainFrame::ResetIdleAnimation()
{
    // The idle clip replaces a data session's: the next session's refresh starts its clip again.
    m_dataAnimShown = 0;
    if (m_animation.m_hWnd == nullptr)
        return;
    // The clip being shown is closed before the idle one is opened. In the Play call below, 0xFFFF
    // as the last frame means the end of the clip and -1 as the count means repeat without end.
    m_animation.Close();
    m_animation.Open(IDR_AVI_IDLE);
    // The animation tells that the link is up; while it is down the clip stands still.
    if (Link().IsLinkUp())
        m_animation.Play(0, 0xFFFF, static_cast<UINT>(-1));
}

// ---------------------------------------------------------------------------------------------
// Notification area

HICON CMainFrame::LoadSmallIcon(UINT nID)
{
    return static_cast<HICON>(::LoadImageA(AfxGetResourceHandle(), MAKEINTRESOURCEA(nID), IMAGE_ICON,
                                           ::GetSystemMetrics(SM_CXSMICON), ::GetSystemMetrics(SM_CYSMICON), 0));
}

void CMainFrame::SetTrayIcon(UINT nIconID)
{
    // The record changes together with the icon. A change made past this method would make
    // UpdateTrayIcon's comparison work with an old value.
    m_nTrayIconId = nIconID;
    m_trayIcon.SetIcon(LoadSmallIcon(nIconID));
}

void CMainFrame::UpdateTrayIcon()
{
    // The animation is stopped first, so that its frames do not replace the still icon chosen
    // below.
    m_trayIcon.StopAnimation();
    const UINT icon = (m_bFormsEnabled && g_cardReady.load()) ? IDI_DEVICE_READY : IDI_NO_DEVICE;
    // The entry itself changes only while it is shown.
    if (icon != m_nTrayIconId)
        SetTrayIcon(icon);
    // The hiding is left to the event handler, which is also where a request refused by the shell
    // can be tried again.
    if (IsWindowVisible())
        PostMessage(g_wmLumoCmd, kEvTrayIcon, 0);
}

void CMainFrame::OnSize(UINT nType, int cx, int cy)
{
    CXTPMDIFrameWnd::OnSize(nType, cx, cy);
    if (nType != SIZE_MINIMIZED)
        return;
    // The request to show the tray entry is posted and so takes effect after this method, whereas
    // the icon is chosen at once. The entry therefore appears with the icon of the current device
    // state.
    PostMessage(g_wmLumoCmd, kEvTrayIcon, 1);
    SetTrayIcon((m_bFormsEnabled && g_cardReady.load()) ? IDI_DEVICE_READY : IDI_NO_DEVICE);
    m_trayIcon.MinimizeToTray(this);
    if (CFormSMS *sms = SmsForm())
        sms->ShowPage(FALSE);
}

void CMainFrame::OnRestore()
{
    // A window shown but still minimised (a second start shows it before it asks for the
    // restore) is brought back too.
    if (IsWindowVisible() && !IsIconic())
        return;
    // The reverse of OnSize: the window comes back, the request with parameter 0 hides the tray
    // entry, and the message form's page is shown again.
    m_trayIcon.MaximizeFromTray(this);
    PostMessage(g_wmLumoCmd, kEvTrayIcon, 0);
    if (CFormSMS *sms = SmsForm())
        sms->ShowPage(TRUE);
}

// ---------------------------------------------------------------------------------------------
// The device link

BOOL CMainFrame::StartDeviceLink()
{
    CIOMan &link = Link();
    // The window, the host and the protocol are all in place before Start, because the link may
    // report events and ask its host for values as soon as it runs.
    link.SetMainWindow(m_hWnd);
    link.SetAnimationControl(m_animation.m_hWnd);
    link.Protocol().SetHost(&m_linkHost);
    link.Protocol().InstallProtocol();
    // The phone book's writers (requests 64-66) queue through this link; request 64 begins its
    // busy state there.
    CDeviceProtocol *queue = &link.Protocol();
    CPersonList::SetRequestQueue(
        [queue](const std::vector<uint8_t> &packet, uint32_t) { return queue->QueueBuiltRequest(packet); });
    // The phone-book form's reads and deletes too (they begin their busy states there).
    CPhoneBookSync::SetRequestQueue([queue](const std::vector<uint8_t> &packet) { return queue->QueueBuiltRequest(packet); });
    CIOMan *pLink = &link;
    CPhoneBookSync::SetLinkUpCheck([pLink] { return pLink->IsLinkUp(); });
    link.Start();
    // A link that did not come up is reported only through the return value; the registrations
    // above stay in place.
    return link.IsLinkUp() ? TRUE : FALSE;
}

// ---------------------------------------------------------------------------------------------
// Timers and the end

void CMainFrame::OnTimer(UINT_PTR nIDEvent)
{
    switch (nIDEvent) {
    case CIOMan::kWatchdogTimer:
        // These timers are one-shot, so each is stopped before its work starts. A handler that
        // opens a message box pumps messages and would otherwise meet the same timer again, and
        // one that sets the timer anew would lose it if the stop came last.
        KillTimer(nIDEvent);
        Link().ResendCurrent();
        break;
    case kTimerTrayRetry:
        KillTimer(nIDEvent);
        // Repeats the refused request with the parameter kept from it, so that a hide is retried
        // as a hide and a show as a show.
        PostMessage(g_wmLumoCmd, kEvTrayIcon, m_nTrayRetryParam);
        break;
    case kTimerBusy:
        KillTimer(nIDEvent);
        OnBusyTimeout();
        break;
    case kTimerTrayAlert:
        KillTimer(nIDEvent);
        UpdateTrayIcon();
        break;
    default:
        // Timers not listed above belong to the start-up chain or are sorted out there. Unlike the
        // cases above, they are passed on without being stopped here.
        OnChainTimer(nIDEvent);
        break;
    }
    Default();
}

CMainFrame *CMainFrame::Running()
{
    CMainFrame *frame = dynamic_cast<CMainFrame *>(AfxGetMainWnd());
    // The cast gives null when the main window is missing or of another class. The handle is
    // checked as well, since the object can exist before its window is created and after it is
    // destroyed.
    return frame != nullptr && frame->m_hWnd != nullptr && ::IsWindow(frame->m_hWnd) ? frame : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Message boxes

int CMainFrame::HookedMessage(UINT nID, UINT nFlags)
{
    if (s_pfnMessageHook != nullptr) {
        CString text;
        // With a hook in place the text has to be loaded here, since the hook takes text only. An
        // id without a string reaches the hook as an empty text.
        text.LoadString(nID);
        return s_pfnMessageHook(text, nFlags);
    }
    return ShowMessage(nID, nFlags);
}

int CMainFrame::HookedMessage(LPCTSTR lpszText, UINT nFlags)
{
    if (s_pfnMessageHook != nullptr)
        return s_pfnMessageHook(lpszText, nFlags);
    return ShowMessage(lpszText, nFlags);
}

int CMainFrame::Message(LPCTSTR lpszText, UINT nFlags)
{
    if (s_pfnMessageHook != nullptr)
        return s_pfnMessageHook(lpszText, nFlags);
    return ShowMessage(lpszText, nFlags);
}

void CMainFrame::PostMessageBox(const CString &text, UINT nFlags)
{
    // The box is queued before the message is posted, and each box gets its own message, so the
    // boxes appear in the order they were asked for.
    m_postedBoxes.emplace_back(text, nFlags);
    PostMessage(kWmPostedMessage);
}

LRESULT CMainFrame::OnPostedMessage(WPARAM, LPARAM)
{
    if (m_postedBoxes.empty())
        return 0;
    // The box is copied and removed before it is shown. Its message loop can dispatch the next
    // posted message while it is open, and that one must find the following box at the front, not
    // this one again.
    const std::pair<CString, UINT> box = m_postedBoxes.front();
    m_postedBoxes.pop_front();
    Message(box.first, box.second);
    return 0;
}

int CMainFrame::Message(UINT nIDPrompt, UINT nFlags)
{
    CString text;
    // A missing string still gives a recognisable box: id 44 would read "Message 44".
    if (!text.LoadString(nIDPrompt))
        text.Format("Message %u", nIDPrompt);
    return Message(text, nFlags);
}

// ---------------------------------------------------------------------------------------------
// The link's view of this window and of the settings. The link hands its values over on the UI
// thread, so they are written into g_userConfig directly.

void CMainFrame::LinkHost::SetDeviceUserName(const char *name) { g_userConfig.m_deviceUserName = name != nullptr ? name : ""; }

// The bit is a mask, not a bit number, and the other bits of the byte are kept. With 0x05 stored,
// clearing mask 0x04 leaves 0x01, and setting mask 0x02 gives 0x07.
void CMainFrame::LinkHost::SetOptionBit(OptionBlock block, uint8_t bit, bool set)
{
    BYTE *bits = nullptr;
    switch (block) {
    case OptionBlock::Call:
        bits = &g_userConfig.m_call.Option;
        break;
    case OptionBlock::General:
        bits = &g_userConfig.m_general.userOption;
        break;
    case OptionBlock::Sms:
        bits = &g_userConfig.m_sms.Option;
        break;
    case OptionBlock::Lock:
        bits = &g_userConfig.m_lock.Option;
        break;
    }
    if (bits == nullptr)
        return;
    // The old value is kept for the comparison below: a lock bit reported again with the value it
    // already has does not raise m_lockChanged.
    const BYTE before = *bits;
    *bits = set ? static_cast<BYTE>(before | bit) : static_cast<BYTE>(before & ~bit);
    // A lock the modem reports changed has the next status refresh look at the lock's commands.
    if (block == OptionBlock::Lock && *bits != before)
        g_userConfig.m_lockChanged = 1;
}

void CMainFrame::LinkHost::SetSmsSaveLocation(uint8_t location) { g_userConfig.m_sms.def_save_location = location; }

void CMainFrame::LinkHost::SetCardRejected(bool rejected)
{
    g_userConfig.m_cardRejected = rejected ? 1 : 0;
    // The link's own record stays in step for code that asks the link.
    m_frame.Link().Protocol().DefaultHost().SetCardRejected(rejected);
}

void CMainFrame::LinkHost::ClearFastWatchdog() { g_userConfig.m_fastWatchdog = 0; }

std::string CMainFrame::LinkHost::CurrentUserName()
{
    // The configured name comes first, and the lookup is used only when it is empty. The name
    // found goes into the local copy, and this method does not store it in the configuration.
    CString user = g_userConfig.m_userName;
    if (user.IsEmpty())
        g_userConfig.GetCurrentUserName(user);
    return std::string(user.GetString());
}

// The global function needs its leading :: below, because the plain name would find this method
// and call it again without end.
void CMainFrame::LinkHost::ShowMessage(const char *text)
{
    // Called on the I/O thread too: the hook (tests) or the relabelled box of that thread.
    if (s_pfnMessageHook != nullptr)
        s_pfnMessageHook(text, MB_OK);
    else
        ::ShowMessage(text, MB_OK);
}

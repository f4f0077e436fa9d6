// CMainFrame: the program's one top-level window.
//
// A multiple-document frame with a menu bar and one toolbar, a status bar, a notification-area
// icon and a client area filled by the layout tree of seven tab forms, which every part of the
// program reaches by form id (GetForm, GetFramework). It receives the device link's events
// ("LUMO CMD MSG") and routes each to the form or main-window operation that owns it
// (OnLumoCmdMsg). It can be compact (menu and toolbar only) or extended (the forms shown), and
// hides into the notification area when minimised.
#pragma once

#include <atomic>
#include <deque>
#include <utility>
#include <vector>

#include "afxwin.h"
#include "answer_records.h"
#include "busy_state.h"
#include "device_flags.h"
#include "device_host.h"
#include "form_shell.h"
#include "my_status_bar.h"
#include "rcframework.h"
#include "sound.h"
#include "toolkit/popup.h"
#include "toolkit/commandbars.h"
#include "toolkit/statusbar.h"
#include "toolkit/trayicon.h"

class CIOMan;
class CFormInbox;
class CFormInternet;
class CFormLog;
class CFormPhoneBook;
class CFormSMS;
class CFormVoiceCall;
class CTranProgressDlg;
struct StatusView;
struct PopupItemLayout;

/** @brief The registered window message "LUMO CMD MSG": the device link's events. */
extern const UINT g_wmLumoCmd;

/** @brief Incoming-call indications since the last ended call (the device event flags keep it). */
extern BYTE g_incomingCallCount;
/** @brief Byte 4 (device mode) of the last status answer the status display saw. */
extern BYTE g_lastDeviceMode;

/** @brief The command that shows and activates the window (tray menu, a second start). */
#define ID_RESTORE_WINDOW 32795

class CMainFrame : public CXTPMDIFrameWnd, public IFormShell {
    DECLARE_DYNCREATE(CMainFrame)
public:
    // Size of the window: always this wide; its client area is this high (below the caption
    // and the menu) when compact, and when extended; the maximised size.
    static constexpr int kWidth = 512;
    static constexpr int kCompactClientHeight = 90;
    static constexpr int kExtendedClientHeight = 420;
    static constexpr int kMaxHeight = 420;

    // Form ids of the layout tree.
    static constexpr int kRootId = 1;
    static constexpr int kFormInternet = 0x2000;
    static constexpr int kFormVoiceCall = 0x3000;
    static constexpr int kFormSms = 0x4000;
    static constexpr int kFormPhoneBook = 0x5000;
    static constexpr int kFormLog = 0x6000;
    static constexpr int kFormSettings = 0x8000;
    static constexpr int kFormInbox = 0xB000;

    // Main-window timers. The device link sets two more on this window: the response watchdog
    // (CIOMan::kWatchdogTimer) and the card-ready delay (kTimerCardReady of proto_codes.h).
    static constexpr UINT_PTR kTimerStatusPoll = 4096;
    static constexpr UINT_PTR kTimerConnecting = 4097;
    static constexpr UINT_PTR kTimerBusy = 4608;
    static constexpr UINT_PTR kTimerHandshake = 5120;
    static constexpr UINT_PTR kTimerArrival = 8192;
    static constexpr UINT_PTR kTimerTrayRetry = 4356;
    static constexpr UINT_PTR kTimerTrayAlert = 4352;   // 30 s after a call or message alert

    // Notification popups: their settings, and the message that deletes a closed one once the
    // toolkit's notification about it has returned.
    static constexpr int kPopupAlpha = 240;
    static constexpr UINT kPopupShowMs = 30000;
    static constexpr UINT kPopupAnimateMs = 100;
    static constexpr UINT kTrayAlertMs = 30000;
    static constexpr UINT kWmDeletePopup = WM_APP + 0x4C3;
    // A message box of the status event's handling, shown once that event has returned.
    static constexpr UINT kWmPostedMessage = WM_APP + 0x4C4;

    // The login cycle starts again this long after the modem reported no user in all its rounds.
    static constexpr UINT_PTR kTimerNoUserRetry = 8448;
    static UINT s_nNoUserRetryMs;

    // The busy time-out (timer 4608) runs this many times faster; tests shorten it, the
    // program keeps 1.
    static UINT s_nBusyTimeDivisor;
    // Posted by the progress dialog's Cancel, so that the busy state is cancelled after the
    // dialog's own handler has returned.
    static constexpr UINT kWmCancelBusy = WM_APP + 0x4C2;

    // Posted to itself after the user name changed: run the exit command, then see whether it ran.
    static constexpr UINT kWmExitAfterUserChange = WM_APP + 0x4C1;

    // A show or hide of the tray icon that the shell refuses is tried again this often, with
    // this pause in between, before it is given up (a later request starts afresh).
    static constexpr int kMaxTrayRetries = 30;
    static UINT s_nTrayRetryMs;

    /** @brief Where message boxes go; tests replace it to answer them. Null: ShowMessage. */
    using MessageHook = int (*)(LPCTSTR lpszText, UINT nFlags);
    static MessageHook s_pfnMessageHook;
    /** @brief A message box of the program through the hook (tests answer it), or ShowMessage:
     *  text @p nID of the language library, or the text given. */
    static int HookedMessage(UINT nID, UINT nFlags);
    static int HookedMessage(LPCTSTR lpszText, UINT nFlags);
    /** @brief The program's main window while it has a live window, else null (the hosts' way
     *  to it). */
    static CMainFrame *Running();

    // The Voice Call form's share of the display state (through its host).
    CString LastCallTime() const { return m_lastCallTime; }
    bool IdleDisplayAllowed() const { return m_bShowIdleCallText != 0; }
    void AllowIdleDisplay(bool allowed) { m_bShowIdleCallText = allowed ? 1 : 0; }
    bool DialTextInUse() const { return m_bDialTextInUse != 0; }
    void MarkDialTextInUse(bool inUse) { m_bDialTextInUse = inUse ? 1 : 0; }

    CMainFrame();
    ~CMainFrame() override;

    BOOL PreCreateWindow(CREATESTRUCT &cs) override;
    BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext *pContext) override;

    // ---- Forms and sizes -----------------------------------------------------------------------
    /** @brief The window of the layout-tree node with the id, or null without such a node. */
    CWnd *GetForm(int nID);
    RCFramework &GetFramework() { return m_framework; }
    /** @brief Menu and toolbar only. */
    void SetCompactSize();
    /** @brief The forms shown (only a beep while no form was ever chosen). */
    void SetExtendedSize();
    /** @brief Compact when extended; extended when compact, the forms enabled and the card ready. */
    void ToggleSize();
    /** @brief Stops the tray animation, shows the tray icon of the device state, and hides the
     *  tray icon while the window is visible. */
    void UpdateTrayIcon();
    /** @brief Puts the toolbar's animation back to its idle clip, playing while the link is up. */
    void ResetIdleAnimation();
    /** @brief Shows (TRUE) or hides the first three entries of the menu bar. */
    void ShowMenuEntries(BOOL bFirst, BOOL bSecond, BOOL bThird);
    /** @brief Whether an entry (0-based) of the menu bar is shown. */
    BOOL IsMenuEntryVisible(int nIndex);
    CXTPStatusBar &GetStatusBar() { return m_wndStatusBar; }
    /** @brief The icon panes: 0 signal, 1 roaming, 2 data service, 3 unread, 4 missed calls. */
    CMyStatusPane *GetIconPane(int nIndex);
    CXTTrayIcon &GetTrayIcon() { return m_trayIcon; }
    /** @brief The icon the tray entry shows (142 modem ready, 195 no modem). */
    UINT GetTrayIconId() const { return m_nTrayIconId; }
    CAnimateCtrl &GetAnimation() { return m_animation; }

    // ---- The device link -----------------------------------------------------------------------
    /** @brief The link this window works with (the program's one by default). */
    void SetDeviceLink(CIOMan *pLink) { m_pLink = pLink; }
    CIOMan &Link() { return *m_pLink; }
    /** @brief What the link reads and writes of this window and of the settings (g_userConfig). */
    IDeviceLinkHost *GetLinkHost() { return &m_linkHost; }
    /** @brief Makes this window the link's, and starts the link; TRUE when it is up. */
    BOOL StartDeviceLink();

    // ---- Operations the event handling calls that other work of the window fills in ----------
    void BeginBusy(UINT nKind, BOOL bBegin);
    void EnableForms(BOOL bEnable);
    /** @brief Timer 4608 expired (already killed): the kind's message, then idle. */
    void OnBusyTimeout();
    /** @brief The progress dialog's Cancel (the dial only): hang up, then idle. */
    void CancelBusy();
    /** @brief The progress dialog of the busy state, or null. */
    CTranProgressDlg *GetProgressDlg() const { return m_pProgressDlg; }
    /** @brief The card display: menu entries, the message of an unusable card, the Voice Call form. */
    void SetCardState(BOOL bOk);
    /** @brief The activation and lock display (state 1 activation needed, 2 card locked, 3 modem locked). */
    void OnActivationState(int nState, UINT nCount);
    void UpdateStatus();
    void OnDeviceFlags(DWORD dwFlags, BYTE nPhoneState);
    void OnIncomingCall(LPCTSTR lpszNumber);
    void OnSmsReceived(int nTotal, int nNormal, int nInteractive, int nUrgent, int nEmergency, int nPage);
    void OnVoiceMailReceived(int nCount);
    void CloseNewMessagePopup();
    void PlayAlert(BOOL bStopOnly);
    BOOL ShowVoiceCallForm(BOOL bAskLock);
    void OnViewVoiceCall();
    void ShowInbox(int nBox);
    /** @brief The Voice Call command (its lock prompt), then the form's own dial of the number. */
    void DialNumber(const CString &number) override;
    /** @brief The message form on a tab: 0 its compose page, 1-5 that box in the inbox form. */
    void ShowMessageTab(int nTab) override;
    void OnHandshakeAnswer(BOOL bAccepted);
    void OnCardCheck(const answer::PinState &state);
    void VerifyRuimPin();
    void VerifyRuimPuk();
    void OnConnectingOrReducedStart();
    void OnActivationStateAnswer(const answer::ActivationState &answer);
    void OnCardRejected();
    void OnDeviceUserReported();
    void OnUserRegistered(BOOL bAccepted);
    void OnNoUserRetryTimer();
    void OnChainTimer(UINT_PTR nIDEvent);
    /** @brief Stops every alert sound (wave, the MIDI tune, an MP3 ring). */
    void StopAlertSounds();
    /** @brief Opens an MP3 ring in the MCI "MPEGVideo" device; TRUE when it opened and answers. */
    BOOL PlayMp3(LPCTSTR lpszPath);
    /** @brief The MCI device of the MP3 player; 0 when none is open. */
    UINT Mp3DeviceId() const { return m_nMp3DeviceId; }
    /** @brief Places the current popup above the open ones (its anchor moves up). */
    void PlacePopup(SIZE size);
    /** @brief The notification popups not yet closed, oldest first. */
    CPtrList &GetPopupList() { return m_popupList; }
    CXTPPopupControl *GetCurrentPopup() const { return m_currentPopup; }
    cSound &Sound() { return m_sound; }

    // ---- Commands and form switching (mainfrm_commands.cpp) ----------------------------------
    // Pseudo form ids: the operator's web page and the mail program are "current" after their
    // commands.
    static constexpr int kFormWeb = 0x9000;
    static constexpr int kFormMail = 0xA000;
    void OnViewInternet();
    void OnViewSms();
    void OnViewPhoneBook();
    void OnViewLog();
    void OnViewWeb();
    void OnViewMail();
    void OnImportContacts();
    void OnExportContacts();
    void OnConnectCommand();
    void OnDialEmergency(UINT nID);
    /** @brief The user guide, or "Help file not found.". */
    void OnHelp();
    /** @brief Whether the modem is in a voice call (link up, phone state 4, sub-state 1). */
    BOOL InVoiceCall();
    /** @brief Whether a data call runs (link up, phone state 4, sub-state 2 to 4). */
    BOOL InDataCall();

    // ---- Arrival, removal and power (mainfrm_device.cpp) -------------------------------------
    /** @brief The modem's USB hardware identifier ("VID_xxxx&PID_xxxx", upper case). */
    static const char *ModemHardwareId();
    /** @brief The link stops, the display is zeroed but for the clock and the byte counters. */
    void StopLinkAndClearStatus();

    // ---- Shut-down (mainfrm_exit.cpp) ----------------------------------------------------------
    /** @brief Global option bit of GeneralSettings: close without the exit question (also on suspend). */
    static constexpr BYTE kNoExitQuestion = 0x01;
    /** @brief The exit dialog's answer, for tests: null runs the dialog. Returns IDOK or IDCANCEL
     *  and sets *pPowerDown. */
    using ExitDialogHook = int (*)(BOOL *pPowerDown);
    static ExitDialogHook s_pfnExitDialogHook;

    // ---- Fields read and written by several parts of the program ------------------------------
    int m_bExtendedSize = 0;
    int m_bFormsEnabled = 0;
    int m_nBusyKind = 0;
    int m_nBusyCount = 0;
    CTranProgressDlg *m_pProgressDlg = nullptr;
    int m_bActivationNeeded = 0;
    int m_bConnecting = 0;
    int m_prevPhoneState = kPhoneSearching;
    int m_prevSubState = 0;
    CString m_lastCallTime;
    int m_callTimerStopped = 0;
    int m_bDialTextInUse = 0;
    int m_nActivationState = 0;   // 0 normal, 1 activation needed, 2 card locked, 3 modem locked
    int m_nCurrentFormId = -1;
    BYTE m_prevFlagsPhoneState = 0;
    DWORD m_prevEventFlags = 0;
    int m_dataIconId = 0;
    std::atomic<BYTE> m_bNotPoweringDown{1};
    BYTE m_dataAnimShown = 0;
    std::atomic<BYTE> m_statusPollRunning{0};
    int m_nEmergencyCount = 0;
    char m_szEmergency[answer::ServiceInfo::kNumbers][answer::ServiceInfo::kNumberSize] = {};
    BYTE m_bShowIdleCallText = 1;
    int m_bExitConfirmed = 0;
    int m_bNoUserTold = 0;        // the user was told that the modem reports no user
    BYTE m_bOpenCardPage = 0;
    UINT m_nMp3DeviceId = 0;      // the MCI device of an MP3 ring; 0 when none is open
    int m_nOsClass = 0;

    /** @brief The Windows version class (0 unknown or unsupported, 1-3 Windows 9x, 4 NT 4,
     *  5-7 Windows 2000 to Server 2003, 8 Windows 6.x). */
    static int OsClassOf(const OSVERSIONINFOEXA &info);

protected:
    friend class SmsFormHost;   // the compose form's host (mainfrm_sms.cpp)

    // The link's view of this window.
    class LinkHost : public IDeviceLinkHost {
    public:
        explicit LinkHost(CMainFrame &frame) : m_frame(frame) {}
        void SetDeviceUserName(const char *name) override;
        void SetOptionBit(OptionBlock block, uint8_t bit, bool set) override;
        void SetSmsSaveLocation(uint8_t location) override;
        void SetCardRejected(bool rejected) override;
        void ClearFastWatchdog() override;
        std::string CurrentUserName() override;
        bool IsStatusPollRunning() override { return m_frame.m_statusPollRunning.load() != 0; }
        bool IsNotPoweringDown() override { return m_frame.m_bNotPoweringDown.load() != 0; }
        void SetNotPoweringDown(bool notPoweringDown) override { m_frame.m_bNotPoweringDown.store(notPoweringDown ? 1 : 0); }
        void SetOpenCardPage(bool open) override { m_frame.m_bOpenCardPage = open ? 1 : 0; }
        void ShowMessage(const char *text) override;

    private:
        CMainFrame &m_frame;
    };

    // Forms by id, or null.
    CFormInternet *InternetForm();
    CFormVoiceCall *VoiceCallForm();
    CFormSMS *SmsForm();
    CFormPhoneBook *PhoneBookForm();
    CFormLog *LogForm();
    CFormInbox *InboxForm();

    /** @brief A message box through the hook, or ShowMessage. */
    int Message(LPCTSTR lpszText, UINT nFlags = MB_OK);
    int Message(UINT nIDPrompt, UINT nFlags = MB_OK);
    /**
     * @brief Shows the message box once the current message has returned. The device events
     * are sent by the link's I/O thread, which waits on them: a box opened inside one would stop
     * the link for as long as it stays open.
     */
    void PostMessageBox(const CString &text, UINT nFlags);
    /** @brief Text @p nID of the language library with @p nValue in place of its "%d"; empty
     *  when the library has no such text. */
    static CString LibraryFormat(UINT nID, int nValue);
    /** @brief An icon of the language library at the system's small-icon size. */
    static HICON LoadSmallIcon(UINT nID);
    void SetTrayIcon(UINT nIconID);
    BOOL CreateStatusBar();
    BOOL CreateCommandBars();

    // The busy state's window side: timer 4608, the progress dialog, the forms, the status poll.
    class BusyWindow : public IBusyWindow {
    public:
        explicit BusyWindow(CMainFrame &frame) : m_frame(frame) {}
        void ArmBusyTimer(unsigned ms) override;
        void KillBusyTimer() override;
        bool OpenProgress(unsigned textId, bool cancellable, unsigned timeoutMs) override;
        bool HasProgress() override;
        void CloseProgress() override;
        void EnableForms(bool enable) override;
        void StartStatusPoll() override;
        bool IsStatusPollRunning() override;
        void ShowTimeoutMessage(unsigned messageId) override;
        void HangUpDataConnection() override;

    private:
        CMainFrame &m_frame;
    };
    /** @brief Copies the busy state's kind and count into the window's fields. */
    void SyncBusyFields();
    /** @brief Back to idle after the link was lost (no messages). */
    void ResetBusy();
    /** @brief The link starts again: the count of open operations starts from 0. */
    void ForgetBusyCount();

    // The start-up chain.
    /** @brief The one-second status poll (timer 4096) runs from now on. */
    void StartStatusPoll();
    /** @brief The card was rejected after its PUK ran out. */
    BOOL IsCardRejected();
    /** @brief Timer 4096: the poll flag and the hand-off of a due deferred message. */
    void OnStatusPollTimer();
    /** @brief Stops the chain's one-shot and connecting timers (the link went down). */
    void StopChainTimers();

    // Event handling.
    void OnUserNameChanged();
    void OnLinkUp();
    void OnLinkDown();
    void OnDriversMissing();
    void OnStatusAnswer();
    void OnBringForward(LPARAM nSource);
    void OnRingIndex(int nIndex);
    void OnTrayIconRequest(LPARAM lParam);
    /** The device event to each form whose subsystem reads it; true when one did. */
    bool RouteToForms(UINT event, LPARAM lParam);
    void OnActivationResult(const answer::ActivationResult &result);
    void OnEmergencyNumbers(const answer::ServiceInfo &info);
    // The status display's share for the forms.
    void ShareStatusWithForms(const StatusView &view, const CString &general);
    // Popups and alerts.
    /** @brief Tray icon shown and animated, timer 4352 set (the alert options' bit 0x01). */
    void StartTrayAlert();
    /** @brief Builds a popup of the items, makes it the current one, places and shows it. */
    CXTPPopupControl *ShowPopup(const std::vector<PopupItemLayout> &items);
    /** @brief The message lock gate of a popup click; TRUE when the click may go on. */
    BOOL PopupLockGate();
    /** @brief The first popup of the list that is a call popup (its panel's id below 10), or null. */
    CXTPPopupControl *FirstCallPopup();

    // Commands.
    /** @brief The steps every form switch shares: back from the notification area when hidden. */
    void ShowFromTrayForForm();
    /** @brief Selects the tab of the form with the id (when it has a window). */
    void ActivateForm(int nFormId);
    /** @brief A form command's gate; on refusal the window becomes compact. */
    BOOL FormGate(int nLockType);
    BOOL IsUsable() const;
    /** @brief The settings sheet ended with OK: compact, sounds reset, the current form again. */
    void OnSettingsAccepted();
    // What the commands ask of forms whose own work provides it (mainfrm_form_calls.cpp).
    void VoiceCallDial(CFormVoiceCall *pForm, LPCTSTR lpszNumber);
    void PhoneBookImportCsv(CFormPhoneBook *pForm);
    void SmsShowOwnNumber(CFormSMS *pForm, LPCTSTR lpszNumber);
    afx_msg void OnUpdateViewInternet(CCmdUI *pCmdUI);
    afx_msg void OnUpdateViewVoiceCall(CCmdUI *pCmdUI);
    afx_msg void OnUpdateViewSms(CCmdUI *pCmdUI);
    afx_msg void OnUpdateViewPhoneBook(CCmdUI *pCmdUI);
    afx_msg void OnUpdateViewLog(CCmdUI *pCmdUI);
    afx_msg void OnUpdateSettings(CCmdUI *pCmdUI);
    afx_msg void OnUpdateViewWeb(CCmdUI *pCmdUI);
    afx_msg void OnUpdateViewMail(CCmdUI *pCmdUI);
    afx_msg void OnUpdateContacts(CCmdUI *pCmdUI);
    afx_msg void OnUpdateRestore(CCmdUI *pCmdUI);
    afx_msg void OnUpdateConnect(CCmdUI *pCmdUI);
    afx_msg void OnUpdateEmergency(CCmdUI *pCmdUI);
    afx_msg void OnNcLButtonDblClk(UINT nHitTest, CPoint point);
    afx_msg void OnSysCommand(UINT nID, LPARAM lParam);

    // Arrival, removal and power.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    afx_msg BOOL OnDeviceChange(UINT nEventType, DWORD_PTR dwData);
    void OnDeviceRemoved();

    // Shut-down.
    afx_msg void OnClose();
    afx_msg BOOL OnQueryEndSession();
    afx_msg LRESULT OnEndSessionMsg(WPARAM wParam, LPARAM lParam);
    /** @brief The data connection's question (message 44); TRUE to go on (hung up or none). */
    BOOL AskHangUpDataConnection();
    /** @brief Saves the window's placement as "Settings"/"WindowPos" (hidden, compact height). */
    void SaveWindowPlacement();

    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnDestroy();
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnGetMinMaxInfo(MINMAXINFO *lpMMI);
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnRestore();
    afx_msg void OnAppExit();
    afx_msg void OnSettings();
    afx_msg LRESULT OnLumoCmdMsg(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnCreateControl(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnUninitCommandsPopup(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnExitAfterUserChange(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnCancelBusyMsg(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnPopupNotify(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnDeletePopup(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnPostedMessage(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnMciNotify(WPARAM wParam, LPARAM lParam);

    CIOMan *m_pLink;
    LinkHost m_linkHost;
    HFONT m_hStatusFont = nullptr;      // Arial, height -11
    HFONT m_hStatusBarFont = nullptr;   // the status bar's own copy
    CMyStatusBar m_wndStatusBar;
    CMyStatusPane m_paneSignal;
    CMyStatusPane m_paneRoaming;
    CMyStatusPane m_paneData;
    CMyStatusPane m_paneUnread;
    CMyStatusPane m_paneMissed;
    CAnimateCtrl m_animation;
    CXTTrayIcon m_trayIcon;
    CPtrList m_popupList;                        // CXTPPopupControl*, owned
    CXTPPopupControl *m_currentPopup = nullptr;  // the popup built last; cleared when any closes
    // The popup whose click waits on the lock prompt. Its show time, a new batch of messages or
    // the call flags may close it meanwhile: it is then deleted only once the prompt has returned
    // (m_gatedPopupClosed), as the click's handler still holds it.
    CXTPPopupControl *m_gatedPopup = nullptr;
    std::deque<std::pair<CString, UINT>> m_postedBoxes;   // PostMessageBox's boxes, oldest first
    bool m_gatedPopupClosed = false;
    cSound m_sound;
    DeviceFlagsState m_flagsState;               // counters of the flag handling besides the fields
    RCFramework m_framework;
    UINT m_nTrayIconId = 0;             // the icon the tray shows
    int m_nTrayRetries = 0;
    LPARAM m_nTrayRetryParam = 0;
    HANDLE m_hInstanceSection = nullptr;   // "LUMOTellaro", holding this window's handle
    BusyWindow m_busyWindow{*this};
    CBusyState m_busy{m_busyWindow};

    DECLARE_MESSAGE_MAP()
};

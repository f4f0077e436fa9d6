// CFormVoiceCall: the tab form (id 0x3000) with the dial pad, the caller and status labels, the
// recent calls and the volume. It places, answers, flashes and ends calls through the device
// link's requests (30 dial, 31 end, 32 answer, 33 key code, 35 volume); the number rules are
// dial_rules.h. The main window's status refresh and call events call the display operations
// below; the form reaches the program through its host (IVoiceCallHost).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dial_button.h"
#include "dial_rules.h"
#include "label.h"
#include "my_slider.h"
#include "proto_answers.h"
#include "rctabwnd.h"
#include "toolkit/listctrl.h"

/** The program as the Voice Call form sees it. */
class IVoiceCallHost {
public:
    virtual ~IVoiceCallHost() = default;
    virtual bool IsLinkUp() = 0;
    virtual DeviceStatusRecord LastStatus() = 0;
    /** Queues a request; false (nothing sent) while the link is down. */
    virtual bool QueueRequest(const std::vector<uint8_t> &packet) = 0;
    virtual bool IsCardReady() = 0;
    /** What placing a number depends on (activation, emergency numbers, call and lock options). */
    virtual dialrules::DialContext DialContext() = 0;
    /** The lock-code prompt of a lock type; true when the action may go on. */
    virtual bool CheckLockCode(int type) = 0;
    virtual int ShowMessageId(unsigned id, unsigned flags) = 0;
    virtual int ShowMessageText(const char *text, unsigned flags) = 0;
    /** The last call's timer text. */
    virtual CString LastCallTime() = 0;
    /** Whether the idle display may show (no call has come since the last one ended). */
    virtual bool IdleDisplayAllowed() = 0;
    virtual void AllowIdleDisplay(bool allowed) = 0;
    /** Whether a typed number or the activation text is to stay on the labels for now. */
    virtual bool DialTextInUse() = 0;
    virtual void MarkDialTextInUse(bool inUse) = 0;
    virtual bool FormsEnabled() = 0;
    virtual int IncomingCallCount() = 0;
    virtual bool CallWaiting() = 0;
    virtual void ClearCallWaiting() = 0;
    /** Restarts the main window's 10-second timer that forgets a number typed while idle. */
    virtual void StartDialKeyTimer() = 0;
    virtual void SetCompactSize() = 0;
    /** Opens the phone book's add dialog with the number as mobile number. */
    virtual void SaveToPhoneBook(const CString &number) = 0;
    /** The phone book's number picker; false when nothing was picked. */
    virtual bool PickFromPhoneBook(CString &number) = 0;
    /** The call-history dialog; false when nothing was chosen. */
    virtual bool PickFromCallHistory(CString &result) = 0;
};

class CFormVoiceCall : public RCFormView {
    DECLARE_DYNCREATE(CFormVoiceCall)
public:
    static constexpr int kFormId = 0x3000;

    // Controls the main window reaches.
    static constexpr UINT kCallerLabelId = 1080;
    static constexpr UINT kStatusLabelId = 1092;

    CFormVoiceCall();
    ~CFormVoiceCall() override;

    static void SetHost(IVoiceCallHost *host);
    static IVoiceCallHost *Host();

    void OnInitialUpdate() override;

    // ---- Call actions -------------------------------------------------------------------------
    /** @brief Places a call to @p lpszNumber (a number, or a list text "(name) number"). */
    void Dial(LPCTSTR lpszNumber);
    /** @brief The Call key: answer, take a waiting call, flash, or dial the number text. */
    void OnCall();
    /** @brief The End key: ends the call and resets the display. */
    void OnEndCall();
    /** @brief A dial key pressed (-2) or released (-4), by its id (262-277). */
    void OnDialPadNotify(int nId, int nCode);
    /** @brief Empties the number text, queues request 31 and clears the second call. */
    void ResetCall();
    void OnSaveNumber();
    void OnPickNumber();
    void OnCallHistory();
    void OnToggleKey();

    // ---- Display ------------------------------------------------------------------------------
    /** @brief Shows the number text on the caller label. */
    void RefreshDisplay();
    /** @brief Sets the number text and shows it. */
    void SetNumber(LPCTSTR lpszNumber);
    /** @brief In-call controls (volume, toggle) or idle ones (history, pick, save). */
    void ShowCallControls(BOOL bInCall);
    /** @brief Leaves (TRUE) or enters (FALSE) emergency mode. */
    void SetCardReady(BOOL bReady);
    /**
     * @brief The modem's activation text on the status label, in bold red: steady while no call
     * is up (true); during a call, or without the form's window, blinking, with the caller
     * label emptied and a second call forgotten (false).
     */
    bool ShowActivationText(const CString &text, bool bInCall);
    /** @brief Refills the recent-call list for the tab shown. */
    void UpdateCallDisplay();
    /** @brief Sorts the recent calls newest first (column 0 descending, marked in the header). */
    void SortRecentCalls();
    /** @brief Shows the all-calls tab (without its change notification) and refills the list. */
    void ShowAllCalls();
    /**
     * @brief A device event of the call side: the volume level (8193) and the caller of an
     * incoming (8192) or waiting (8195) call, whose lParam is the number text or null. False
     * for an event that is not the form's.
     */
    bool OnDeviceEvent(uint32_t nEvent, intptr_t lParam);
    /** @brief The volume slider follows the modem's level. */
    void SyncVolumeSlider(int nLevel);
    /** @brief An incoming (event 8192) or waiting (8195) call; @p lpszNumber may be null. */
    void OnCaller(LPCTSTR lpszNumber, BOOL bWaiting);
    /**
     * @brief The form's share of a status refresh: the general state text, the in-call display
     * with the call timer, the idle display and the status bits. @p prevPhoneState and
     * @p prevSubState are those of the refresh before.
     */
    void OnStatusRefresh(const DeviceStatusRecord &status, LPCTSTR lpszStateText, int prevPhoneState,
                         int prevSubState);

    void OnRecentClick(int nRow);
    void OnRecentDblClick(int nRow);
    void OnRecentTabChange();
    void OnVolumeScroll();

    int m_nToggleKey = 0;
    int m_nEmergencyMode = 0;
    CDialButton m_dialKeys[15];
    CString m_strDialText;      // the number typed or picked
    CString m_strCallNumber;    // number of the current call
    CString m_strSecondNumber;  // number of a second (waiting or dialled) call
    CString m_strIntlPrefix;
    CImageList m_imgTabs;       // the recent-call tabs' images
    int m_nMultiCall = 0;       // 1 while a second call is up
    int m_nAfterCallTicks = 0;  // status refreshes since a call ended or the dial text was marked
    bool m_bShowLastCall = false;  // the status label shows the last call's time
    CXTListCtrl m_listRecent;   // control 1030, the recent calls
    CXTHeaderCtrl m_headerRecent;
    CLabel m_lblCaller;         // control 1080
    CLabel m_lblStatus;         // control 1092
    CMySlider m_sliderVolume;   // control 1054
    CImageList m_imgList;       // the recent calls' images

    BOOL PreTranslateMessage(MSG *pMsg) override;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT *pResult) override;

private:
    HWND List() const;
    HWND Tabs() const;
    int CurrentTab() const;
    bool SendKeyCode(int nKeyCode);
    void ShowLabel(CLabel &label, const dialrules::LabelText &text);
    void ShowParty(dialrules::PartyKind kind, const CString &number);
    /** @brief Key-down of the keyboard map; false for a key the pad does not take. */
    bool OnKeyDown(UINT nChar);
    bool OnKeyUp(UINT nChar);

    static bool s_inDialKey;
    static dialrules::StarState s_star;
};

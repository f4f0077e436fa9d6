// CFormSMS: the message compose tab form (id 0x4000): recipients with phone-book matches, the
// body with its counter, and the Send, Save and Deferred commands. The send itself is CSmsSend's
// (sms_send.h); the main window's event handling hands the form the answers of a send.
#pragma once

#include <memory>
#include <vector>

#include "afxwin.h"
#include "rctabwnd.h"
#include "sms_list.h"
#include "sms_send.h"
#include "special_edit.h"
#include "toolkit/listctrl.h"

class CFormSMS;
class CSMSProgressDlg;

/** What the compose form needs of the main window and the device link. */
class ISmsFormHost {
public:
    virtual ~ISmsFormHost() = default;
    /** The device link is up. */
    virtual bool IsLinkUp() = 0;
    /** Queues a request built by the form (a save header also begins the save's busy state);
     *  false when it was not queued. */
    virtual bool QueueRequest(const std::vector<uint8_t>& packet) = 0;
    /** The modem's clock of the latest status answer, "%04d-%02d-%02d %02d:%02d:%02d". */
    virtual CString ModemClockText() = 0;
    /** The SMS save location of the settings: 0 modem, 1 card, 2 PC. */
    virtual BYTE SaveLocation() = 0;
    /** The call settings' plus rule: option 0x40 and the international prefix. */
    virtual bool ModemTakesPlus() = 0;
    virtual CString IntlPrefix() = 0;
    /** The inbox form refills the box of a tab (1-5) when that box is shown. */
    virtual void RefillInbox(int nTab) = 0;
    /** A step's copy was stored at @p pos: the inbox files a modem or card copy under its slot
     *  and shows its box. */
    virtual void RefileSentCopy(POSITION pos) = 0;
    /** Shows a message box (the main window's). */
    virtual int Message(LPCTSTR lpszText, UINT nFlags) = 0;
};

class CFormSMS : public RCFormView {
    DECLARE_DYNCREATE(CFormSMS)
public:
    static constexpr int kFormId = 0x4000;
    static constexpr UINT kTabControlId = 1035;
    static constexpr int kBodyLimit = smssend::kPartLength;
    static constexpr UINT kProgressBit = 0x08;

    // The floating dialogs of the page (bits of m_hiddenDialogs and kinds of the picker seam).
    enum Picker { kTemplates = 0x01, kSpecialChars = 0x02, kEmoticons = 0x04 };
    /** Makes a picker as a modeless window owned by the form, or null; set by the program. The
     *  form keeps the picker (closing it only hides it) and ends and deletes it with itself. */
    using PickerFactory = CDialog* (*)(int nKind, CFormSMS* pOwner);
    static PickerFactory s_pickerFactory;
    /** Runs the phone-book search in recipient mode (it appends the chosen lines itself);
     *  TRUE on OK. Set by the phone book's owner. */
    using SearchRunner = BOOL (*)(CFormSMS* pForm, const CString& strSearch);
    static SearchRunner s_searchRunner;
    /** Runs the call-history dialog; TRUE on OK with the chosen number (may be empty). */
    using CallHistoryRunner = BOOL (*)(CString& strNumber);
    static CallHistoryRunner s_callHistoryRunner;

    /** The main window's services; null: nothing is queued and the link counts as down. */
    static void SetHost(ISmsFormHost* pHost) { s_pHost = pHost; }
    static ISmsFormHost* Host() { return s_pHost; }

    CFormSMS();
    ~CFormSMS() override;

    void OnInitialUpdate() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

    // Answers of the modem.
    /**
     * @brief A device event of the sending answers (95-97, 99, 103, 106; @p pRecord is the
     * answer packet): handed to the handlers below. False for an event that is not the compose
     * form's.
     */
    bool OnDeviceEvent(uint32_t nEvent, const BYTE* pRecord);
    /** @brief Answers 95 and 96: a part's header or body was taken. */
    void OnSendAck(DWORD dwReference, int nStatus);
    /** @brief Answer 97: the outcome of one step of a send. */
    void OnSendResult(DWORD dwReference, int nSlot, int nStorage, int nBox, BOOL bSent);
    /** @brief Answer 103: the send was cancelled. */
    void OnCancelResult();
    /** @brief Answer 99 (the whole packet), before the inbox reads it: a message the modem or
     *  the card refused to keep stays on the PC, and the user is told. */
    void OnSaveAnswer(const BYTE* pPacket);

    // Commands.
    void OnSend();
    void OnSave();
    void OnDeferredSend();
    /**
     * @brief The main window's one-second timer hands over the first pending message. Sent
     * through the ordinary road without touching what the user is writing; removed from the
     * list once its first step is queued. While a send runs or the link is down it waits for a
     * later tick; a message that can never go (no recipient, a bad number) moves to the unsent
     * box and the user is told once. TRUE when the send started.
     */
    BOOL SendPending(POSITION pos);
    /** @brief Progress dialog: Cancel pressed / no outcome in time / OK after the end. */
    void OnProgressCancel();
    void OnProgressTimeOut();
    void OnProgressDone();
    /** @brief The link went down: a send in progress ends; what it had not sent is kept. */
    void OnLinkDown();

    /** @brief Refreshes the counter. */
    void OnBodyChange();
    /** @brief Selects a tab: 0 the compose page, 1-5 the inbox form's boxes. */
    void SelectBox(int nTab);
    /** @brief Puts the tab strip on the tab and shows the compose page only on tab 0. */
    void ShowTab(int nTab);
    /** @brief The selected tab (0 the compose page, 1-5 a box; 0 without a window). */
    int CurrentTab() const;
    /** @brief Hides (FALSE) or shows again (TRUE) the compose page's floating dialogs. */
    int ShowPage(BOOL bShow);
    /** @brief Empties the page. */
    void ClearForm();
    /** @brief The recipient lines in list order. */
    std::vector<CString> RecipientLines() const;
    /** @brief Appends a recipient line. */
    void AddRecipientLine(const CString& strLine);
    /** @brief The compose page (tab 0) with these recipient lines and this text, the typed
     *  recipient empty. */
    void FillPage(const std::vector<CString>& recipients, const CString& strBody);
    /** @brief The focus in the text, after its end. */
    void FocusBodyEnd();
    CSmsSend& Road() { return m_road; }
    CSMSProgressDlg* ProgressDialog() const { return m_progressDlg; }

    // Members other forms read or fill.
    CString m_body;
    CString m_recipient;
    CString m_callback;
    int m_priority = 0;
    CListBox m_recipientList;
    CEdit m_bodyEdit;
    CSpecialEdit m_recipientEdit;
    BOOL m_sending = FALSE;   // set while the progress dialog runs a send

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    afx_msg void OnRecipientChange();
    afx_msg void OnAddRecipient();
    afx_msg void OnRemoveRecipients();
    afx_msg void OnSelectAll();
    afx_msg void OnSearch();
    afx_msg void OnCallLog();
    afx_msg void OnClearBody();
    afx_msg void OnTemplates();
    afx_msg void OnSpecialChars();
    afx_msg void OnEmoticons();
    afx_msg void OnBodyChanged();
    afx_msg void OnDestroy();

    DECLARE_MESSAGE_MAP()

private:
    SmsSendOrder MakeOrder(std::vector<CString> lines, const CString& body, BYTE priority,
                           const CString& deferText) const;
    /** Runs the order; shows what stops it unless quiet. */
    CSmsSend::Start StartSend(const SmsSendOrder& order, BOOL bQuiet);
    void ShowProgressStep();
    void EndSend();
    /** A send stopped before its end: what was not sent of a handed-over message is kept. */
    void KeepUnsent();
    void UpdateMatches();
    void OpenMatchList(BOOL bOpen);
    int MatchCount() const;
    CString HighlightedMatch() const;
    void ChooseMatch(int nIndex);
    void OpenPicker(int nKind, CDialog*& pDialog);
    void Tell(LPCTSTR lpszText, UINT nFlags = MB_OK);
    void Tell(UINT nID);

    static ISmsFormHost* s_pHost;

    HFONT m_bodyFont = nullptr;
    PhoneNumFormat* m_numberFormat = nullptr;
    std::vector<uint32_t> m_savingRefs;   // saves to the modem or card awaiting answer 99
    UINT m_hiddenDialogs = 0;
    CTabCtrl m_tabBoxes;
    CImageList m_tabImages;   // the tabs' pictures (bitmap 261)
    CXTListCtrl m_matchList;
    CXTHeaderCtrl m_matchHeader;   // the match list's flat header
    CButton m_optionCheck;
    CString m_counterText;
    CString m_lastMatch;
    int m_selectAll = 0;
    BOOL m_fromPending = FALSE;   // the running send was handed over by the timer
    // The handed-over message, kept in the unsent box (storage 2) while it goes, so that it
    // stays unsent when the program ends half-way; null when it left the list meanwhile.
    POSITION m_handedOver = nullptr;
    CSMSMsg m_handedOverCopy;     // what it held, to know it again
    /** The handed-over message if it is still in the list as it was left; else null. */
    POSITION HandedOverMessage() const;
    /** The handed-over message keeps the recipients not yet reached, or leaves when none are. */
    void UpdateHandedOver();
    CDialog* m_templatesDlg = nullptr;
    CDialog* m_specialCharDlg = nullptr;
    CDialog* m_emoticonDlg = nullptr;
    CSMSProgressDlg* m_progressDlg = nullptr;
    CSmsSend m_road;
};

/** The program-wide line of the match list the arrow keys reached (1-based; 0 none). */
extern int g_matchCursor;

// CFormInternet: the tab form (id 0x2000) from which the user opens and closes the data
// connection. It keeps the connection profiles (its list is their only store in memory, saved to
// network.dat), dials the chosen one through the dial-up layer, tells the modem when a data call
// is dialled, keeps track of whether the program is online and since when, retries over the
// first two profiles with auto-connect, shows the connect time and received bytes, and at
// hang-up hands the session to the data-usage log. UI thread only.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "data_file.h"
#include "profile_file.h"
#include "proto_answers.h"
#include "ras_abs_lay.h"
#include "format.h"
#include "rctabwnd.h"
#include "special_edit.h"

// What the form needs of the program around it (installed by the main window).
class IInternetFormHost {
public:
    virtual ~IInternetFormHost() = default;
    virtual bool IsLinkUp() = 0;
    // The latest status record from the modem.
    virtual DeviceStatusRecord LastStatus() = 0;
    // Writes the status record's two byte counters.
    virtual void SetByteCounters(int64_t received, int64_t sent) = 0;
    virtual bool IsCardReady() = 0;
    virtual bool IsCardRejected() = 0;
    // The data-connection lock gate (lock type 1), its one-time refusal first; true: go on.
    virtual bool CheckDataLock() = 0;
    // Begins (end false) or ends a busy state of the main window.
    virtual void BeginBusy(unsigned kind, bool end) = 0;
    // Message boxes with the language library's texts.
    virtual int ShowMessageId(unsigned id, unsigned flags) = 0;
    virtual int ShowMessageText(const char* text, unsigned flags) = 0;
    virtual void QueueRequest(const std::vector<uint8_t>& packet) = 0;
    virtual HWND MainWindow() = 0;
    // The main window's Windows version code (5 and more: Windows 2000 or later).
    virtual int WindowsVersionCode() = 0;
    // A data session for the usage log; false when there is no log to take it.
    virtual bool AddInternetLog(uint64_t received, uint64_t sent, time_t since, uint32_t seconds,
                                const std::string& profile) = 0;
    // GeneralSettings.LastConnProfile of the current user.
    virtual std::string LastConnProfile() = 0;
    virtual void SetLastConnProfile(const std::string& name) = 0;
    // The current user's data folder (empty: no user yet).
    virtual CString UserFolder() = 0;
};

class CFormInternet : public RCFormView {
    DECLARE_DYNCREATE(CFormInternet)
public:
    /** @brief Edit, Delete and Connect follow the chosen profile; the automatic connection is
     *  locked while connected. */
    void ReapplyControlStates() override;
    static constexpr int kFormId = 0x2000;
    static constexpr int kAutoConnectAttempts = 5;
    // Online periods outside these bounds are not logged nor shown.
    static constexpr int64_t kMinSessionSeconds = 6;
    static constexpr int64_t kMaxSessionSeconds = 359999;

    CFormInternet();
    ~CFormInternet() override;

    static void SetHost(IInternetFormHost* host);
    static IInternetFormHost* Host();

    void OnInitialUpdate() override;

    // ---- The data connection
    /** @brief Ends the data connection; with bRetry, auto-connect may dial again. */
    void HangUp(BOOL bRetry);
    /** @brief The modem reports a data session the form had not registered. */
    void OnDataSessionStarted();
    /** @brief Clears the form's two marks of a running data call, the auto-connect flag and the
     *  attempts left, so that the hang-up that follows dials no more (link down, exit). */
    void ClearDataCallMarks();
    /** @brief RAS reports the connection made (event 260): the online period is a session that
     *  goes to the usage log however it ends. */
    void OnRasConnected();
    /** @brief The auto-connect flag (tests and the dispatcher read it). */
    BOOL IsAutoConnecting() const { return m_bAutoConnect; }
    /** @brief The modem reports no data session while the form counts itself online without a
     *  RAS connection: the session it reported is over. */
    void OnDataSessionEnded();
    /** @brief The busy state's Cancel: no redial follows the hang-up. */
    void CancelAutoConnect();
    /** @brief Set while the form counts itself online. */
    BOOL IsOnline() const { return m_bOnline; }
    BOOL HasRasConnection() const { return m_rasLayer.Handle() != nullptr; }
    BOOL Dial();
    /** @brief The connect time for the status bar; FALSE when there is none to show. */
    BOOL UpdateConnectTime(CString& text);
    BOOL GetConnectedProfileName(CString& name);
    afx_msg void OnConnect();
    afx_msg void OnAutoConnect();

    // ---- The connection profiles
    /** @brief Fills the list from network.dat; profiles added while no file was loaded join it. */
    void LoadProfiles();
    /** @brief True when the list holds profiles added while no file of the user was loaded. */
    bool HoldsUnloadedProfiles() const;
    /** @brief Writes the list to network.dat; a failure is reported once per save. */
    bool SaveProfiles();
    BOOL SelectProfile(const CString& name);
    std::vector<ConnectionProfile> Profiles() const;
    void SortByColumn(int column, bool ascending);
    afx_msg void OnAddProfile();
    afx_msg void OnEditProfile();
    afx_msg void OnDeleteProfile();

    /** @brief The span as hours, minutes and seconds, "%02d:%02d:%02d"; hours go on past 24. */
    static CString FormatSpan(int64_t seconds);
    // The modem's clock of a status record as a time; -1 when it is no valid date.
    static time_t ModemClock(const DeviceStatusRecord& status);

protected:
    CRasAbsLay m_rasLayer;
    int m_nSortColumn = 0;
    bool m_bSortAscending = true;
    BOOL m_bOnline = FALSE;
    time_t m_onlineSince = 0;        // start of the online period, for the log
    ULONGLONG m_onlineTick = 0;      // the same moment on the one clock that measures its length
    int m_nAttemptsLeft = 0;
    BOOL m_bAutoConnect = FALSE;
    BOOL m_bRasConnected = FALSE;    // RAS reported this online period's connection
    uint64_t m_lastReceived = 0;
    uint64_t m_lastSent = 0;
    CDataFileKeeper m_profileFile;    // network.dat of the current user

    HWND List() const;
    int SelectedRow() const;
    int DefaultRow() const;
    ConnectionProfile Row(int row) const;
    void SetRow(int row, const ConnectionProfile& p);
    int AppendRow(const ConnectionProfile& p);
    void FillList(const std::vector<ConnectionProfile>& profiles);
    void SelectRow(int row);
    void SetConnectCaption(bool online);
    void SetAutoConnectEnabled(bool enable);
    void UpdateProfileCommands();
    bool ProfileInUse(const ConnectionProfile& p);
    // The selected row when the user may edit or delete it; else -1, the user told why.
    int ChangeableRow(const char* defaultRefusal);
    time_t Now();
    // The clock that measures the length of an online period (milliseconds).
    virtual ULONGLONG Ticks() const { return GetTickCount64(); }
    int64_t OnlineSeconds() const;
    bool RasReportsConnected() const;
    // Ends the online period; with log, a session of a loggable length goes to the usage log.
    void EndSession(bool log);
    bool LinkAllowsDial();

    afx_msg LRESULT OnNotifyMessage(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnContextMenuMessage(WPARAM wParam, LPARAM lParam);

    DECLARE_MESSAGE_MAP()
};

// The profile dialog (template 165): name, number (digits, '#', '*', '+'), user name and password;
// the address settings are carried through unchanged.
class CNetworkDlg : public CDialog {
public:
    explicit CNetworkDlg(CWnd* pParent = nullptr);
    ~CNetworkDlg() override;

    ConnectionProfile m_profile;   // in: the fields shown; out: the fields entered

    BOOL OnInitDialog() override;
    void OnOK() override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;

    CString m_strName, m_strNumber, m_strUser, m_strPassword;
    CSpecialEdit m_numberEdit;
    PhoneNumFormat m_format;
};

// Message and text ids of the form.
constexpr unsigned kTextDisconnect = 92;
constexpr unsigned kTextConnect = 93;
constexpr unsigned kMsgDialFailed = 100;
constexpr unsigned kMsgDisconnected = 143;
constexpr unsigned kMsgProfileInUse = 200;
constexpr unsigned kMsgDeleteProfile = 189;
constexpr unsigned kMsgProfileNameMissing = 45;
constexpr unsigned kMsgProfileNumberMissing = 46;
constexpr unsigned kBusyDialKind = 0x7000;
constexpr unsigned kBusyHangUpKind = 0x7100;

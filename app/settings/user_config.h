// CUserConfig: the program's settings and user profile.
//
// One object (the application's g_userConfig) knows the program, data and user folders, the
// current user and the five settings blocks that mirror the application's registry profile
// (HKEY_CURRENT_USER\Software\<company>\<program>). Blocks of a user live in "<user>\Settings\..."
// sections; "Settings" and "Settings\General" also exist once for all users. The object is
// owned by the UI thread; the device link hands its values over to that thread.
#pragma once

#include <afxwin.h>

#include <cstdint>
#include <string>
#include <vector>

#include "card_state.h"

// Build configuration: the lock code a new profile starts with, and the autostart value name.
#ifndef LUMO_DEFAULT_LOCK_CODE
#define LUMO_DEFAULT_LOCK_CODE "5813"
#endif
#define LUMO_AUTOSTART_VALUE "LUMOTellaro"
#define LUMO_USER_NAME "MERO"

#pragma pack(push, 1)
struct ModemSettings {
    char number[128];
    char username[256];
    char password[256];     // kept in the clear in memory, protected in the registry
};

struct CallSettings {
    BYTE Option;            // 0x01 tray animation, 0x02 popup, 0x04 ring tone,
                            // 0x08/0x10/0x20 modem items 0-2, 0x40 plus-code dialling
    BYTE ring_index;        // 1-10 built-in tune, 0 the file in ring_path
    char ring_path[260];
    char intcall_code[33];  // replaces a leading "+" while 0x40 is clear
};

struct SmsSettings {
    BYTE Option;            // 0x01 tray, 0x02 popup, 0x04 sound, 0x08 modem's,
                            // 0x10 spam filter, 0x20 notices carry def_call_center_num
    BYTE def_save_location; // 2 = the PC, any other = the modem
    char def_call_center_num[33];
    char sapm_num[10][32];
    char sapm_word[10][128];
};

struct GeneralSettings {
    BYTE globalOption;      // all users: 0x01 no exit question, 0x02 start with Windows
    BYTE userOption;        // 0x04 close box hides, 0x08 modem item 3
    BYTE Color_idx;         // colour scheme 0-4
    char LastConnProfile[260];
};

struct LockSettings {
    BYTE Option;            // 0x01 locked, 0x02 data, 0x04 outgoing, 0x08 international,
                            // 0x10 answering, 0x20 messages, 0x40 from the modem only
    char code[5];           // four digits and a terminator
};
#pragma pack(pop)

static_assert(sizeof(CallSettings) == 295, "CallSettings layout");
static_assert(sizeof(LockSettings) == 6, "LockSettings layout");

/** What CUserConfig needs of the device link and the main window (installed by the shell). */
class IUserConfigHost {
public:
    virtual ~IUserConfigHost() = default;
    /** @brief The port is open and the link runs. */
    virtual bool IsLinkUp() = 0;
    /** @brief Queues a request to the modem (dropped while the link is down). */
    virtual void QueueRequest(const std::vector<uint8_t>& packet) = 0;
    /** @brief The main window exists (forms, title). */
    virtual bool HasMainWindow() = 0;
    /** @brief Sets the main window's title. */
    virtual void SetTitle(const CString& title) = 0;
    /** @brief Device text A (answer 8) for the title. */
    virtual CString DeviceTextA() = 0;
    /** @brief The forms load the new user's data (inbox, profiles, groups, logs). */
    virtual void LoadForms() = 0;
    /** @brief The forms save what they keep themselves (connection profiles, groups). */
    virtual void SaveForms() = 0;
    /** @brief The name of phone-book group 0 in the current language. */
    virtual CString DefaultGroupName() = 0;
    /** @brief Selects a connection profile in the Internet form. */
    virtual void SelectProfile(const CString& /*name*/) {}
    /** @brief Applies a colour filter to the skin (0 = none). */
    virtual void ApplySkinColor(int /*index*/) {}
    /** @brief Tells the user about data files that could not be read or saved. */
    virtual void ShowDataFileMessage(const CString& /*text*/) {}
    /** @brief The forms hold entries made before the user's data was loaded (connection profiles). */
    virtual bool FormsHoldUnloadedEntries() { return false; }
    /** @brief The forms join such entries with the user's files and save them (exit). */
    virtual void SaveFormsUnloadedEntries() {}
};

class CUserConfig {
public:
    CUserConfig();

    // Folders and names
    /** @brief Finds and creates the data folder; returns its length, 0 when there is none. */
    int GetDataFolder(char* buffer /* at least MAX_PATH */);
    bool GetCurrentUserName(CString& name);
    bool GetApplicationName(CString& name);
    /** @brief Replaces a site key by its web address; an unknown key stays as it is. */
    bool GetCustomerSiteURL(CString& key);
    void GetHelpFilePath(CString& path);
    /** @brief The code a lock prompt uses while no code is stored. */
    CString GetDefaultLockCode();

    // Settings blocks of the current user
    void LoadModemSettings();
    void SaveModemSettings();
    void LoadCallSettings();
    void SaveCallSettings();
    void LoadSmsSettings();
    void SaveSmsSettings();
    void LoadGeneralSettings();
    void SaveGeneralSettings();
    void LoadLockSettings();
    void SaveLockSettings();

    /** What became of a lock code stored at once. */
    enum class LockCodeWrite {
        stored,       ///< written to the user's settings
        keptForLater, ///< the user's data is not loaded yet: written when it is
        failed,       ///< the settings store refused it (the code stored before stays there)
    };
    /**
     * @brief Stores a new lock code at once (the Lock page does not wait for the exit). The
     * code becomes the one in use in every case; the caller tells the user unless it was stored.
     */
    LockCodeWrite StoreLockCodeNow(const char* code);

    // Autostart: the Run value holds the quoted program path while on.
    void SetAutoStart(bool on);

    // Login and user profiles
    int Login();
    void Relogin();
    void SetCurrentUser(const CString& name, bool save);
    void SetCurrentUserPass(const CString& password);
    void LoadAll();
    /**
     * @brief Saves every per-user item that was loaded; nothing before the first LoadAll.
     * @return false when nothing was saved or a list's file could not be written (@p errors,
     *         when given, then holds what the user is told)
     */
    bool SaveAll(CString* errors = nullptr);
    /**
     * @brief The save at exit: nothing before the first LoadAll; then the lists and, unless
     *        m_skipSaveOnExit is set or there is no user folder, the settings blocks and what the
     *        forms keep.
     * @return the text of the files that could not be written, empty when all went well
     */
    CString SaveAtExit();
    bool HasNetworkFile(const CString& name);
    int ListUserFolders(CString& names);
    bool IsUserDataLoaded() const { return m_userDataLoaded; }
    /** @brief The link has (re)started: the login cycle may ask for the modem's user again. */
    void OnLinkStarted() { m_loginRetries = 0; }
    /** @brief The login cycle asked the modem for its user kMaxLoginRetries times in a row in vain. */
    bool LoginRetriesExhausted() const { return m_loginRetries >= kMaxLoginRetries; }

    // Settings sent to the modem
    void SendStartupQueries(bool cardReady);
    void ApplyCallOptions(const CallSettings& newSettings);
    void ApplyGeneralOptions(const GeneralSettings& newSettings);
    void ApplyLockOptions(const LockSettings& newSettings);
    void ApplySkinColor(int index);
    /** @brief The colour shift of a scheme; false for index 0 and any unknown index (no filter). */
    static bool SkinColorShift(int index, int& red, int& green, int& blue);

    // Lock code (lock_code.cpp)
    /** Lock types of CheckLockCode: the action about to run. */
    enum LockType {
        kLockAll = 0,            // any action of the locked program
        kLockData = 1,           // connecting to the Internet
        kLockOutgoing = 2,       // a call to a domestic number
        kLockInternational = 3,  // a call to an international number
        kLockAnswer = 4,         // answering a call
        kLockMessages = 5,       // the message forms
        kLockAlways = 6          // the Lock settings page: always asks
    };
    /**
     * @brief Asks for the lock code when the lock options guard the action of this type.
     * @return true when the action may go on (not guarded, or the right code was typed; the
     *         right code also lifts the "locked" state)
     */
    bool CheckLockCode(int type, CWnd* parent = nullptr);
    /** @brief Type 3 for a number that starts with "+" or the call settings' prefix, else 2. */
    int OutgoingCallLockType(const char* number) const;

    // The card's PIN and PUK prompts (pin_prompts.cpp), for events 28674 and 28675
    void VerifyRuimPin();
    void VerifyRuimPuk();
    /**
     * @brief A PIN or PUK prompt is open: the device link's request to open the settings at the
     *        card page (WM_COMMAND 1006) waits meanwhile and is posted again once it has closed.
     */
    static bool IsCardPromptOpen();

    void SetHost(IUserConfigHost* host) { m_host = host; }
    /** @brief Uses another data folder (tests; an empty folder means none). */
    void UseDataFolder(const CString& folder)
    {
        m_haveDataFolder = !folder.IsEmpty();
        m_dataFolder = m_haveDataFolder ? folder : CString("C:");
    }

    CString m_programFolder;
    CString m_dataFolder;
    CString m_userName;
    CString m_userPassword;
    CString m_userFolder;
    CString m_deviceUserName;
    int m_skipSaveOnExit = 0;
    int m_lockChanged = 1;
    ModemSettings m_modem;
    CallSettings m_call;
    SmsSettings m_sms;
    GeneralSettings m_general;
    LockSettings m_lock;
    int m_fastWatchdog = 0;
    int m_skipLockPromptOnce = 0;
    // The card's PIN state and the start-up PIN check, written by the device link's I/O thread
    // and read here; the storage stays with the link's card state so both threads share one
    // atomic value.
    AtomicPinStatus& g_pinStatus = ::g_pinStatus;
    std::atomic<int>& g_pinVerifyMode = ::g_pinVerifyMode;
    int m_cardRejected = 0;
    int m_uimPageActive = 0;

    // Where the autostart value lives (HKEY_CURRENT_USER); tests point it elsewhere.
    CString m_runKeyPath = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
    // Requests 9 and 6 sent in a row while the modem reports no user before the cycle pauses.
    static constexpr int kMaxLoginRetries = 5;

private:
    CString UserSection(const char* name) const;
    bool EnterOrCreate(const CString& folder);
    void SaveBlocksAndForms();

    IUserConfigHost* m_host = nullptr;
    bool m_haveDataFolder = false;
    bool m_userDataLoaded = false;
    bool m_lockCodePending = false;
    char m_pendingLockCode[5] = {};
    int m_loginRetries = 0;
};

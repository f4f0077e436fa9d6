// The settings sheet (CSettings) and its pages: General, Call, Message, Card, Lock, Information.
//
// Each page works on a copy of its settings block, taken when the page is first shown, and hands
// it back to the settings object when the sheet is accepted. A change of user typed on the
// General page runs only after every page took its values, so nothing of them is lost.
#pragma once

#include <afxwin.h>

#include <cstdint>
#include <string>
#include <vector>

#include "format.h"
#include "special_edit.h"
#include "toolkit/editlistbox.h"
#include "user_config.h"

/** What the modem and the forms report, shown by the Information page. */
struct SettingsInfo {
    std::string textA, textB, textC, textD;   // the modem's texts; D is its phone number
    unsigned reply4 = 0;
    bool havePhoneBook = false;               // the Phone Book form exists
    int deviceBookUsed = 0, cardBookUsed = 0, cardBookCapacity = 0;
    bool haveInbox = false;                   // the Inbox form exists
    int deviceInbox = 0, deviceInboxFreePercent = 100;
    int cardInbox = 0, cardInboxCapacity = 0, cardInboxFreePercent = 100;
};

/** What the sheet needs of the program besides the settings object (the shell installs it). */
class ISettingsHost {
public:
    virtual ~ISettingsHost() = default;
    /** @brief Queues a request to the modem (dropped while the link is down). */
    virtual void QueueRequest(const std::vector<uint8_t> &packet) = 0;
    /** @brief A PIN change: the link keeps both PINs until the modem has answered the check. */
    virtual void StorePinChange(const char *currentPin, const char *newPin) = 0;
    /** @brief The figures of the Information page. */
    virtual SettingsInfo GetInfo() = 0;
    /** @brief The user was changed: the program ends without saving (event 16). */
    virtual void OnUserChanged() = 0;

    // The ring-tone preview plays through the main window's alert player, so that a ringing
    // alert and a preview never sound together.
    /** @brief Stops every sound of the player (wave, the MIDI tune, the MP3 device); with
     *  @p reset also resets it, so that the next tune is written from the one then chosen. */
    virtual void StopSounds(bool reset) = 0;
    /** @brief Plays built-in tune @p resourceId once as the call tune; the player's result. */
    virtual int PlayTune(UINT resourceId) = 0;
    /** @brief Plays a wave file once; false when it cannot be played. */
    virtual bool PlayWave(const CString &path) = 0;
    /** @brief Opens an MP3 file on the MP3 device and plays it; false when it cannot be opened. */
    virtual bool PlayMp3(const CString &path) = 0;
    /** @brief Plays another sound file once through the player; its result. */
    virtual int PlayFile(const CString &path) = 0;
};

class CSettings;

/** @brief Sends the skin manager's font to @p window and to each of its child windows. */
void ApplySkinFont(CWnd *window);

/** The part every page shares: the sheet it is on and the settings object. */
class CSettingsPage : public CPropertyPage {
public:
    CSettingsPage(UINT nIDTemplate, CSettings &sheet);
    /** @brief The base initialisation, then the skin's font on every page made so far. */
    BOOL OnInitDialog() override;
    /** @brief The activation of the General, Call, Message and Information pages. */
    BOOL OnSetActive() override;

protected:
    CUserConfig &Config();
    ISettingsHost &Host();
    int Radio(int idFirst) const { return IsDlgButtonChecked(m_hWnd, idFirst) == BST_CHECKED; }
    void SetRadio(int idFirst, int idSecond, bool first) { CheckRadioButton(m_hWnd, idFirst, idSecond, first ? idFirst : idSecond); }
    bool Checked(int id) const { return IsDlgButtonChecked(m_hWnd, id) == BST_CHECKED; }
    void SetChecked(int id, bool on) { CheckDlgButton(m_hWnd, id, on ? BST_CHECKED : BST_UNCHECKED); }
    void Enable(int id, bool on);
    void Show(int id, bool on);

    CSettings &m_sheet;
};

class CSettings_Gen : public CSettingsPage {
public:
    explicit CSettings_Gen(CSettings &sheet);

    GeneralSettings m_general;
    CComboBox m_colorCombo;
    CComboBox m_userCombo;
    CString userList;
    int currentUserIndex = -1;
    /** @brief The user typed to switch to; empty when the user stays. */
    CString m_switchTo;

    BOOL OnInitDialog() override;
    BOOL OnKillActive() override;
    void OnOK() override;
    void OnCancel() override;

    static const COLORREF kSwatches[5];
    /** @brief A name a user folder may have. */
    static bool IsValidUserName(const CString &name);

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    afx_msg void OnColorChange();
    DECLARE_MESSAGE_MAP()
};

class CSettings_Call : public CSettingsPage {
public:
    explicit CSettings_Call(CSettings &sheet);

    CallSettings m_call;
    BYTE deviceRingIndex = 0;
    EditNumFormat m_prefixFormat;
    CSpecialEdit m_prefix;
    CComboBox m_ringCombo;
    CComboBox m_modemRingCombo;

    BOOL OnInitDialog() override;
    void OnOK() override;
    /** @brief The modem's ring selection (answer 200): kept, and shown when the page exists. */
    void SetDeviceRingIndex(BYTE index);

    /** @brief Opens the file dialog for a ring-tone file; false when cancelled (tests replace it). */
    using PickFileFn = bool (*)(CWnd *parent, CString &path);
    static PickFileFn s_pfnPickFile;

protected:
    afx_msg void OnRingChange();
    afx_msg void OnPlay();
    afx_msg void OnPlusAsIs();
    afx_msg void OnPlusReplaced();
    void RestoreRingChoice();
    DECLARE_MESSAGE_MAP()
};

class CSettings_SMS : public CSettingsPage {
public:
    explicit CSettings_SMS(CSettings &sheet);

    SmsSettings m_sms;
    CSpecialEdit m_voiceMail;
    PhoneNumFormat m_voiceMailFormat;
    CMyEditListBox m_numbers;
    CMyEditListBox m_words;

    BOOL OnInitDialog() override;
    void OnOK() override;

    static const int kMaxEntries = 10;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void UpdateListButtons(CMyEditListBox &list);
    void NewEntry(CMyEditListBox &list);
    void EntryChanged(CMyEditListBox &list);
    afx_msg void OnVoiceMailOwn();
    afx_msg void OnVoiceMailModem();
    DECLARE_MESSAGE_MAP()
};

class CSettings_UIM : public CSettingsPage {
public:
    explicit CSettings_UIM(CSettings &sheet);

    PinStatus m_pinStatus = {};
    int newPinTyped = 0;
    int initialLockRadio = 1031;
    int mode = 1233;
    int lockOff = 0;

    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    BOOL OnApply() override;
    void OnOK() override;
    void OnCancel() override;

    /** @brief 0 valid, 1 no current PIN, 2 no new PIN or repetition, 3 too long, 4 not four
     *         digits, 5 the repetition differs. */
    int ValidatePinChange();
    void ShowPinMessage(int result);
    void StorePins();
    void UpdateCardControls(int state);

protected:
    void ChooseLockRadio(int id);
    void ShowPinEntry(bool show);
    afx_msg void OnLockOn();
    afx_msg void OnLockOff();
    afx_msg void OnTaskLock();
    afx_msg void OnTaskChange();
    afx_msg void OnNewPinChange();
    DECLARE_MESSAGE_MAP()
};

class CSettings_Lock : public CSettingsPage {
public:
    explicit CSettings_Lock(CSettings &sheet);

    LockSettings m_lock;
    CString newCode;
    int codeChanged = 0;
    int askOnActivate = 1;

    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    void OnOK() override;

protected:
    afx_msg void OnChangeLockcode();
    DECLARE_MESSAGE_MAP()
};

class CSettings_Info : public CSettingsPage {
public:
    explicit CSettings_Info(CSettings &sheet);

    CProgressCtrl m_bookDevice, m_bookCard, m_inboxDevice, m_inboxCard;

    BOOL OnInitDialog() override;
    /** @brief The program's file version "a.b.c.d" (0.0.0.0 without a version resource). */
    static CString ProgramVersion();
};

class CSettings : public CPropertySheet {
public:
    /**
     * @param openCardPage the sheet starts at the Card page (after the modem refused a PIN)
     */
    CSettings(LPCTSTR pszCaption, CWnd *pParentWnd, CUserConfig &config, ISettingsHost &host,
              bool openCardPage = false);

    CSettings_Gen m_gen;
    CSettings_Call m_call;
    CSettings_SMS m_sms;
    CSettings_UIM m_uim;
    CSettings_Lock m_lockPage;
    CSettings_Info m_info;

    INT_PTR DoModal() override;
    BOOL OnInitDialog() override;

    CUserConfig &m_config;
    ISettingsHost &m_host;

    /** @brief The open sheet of this program, if any. */
    static CSettings *FindOpen();
    /** @brief The modem's ring selection (event 4355): kept by an open sheet's Call page. */
    static void OnDeviceRingIndex(int index);
    /** @brief The skin manager's font on every page of the sheet that has a window. */
    void ApplySkinFonts();
    /** @brief Stops a ring-tone preview (and whatever else the player plays). */
    void StopPreview();

    static const int kCardPage = 3;

protected:
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()
};

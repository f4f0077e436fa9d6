// The program's settings and user profile (g_userConfig) and what that object reaches of the
// device link and the main window: the link's state and its queue, the window's title, the
// forms' part of a user's data and the language library's texts.
#pragma once

#include "user_config.h"

/** @brief The program's one settings and user object (owned by the UI thread). */
extern CUserConfig g_userConfig;

/**
 * @brief The settings object's view of the program: the device link g_ioman and the application's
 *        main window (whatever window AfxGetMainWnd gives, once it is a CMainFrame).
 */
class CAppUserConfigHost : public IUserConfigHost {
public:
    bool IsLinkUp() override;
    void QueueRequest(const std::vector<uint8_t> &packet) override;
    bool HasMainWindow() override;
    void SetTitle(const CString &title) override;
    CString DeviceTextA() override;
    void LoadForms() override;
    void SaveForms() override;
    bool FormsHoldUnloadedEntries() override;
    void SaveFormsUnloadedEntries() override;
    CString DefaultGroupName() override;
    void SelectProfile(const CString &name) override;
    void ApplySkinColor(int index) override;
    void ShowDataFileMessage(const CString &text) override;
};

/** @brief Tells the user about data files (through the main window's message hook in tests). */
void ShowDataFileText(const CString &text);

/** @brief Gives g_userConfig the program's host (the application does it before the login). */
void InstallUserConfigHost();
/** @brief Connects the Log form to the device link and the other forms (part of the above). */
void InstallLogFormHooks();
/** @brief The phone-book form's and dialog's ties to the link, the other forms and message boxes. */
void InstallPhoneBookHooks();
/** @brief The phone book's add dialog on the PC with @p number as mobile number; after OK the
 *  phone-book form shows the new contact. */
void SaveNumberToPhoneBook(const CString &number, const CString &name = CString());

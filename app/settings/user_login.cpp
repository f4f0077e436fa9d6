// CUserConfig: login, the login cycle with the modem, user switch, loading and saving a user's data.
#include "user_config.h"

#include "proto_requests.h"
#include "resource.h"
#include "secret_text.h"
#include "shell_text.h"
#include "user_lists.h"

namespace {

const char kNetworkFile[] = "network.dat";

// What the user is told about the lists' files after a load.
CString LoadProblemText(const UserListsReport& report)
{
    CString lead;
    if (!lead.LoadString(IDS_PHONEBOOK_UNREADABLE)) lead = "The phone book file could not be read.";
    return report.ErrorText(lead);
}

}  // namespace

// Makes an existing folder current; creates a missing one (which does not become current).
bool CUserConfig::EnterOrCreate(const CString& folder)
{
    if (SetCurrentDirectoryA(folder)) return true;
    return CreateDirectoryA(folder, nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

int CUserConfig::Login()
{
    // With the link up the modem reports its user and Relogin takes over.
    if (m_host && m_host->IsLinkUp()) return 1;
    GetCurrentUserName(m_userName);
    if (m_haveDataFolder) {
        CString folder = m_dataFolder + "\\" + m_userName;
        if (EnterOrCreate(folder)) m_userFolder = folder;
    }
    if (!m_userFolder.IsEmpty() && HasNetworkFile(m_userName)) SetCurrentUser(m_userName, false);
    return 1;
}

void CUserConfig::Relogin()
{
    if (!m_deviceUserName.IsEmpty()) {
        m_loginRetries = 0;
        SetCurrentUser(m_deviceUserName, true);
        SetCurrentUserPass("");
        if (m_host) m_host->QueueRequest(MakeUserRegistration(m_userName, m_userPassword));
        return;
    }
    // The modem has no user yet: log in and ask again, a bounded number of times in a row so a
    // modem that never takes the login does not keep the link busy for ever.
    if (m_loginRetries >= kMaxLoginRetries) return;
    ++m_loginRetries;
    GetCurrentUserName(m_userName);
    if (m_host) {
        m_host->QueueRequest(MakeUserLogin(m_userName, m_userPassword));
        m_host->QueueRequest(MakeHeaderOnly(6));
    }
}

void CUserConfig::SetCurrentUser(const CString& /*name*/, bool save)
{
    if (save && !m_userFolder.IsEmpty()) {
        // A list that could not be saved is not read again over itself (LoadAll keeps it): the
        // user is told, and it is saved again at the next change of user or at exit.
        CString errors;
        if (!SaveAll(&errors) && !errors.IsEmpty() && m_host)
            m_host->ShowDataFileMessage(errors +
                                        "\r\n\r\nWhat could not be saved stays in the program as it is "
                                        "and is saved again at exit.");
    }
    // This edition has one user whatever name is asked for.
    AfxGetApp()->WriteProfileString("Settings", "Current_User", LUMO_USER_NAME);
    CString previous = m_userName;
    m_userName = LUMO_USER_NAME;
    if (previous != m_userName) m_userDataLoaded = false;
    m_userFolder.Empty();
    if (m_haveDataFolder) {
        CString folder = m_dataFolder + "\\" + m_userName;
        if (EnterOrCreate(folder)) m_userFolder = folder;
    }
    LoadAll();
}

void CUserConfig::SetCurrentUserPass(const CString& password)
{
    CString section = m_userName + "\\Settings";
    if (password.IsEmpty()) {
        AfxGetApp()->WriteProfileString(section, "Current_User_pass", "");
    } else {
        std::string stored = ProtectSecret(password.GetString());
        if (!stored.empty()) AfxGetApp()->WriteProfileString(section, "Current_User_pass", stored.c_str());
    }
    m_userPassword = password;
}

void CUserConfig::LoadAll()
{
    CString groupName = m_host ? m_host->DefaultGroupName() : CString();
    const UserListsReport lists = LoadUserLists(m_userFolder, groupName);
    if (!lists.AllOk() && m_host) m_host->ShowDataFileMessage(LoadProblemText(lists));
    LoadModemSettings();
    LoadCallSettings();
    LoadSmsSettings();
    LoadGeneralSettings();
    LoadLockSettings();
    m_userDataLoaded = true;

    // A lock code entered before the user's data was loaded wins over the stored one.
    if (m_lockCodePending) {
        m_lockCodePending = false;
        StoreLockCodeNow(m_pendingLockCode);
        SecureZeroMemory(m_pendingLockCode, sizeof m_pendingLockCode);
    }

    if (!m_host || !m_host->HasMainWindow()) return;
    CString appName;
    GetApplicationName(appName);
    // Until the modem has named itself the title has no device part.
    m_host->SetTitle(FormatMainTitle(appName, m_host->DeviceTextA(), m_userName, false));
    m_host->LoadForms();
}

bool CUserConfig::SaveAll(CString* errors)
{
    // Nothing of a user is written before that user's data was read, so empty lists and zero
    // blocks never replace what is stored.
    if (!m_userDataLoaded || m_userName.IsEmpty()) return false;
    UserListsReport report = SaveUserLists();
    SaveBlocksAndForms();
    if (errors) *errors = report.ErrorText();
    return report.AllOk();
}

void CUserConfig::SaveBlocksAndForms()
{
    SaveModemSettings();
    SaveCallSettings();
    SaveSmsSettings();
    SaveGeneralSettings();
    SaveLockSettings();
    if (m_host && m_host->HasMainWindow()) m_host->SaveForms();
}

CString CUserConfig::SaveAtExit()
{
    CString text;
    if (!m_userDataLoaded || m_userName.IsEmpty()) {
        // Entries made before the user's data was loaded (no modem, no profiles yet) join the
        // stored lists and profiles rather than vanish; the settings stay as stored.
        if (m_userFolder.IsEmpty()) return CString();
        if (m_host && m_host->FormsHoldUnloadedEntries()) m_host->SaveFormsUnloadedEntries();
        if (!UserListsHoldUnloadedEntries()) return CString();
        const UserListsReport loaded = LoadUserLists(m_userFolder, m_host ? m_host->DefaultGroupName() : CString());
        if (!loaded.AllOk()) text = LoadProblemText(loaded);
        const UserListsReport saved = SaveUserLists();
        if (!saved.AllOk()) {
            if (!text.IsEmpty()) text += "\r\n\r\n";
            text += saved.ErrorText();
        }
        return text;
    }
    // The lists are the user's own data and are always kept. After a change of user the
    // settings are the old user's and stay unsaved, as they do without a user folder.
    UserListsReport report = SaveUserLists();
    if (!m_skipSaveOnExit && !m_userFolder.IsEmpty()) SaveBlocksAndForms();
    return report.AllOk() ? CString() : report.ErrorText();
}

bool CUserConfig::HasNetworkFile(const CString& name)
{
    if (!m_haveDataFolder) return false;
    CString folder = m_dataFolder + "\\" + name;
    if (!EnterOrCreate(folder)) return false;
    HANDLE file = CreateFileA(folder + "\\" + kNetworkFile, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    CloseHandle(file);
    return true;
}

int CUserConfig::ListUserFolders(CString& names)
{
    if (!m_haveDataFolder) return 0;
    names.Empty();
    int count = 0;
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA(m_dataFolder + "\\*", &found);
    if (find == INVALID_HANDLE_VALUE) return 0;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
        if (strcmp(found.cFileName, ".") == 0 || strcmp(found.cFileName, "..") == 0) continue;
        if (!HasNetworkFile(found.cFileName)) continue;
        if (count > 0) names += "|";
        names += found.cFileName;
        ++count;
    } while (FindNextFileA(find, &found));
    FindClose(find);
    return count;
}

// CUserConfig: folders, names and the settings blocks in the registry profile.
#include "user_config.h"

#include <shlobj.h>

#include <cstdio>
#include <cstring>

#include "secret_text.h"
#include "shell_config.h"

namespace {

const char kSettings[] = "Settings";
const char kGeneral[] = "Settings\\General";

// Copies text into a fixed field, cut to the field's width less its terminator.
void CopyField(char* field, size_t width, const char* text)
{
    size_t n = strnlen(text, width - 1);
    memcpy(field, text, n);
    memset(field + n, 0, width - n);
}

template <size_t N>
void CopyField(char (&field)[N], const char* text)
{
    CopyField(field, N, text);
}

BYTE ReadByte(const CString& section, const char* entry, int def)
{
    return BYTE(AfxGetApp()->GetProfileInt(section, entry, def) & 0xFF);
}

template <size_t N>
void ReadText(const CString& section, const char* entry, const char* def, char (&field)[N])
{
    CopyField(field, AfxGetApp()->GetProfileString(section, entry, def));
}

// Reads a secret; a value that cannot be unprotected reads as empty, never as its stored text.
std::string ReadSecret(const CString& section, const char* entry, const char* def)
{
    CString stored = AfxGetApp()->GetProfileString(section, entry, def);
    std::string clear;
    UnprotectSecret(std::string(stored.GetString()), clear);
    return clear;
}

void WriteByte(const CString& section, const char* entry, BYTE value)
{
    AfxGetApp()->WriteProfileInt(section, entry, value);
}

bool WriteText(const CString& section, const char* entry, const char* text)
{
    return AfxGetApp()->WriteProfileString(section, entry, text) != FALSE;
}

// Writes a secret protected; an empty secret is stored empty, and a secret the platform
// refuses to protect is not written at all rather than written in the clear.
bool WriteSecret(const CString& section, const char* entry, const char* clear)
{
    if (!*clear) return WriteText(section, entry, "");
    std::string stored = ProtectSecret(clear);
    return !stored.empty() && WriteText(section, entry, stored.c_str());
}

}  // namespace

CUserConfig::CUserConfig()
{
    memset(&m_modem, 0, sizeof m_modem);
    memset(&m_call, 0, sizeof m_call);
    memset(&m_sms, 0, sizeof m_sms);
    memset(&m_general, 0, sizeof m_general);
    memset(&m_lock, 0, sizeof m_lock);

    char path[MAX_PATH] = {};
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    if (n > 0 && n < MAX_PATH) {
        char* slash = strrchr(path, '\\');
        if (slash) *slash = 0;
        m_programFolder = path;
    }
    char data[MAX_PATH] = {};
    m_haveDataFolder = GetDataFolder(data) > 0;
    if (m_haveDataFolder)
        m_dataFolder = data;
    else
        m_dataFolder = "C:";
}

int CUserConfig::GetDataFolder(char* buffer)
{
    buffer[0] = 0;
    CString maker;
    CString folder;
    // The library comes from the system folder, never from the current one (which becomes a
    // user-writable folder once a user is logged in).
    char system[MAX_PATH] = {};
    UINT sl = GetSystemDirectoryA(system, MAX_PATH);
    HMODULE lib = nullptr;
    if (sl > 0 && sl < MAX_PATH - 16) lib = LoadLibraryA((CString(system) + "\\SHFolder.dll").GetString());
    if (lib) {
        using GetFolderPath = HRESULT(WINAPI*)(HWND, int, HANDLE, DWORD, LPSTR);
        auto fn = reinterpret_cast<GetFolderPath>(
            reinterpret_cast<void*>(GetProcAddress(lib, "SHGetFolderPathA")));
        char appData[MAX_PATH] = {};
        HRESULT hr = fn ? fn(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, appData) : E_FAIL;
        FreeLibrary(lib);
        if (FAILED(hr)) return 0;
        maker = CString(appData) + "\\" + LUMO_COMPANY_KEY;
        folder = maker + "\\DATA";
    } else {
        if (m_programFolder.IsEmpty()) return 0;
        folder = m_programFolder + "\\DATA";
    }
    if (folder.GetLength() >= MAX_PATH) return 0;

    DWORD attributes = GetFileAttributesA(folder);
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        if (!maker.IsEmpty()) CreateDirectoryA(maker, nullptr);
        if (!CreateDirectoryA(folder, nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return 0;
    }
    strcpy(buffer, folder);
    return folder.GetLength();
}

bool CUserConfig::GetCurrentUserName(CString& name)
{
    // The stored name is read but this edition has one user, the operator's.
    name = AfxGetApp()->GetProfileString(kSettings, "Current_User");
    name = LUMO_USER_NAME;
    return !name.IsEmpty();
}

bool CUserConfig::GetApplicationName(CString& name)
{
    name = AfxGetApp()->GetProfileString(kSettings, "Application_name", "Tellaro");
    return !name.IsEmpty();
}

bool CUserConfig::GetCustomerSiteURL(CString& key)
{
    if (key == "nvx_home")
        key = AfxGetApp()->GetProfileString(kSettings, "Customer_Site_URL", LUMO_URL_MAKER_HOME);
    else if (key == "nvx_tech")
        key = AfxGetApp()->GetProfileString(kSettings, "Customer_Site_URL", LUMO_URL_MAKER_SERVICE);
    else if (key == "mero")
        key = LUMO_URL_MERO;
    else if (key == "dorn")
        key = LUMO_URL_DORN;
    else if (key == "selvo")
        key = LUMO_URL_SELVO;
    else if (key == "quorinet")
        key = LUMO_URL_QUORINET;
    return !key.IsEmpty();
}

void CUserConfig::GetHelpFilePath(CString& path)
{
    path = m_programFolder + "\\userguide.pdf";
}

CString CUserConfig::GetDefaultLockCode()
{
    CString code = AfxGetApp()->GetProfileString(kSettings, "Default_Lock_Code", LUMO_DEFAULT_LOCK_CODE);
    // Only four digits are a code: an empty or odd value would let an empty entry open a lock.
    bool digits = code.GetLength() == 4;
    for (int i = 0; digits && i < 4; ++i) digits = code[i] >= '0' && code[i] <= '9';
    return digits ? code : CString(LUMO_DEFAULT_LOCK_CODE);
}

CString CUserConfig::UserSection(const char* name) const
{
    CString section = m_userName + "\\Settings";
    if (*name) section += CString("\\") + name;
    return section;
}

// ---- Modem ----

void CUserConfig::LoadModemSettings()
{
    const CString s = UserSection("Modem");
    ReadText(s, "number", "", m_modem.number);
    ReadText(s, "username", "", m_modem.username);
    CopyField(m_modem.password, ReadSecret(s, "password", "").c_str());
}

void CUserConfig::SaveModemSettings()
{
    const CString s = UserSection("Modem");
    WriteText(s, "number", m_modem.number);
    WriteText(s, "username", m_modem.username);
    WriteSecret(s, "password", m_modem.password);
}

// ---- Call ----

void CUserConfig::LoadCallSettings()
{
    const CString s = UserSection("Call");
    m_call.Option = ReadByte(s, "Option", 127);
    m_call.ring_index = ReadByte(s, "ring_index", 1);
    ReadText(s, "ring_path", "", m_call.ring_path);
    ReadText(s, "intcall_code", "00", m_call.intcall_code);
}

void CUserConfig::SaveCallSettings()
{
    const CString s = UserSection("Call");
    WriteByte(s, "Option", m_call.Option);
    WriteByte(s, "ring_index", m_call.ring_index);
    WriteText(s, "ring_path", m_call.ring_path);
    WriteText(s, "intcall_code", m_call.intcall_code);
}

// ---- Messages ----

void CUserConfig::LoadSmsSettings()
{
    const CString s = UserSection("SMS");
    m_sms.Option = ReadByte(s, "Option", 47);
    m_sms.def_save_location = ReadByte(s, "def_save_location", 2);
    ReadText(s, "def_call_center_num", "*89", m_sms.def_call_center_num);
    for (int i = 0; i < 10; ++i) {
        char name[32];
        snprintf(name, sizeof name, "%s%02d", "sapm_num", i);
        ReadText(s, name, "", m_sms.sapm_num[i]);
        snprintf(name, sizeof name, "%s%02d", "sapm_word", i);
        ReadText(s, name, "", m_sms.sapm_word[i]);
    }
}

void CUserConfig::SaveSmsSettings()
{
    const CString s = UserSection("SMS");
    WriteByte(s, "Option", m_sms.Option);
    WriteByte(s, "def_save_location", m_sms.def_save_location);
    WriteText(s, "def_call_center_num", m_sms.def_call_center_num);
    for (int i = 0; i < 10; ++i) {
        char name[32];
        snprintf(name, sizeof name, "%s%02d", "sapm_num", i);
        WriteText(s, name, m_sms.sapm_num[i]);
        snprintf(name, sizeof name, "%s%02d", "sapm_word", i);
        WriteText(s, name, m_sms.sapm_word[i]);
    }
}

// ---- General ----

void CUserConfig::LoadGeneralSettings()
{
    const CString s = UserSection("General");
    m_general.globalOption = ReadByte(kGeneral, "Option", 0);
    m_general.userOption = ReadByte(s, "Option", 4);
    m_general.Color_idx = ReadByte(s, "Color_idx", 0);
    ReadText(s, "LastConnProfile", "", m_general.LastConnProfile);
    ApplySkinColor(m_general.Color_idx);
    SetAutoStart((m_general.globalOption & 0x02) != 0);
}

void CUserConfig::SaveGeneralSettings()
{
    const CString s = UserSection("General");
    WriteByte(kGeneral, "Option", m_general.globalOption);
    WriteByte(s, "Option", m_general.userOption);
    WriteByte(s, "Color_idx", m_general.Color_idx);
    WriteText(s, "LastConnProfile", m_general.LastConnProfile);
}

// ---- Lock ----

void CUserConfig::LoadLockSettings()
{
    const CString s = UserSection("Lock");
    m_lock.Option = ReadByte(s, "Option", 0);
    // A code that cannot be unprotected is no stored code: the prompt then uses the default.
    std::string code = ReadSecret(s, "code", GetDefaultLockCode());
    CopyField(m_lock.code, code.substr(0, 4).c_str());
}

void CUserConfig::SaveLockSettings()
{
    const CString s = UserSection("Lock");
    WriteByte(s, "Option", m_lock.Option);
    WriteSecret(s, "code", m_lock.code);
}

CUserConfig::LockCodeWrite CUserConfig::StoreLockCodeNow(const char* code)
{
    CopyField(m_lock.code, code);
    if (!m_userDataLoaded || m_userName.IsEmpty()) {
        // The user's blocks are not loaded yet: keep the code and write it once they are.
        CopyField(m_pendingLockCode, code);
        m_lockCodePending = true;
        return LockCodeWrite::keptForLater;
    }
    return WriteSecret(UserSection("Lock"), "code", m_lock.code) ? LockCodeWrite::stored : LockCodeWrite::failed;
}

// ---- Autostart ----

void CUserConfig::SetAutoStart(bool on)
{
    HKEY key = nullptr;
    // The key is not created when it is missing.
    if (RegOpenKeyExA(HKEY_CURRENT_USER, m_runKeyPath, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, &key) != ERROR_SUCCESS)
        return;
    if (on) {
        char path[MAX_PATH] = {};
        DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
        if (n > 0 && n < MAX_PATH) {
            // Quoted, so a path with spaces starts this program and nothing else.
            CString command = CString("\"") + path + "\"";
            RegSetValueExA(key, LUMO_AUTOSTART_VALUE, 0, REG_SZ,
                           reinterpret_cast<const BYTE*>(command.GetString()), DWORD(command.GetLength() + 1));
        }
    } else {
        RegDeleteValueA(key, LUMO_AUTOSTART_VALUE);
    }
    RegCloseKey(key);
}

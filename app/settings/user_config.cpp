// CUserConfig: folders, names and the settings blocks in the registry profile.
#include "user_config.h"

#include <shlobj.h>

#include <cstddef>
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

// ---- The settings blocks ----
//
// Each block is read and written through one table of its values: the entry's name, what
// kind of value it is, the field it fills and its default.

namespace {

enum class ValueKind {
    byte,    // an integer entry, kept as its low byte
    text,    // a string entry, cut to the field's width
    secret,  // a string entry stored protected (see ReadSecret, WriteSecret)
};

struct SettingValue {
    const char* entry;
    ValueKind kind;
    size_t offset;            // of the field in its block
    size_t width;             // of one field (text and secrets)
    int count;                // 1, or a row of fields named entry00, entry01, ...
    const char* textDefault;  // text and secrets; a null secret default: the default lock code
    int byteDefault;
    bool allUsers = false;    // in the section shared by all users rather than the user's
};

#define LUMO_FIELD(Block, field) offsetof(Block, field), sizeof(Block::field)
#define LUMO_ROW(Block, field) \
    offsetof(Block, field), sizeof(Block::field[0]), int(sizeof(Block::field) / sizeof(Block::field[0]))

const SettingValue kModemValues[] = {
    {"number", ValueKind::text, LUMO_FIELD(ModemSettings, number), 1, "", 0},
    {"username", ValueKind::text, LUMO_FIELD(ModemSettings, username), 1, "", 0},
    {"password", ValueKind::secret, LUMO_FIELD(ModemSettings, password), 1, "", 0},
};

const SettingValue kCallValues[] = {
    {"Option", ValueKind::byte, LUMO_FIELD(CallSettings, Option), 1, nullptr, 127},
    {"ring_index", ValueKind::byte, LUMO_FIELD(CallSettings, ring_index), 1, nullptr, 1},
    {"ring_path", ValueKind::text, LUMO_FIELD(CallSettings, ring_path), 1, "", 0},
    {"intcall_code", ValueKind::text, LUMO_FIELD(CallSettings, intcall_code), 1, "00", 0},
};

const SettingValue kSmsValues[] = {
    {"Option", ValueKind::byte, LUMO_FIELD(SmsSettings, Option), 1, nullptr, 47},
    {"def_save_location", ValueKind::byte, LUMO_FIELD(SmsSettings, def_save_location), 1, nullptr, 2},
    {"def_call_center_num", ValueKind::text, LUMO_FIELD(SmsSettings, def_call_center_num), 1, "*89", 0},
    {"sapm_num", ValueKind::text, LUMO_ROW(SmsSettings, sapm_num), "", 0},
    {"sapm_word", ValueKind::text, LUMO_ROW(SmsSettings, sapm_word), "", 0},
};

const SettingValue kGeneralValues[] = {
    {"Option", ValueKind::byte, LUMO_FIELD(GeneralSettings, globalOption), 1, nullptr, 0, true},
    {"Option", ValueKind::byte, LUMO_FIELD(GeneralSettings, userOption), 1, nullptr, 4},
    {"Color_idx", ValueKind::byte, LUMO_FIELD(GeneralSettings, Color_idx), 1, nullptr, 0},
    {"LastConnProfile", ValueKind::text, LUMO_FIELD(GeneralSettings, LastConnProfile), 1, "", 0},
};

const SettingValue kLockValues[] = {
    {"Option", ValueKind::byte, LUMO_FIELD(LockSettings, Option), 1, nullptr, 0},
    // A code that cannot be unprotected is no stored code: the prompt then uses the default.
    {"code", ValueKind::secret, LUMO_FIELD(LockSettings, code), 1, nullptr, 0},
};

#undef LUMO_FIELD
#undef LUMO_ROW

// The entry's name: the row's fields carry their number in two digits.
CString EntryName(const SettingValue& value, int index)
{
    if (value.count == 1) return value.entry;
    char name[32];
    snprintf(name, sizeof name, "%s%02d", value.entry, index);
    return name;
}

// Calls visit(section, entry, value, offset) for every field of a block's values: `user` is
// the user's section of the block, offset the field's place in the block.
template <size_t N, typename Visit>
void ForEachValue(const CString& user, const SettingValue (&values)[N], Visit visit)
{
    for (const SettingValue& value : values) {
        const CString section = value.allUsers ? CString(kGeneral) : user;
        for (int i = 0; i < value.count; ++i)
            visit(section, EntryName(value, i), value, value.offset + i * value.width);
    }
}

// Reads a block's values from the user's section `user` into its fields.
template <size_t N>
void LoadValues(CUserConfig& config, const CString& user, const SettingValue (&values)[N], void* block)
{
    ForEachValue(user, values, [&](const CString& section, const CString& entry, const SettingValue& value,
                                   size_t offset) {
        BYTE* field = static_cast<BYTE*>(block) + offset;
        char* text = reinterpret_cast<char*>(field);
        switch (value.kind) {
        case ValueKind::byte:
            *field = ReadByte(section, entry, value.byteDefault);
            break;
        case ValueKind::text:
            CopyField(text, value.width, AfxGetApp()->GetProfileString(section, entry, value.textDefault));
            break;
        case ValueKind::secret: {
            const CString def = value.textDefault ? CString(value.textDefault) : config.GetDefaultLockCode();
            CopyField(text, value.width, ReadSecret(section, entry, def).c_str());
            break;
        }
        }
    });
}

// Writes a block's values from its fields into the user's section `user`.
template <size_t N>
void SaveValues(const CString& user, const SettingValue (&values)[N], const void* block)
{
    ForEachValue(user, values, [&](const CString& section, const CString& entry, const SettingValue& value,
                                   size_t offset) {
        const BYTE* field = static_cast<const BYTE*>(block) + offset;
        const char* text = reinterpret_cast<const char*>(field);
        switch (value.kind) {
        case ValueKind::byte: WriteByte(section, entry, *field); break;
        case ValueKind::text: WriteText(section, entry, text); break;
        case ValueKind::secret: WriteSecret(section, entry, text); break;
        }
    });
}

}  // namespace

void CUserConfig::LoadModemSettings() { LoadValues(*this, UserSection("Modem"), kModemValues, &m_modem); }
void CUserConfig::SaveModemSettings() { SaveValues(UserSection("Modem"), kModemValues, &m_modem); }
void CUserConfig::LoadCallSettings() { LoadValues(*this, UserSection("Call"), kCallValues, &m_call); }
void CUserConfig::SaveCallSettings() { SaveValues(UserSection("Call"), kCallValues, &m_call); }
void CUserConfig::LoadSmsSettings() { LoadValues(*this, UserSection("SMS"), kSmsValues, &m_sms); }
void CUserConfig::SaveSmsSettings() { SaveValues(UserSection("SMS"), kSmsValues, &m_sms); }

void CUserConfig::LoadGeneralSettings()
{
    LoadValues(*this, UserSection("General"), kGeneralValues, &m_general);
    ApplySkinColor(m_general.Color_idx);
    SetAutoStart((m_general.globalOption & 0x02) != 0);
}

void CUserConfig::SaveGeneralSettings() { SaveValues(UserSection("General"), kGeneralValues, &m_general); }
void CUserConfig::LoadLockSettings() { LoadValues(*this, UserSection("Lock"), kLockValues, &m_lock); }
void CUserConfig::SaveLockSettings() { SaveValues(UserSection("Lock"), kLockValues, &m_lock); }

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

// The settings object against a scratch registry key and a temporary data folder.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "device_packet.h"
#include "groups.h"
#include "person.h"
#include "secret_text.h"
#include "sms_list.h"
#include "temp_folder.h"
#include "user_config.h"

// Drives a CUserConfig through loading, saving, login and exit against a scratch registry key and
// a temporary folder, then compares what reached the registry, the files and the host. The fixture
// points g_app's profile functions at a key named after the process, and the tests seed values
// through g_app but read them back through the plain registry API. RecordingHost answers the
// object's questions from flags and keeps the packets, titles, colours and messages it is given.
// UserConfigLists adds the program-wide phone book, groups and SMS list, which outlive a test and
// so must be unloaded before and after it.
CWinApp g_app("lumo_cfg_test");

namespace {

// Stands in for the program around the settings object. A test sets linkUp and mainWindow to
// choose the path taken, then looks at what was recorded; clearing sent, colors or dataMessages
// separates one step's records from the next.
class RecordingHost : public IUserConfigHost {
public:
    bool IsLinkUp() override { return linkUp; }
    // The packet arrives by reference, so a copy is stored and its bytes can still be checked
    // after the caller's buffer is gone.
    void QueueRequest(const std::vector<uint8_t>& packet) override { sent.push_back(packet); }
    bool HasMainWindow() override { return mainWindow; }
    void SetTitle(const CString& t) override { title = t.GetString(); }
    CString DeviceTextA() override { return "DEV"; }
    void LoadForms() override { ++formLoads; }
    void SaveForms() override { ++formSaves; }
    CString DefaultGroupName() override { return "General"; }
    void ApplySkinColor(int index) override { colors.push_back(index); }
    void ShowDataFileMessage(const CString& text) override { dataMessages.push_back(text.GetString()); }

    // Reduces the recorded packets to their codes in sending order, so that a whole exchange can
    // be compared with one vector.
    std::vector<uint16_t> Codes() const
    {
        std::vector<uint16_t> codes;
        for (const auto& p : sent) codes.push_back(PacketCode(p.data(), p.size()));
        return codes;
    }

    // False by default, so Login takes the path without a modem unless a test raises the flag
    // first.
    bool linkUp = false;
    bool mainWindow = false;
    std::vector<std::vector<uint8_t>> sent;
    std::string title;
    int formLoads = 0;
    int formSaves = 0;
    std::vector<int> colors;
    std::vector<std::string> dataMessages;
};

// Reads through RegGetValueA rather than the profile functions, so the check does not depend on
// the code that wrote the value. A missing value, a value of another type and an empty string all
// come back empty; found tells a successful read of an empty string from a failure.
std::string ReadString(HKEY root, const std::string& path, const char* value, bool* found = nullptr)
{
    char buf[4096] = {};
    // The size counts bytes including the terminator, and keeping one back leaves the last zero of
    // buf in place. A value that does not fit is an error and counts as not found.
    DWORD size = sizeof buf - 1;
    DWORD type = 0;
    LONG rc = RegGetValueA(root, path.c_str(), value, RRF_RT_REG_SZ, &type, buf, &size);
    if (found) *found = rc == ERROR_SUCCESS;
    return rc == ERROR_SUCCESS ? std::string(buf) : std::string();
}

// Here found is required and must not be null. A missing value returns 0, the same as a stored 0,
// so the caller has to look at found as well.
DWORD ReadDword(const std::string& path, const char* value, bool* found)
{
    DWORD v = 0, size = sizeof v;
    *found = RegGetValueA(HKEY_CURRENT_USER, path.c_str(), value, RRF_RT_REG_DWORD, nullptr, &v, &size) ==
             ERROR_SUCCESS;
    return v;
}

// The :: is needed: inside this namespace the one-argument function hides the global one.
// WriteFile and ReadFile below call the Windows functions the same way.
std::string TempFolder(const char* tag) { return ::TempFolder("lumocfg_", tag); }

// Replaces an existing file completely. The length comes from the string object, not from a
// terminator, so contents with zero bytes are written whole.
void WriteFile(const std::string& path, const std::string& bytes)
{
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD n = 0;
    ::WriteFile(h, bytes.data(), DWORD(bytes.size()), &n, nullptr);
    CloseHandle(h);
}

// Returns the text <missing> when the file cannot be opened, which keeps that case apart from an
// empty file. One read takes at most 65536 bytes, and the buffer is then cut to the count really
// read.
std::string ReadFile(const std::string& path)
{
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return "<missing>";
    std::string bytes(1 << 16, '\0');
    DWORD n = 0;
    ::ReadFile(h, &bytes[0], DWORD(bytes.size()), &n, nullptr);
    CloseHandle(h);
    bytes.resize(n);
    return bytes;
}

class UserConfig : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps two test runs at the same time from sharing, and deleting, one key.
        company_ = "LumoCfgTest" + std::to_string(GetCurrentProcessId());
        // Has to come before any profile call: from here on MFC puts the profile under Software,
        // the company name and the application name. appKey_ spells out the same path for the
        // direct reads.
        g_app.SetRegistryKey(company_.c_str());
        appKey_ = "Software\\" + company_ + "\\lumo_cfg_test";
        data_ = TempFolder("data");
        GetCurrentDirectoryA(MAX_PATH, cwd_);
        cfg_.UseDataFolder(data_.c_str());
        // Moves the autostart value under the scratch key, so the user's real Run key is not
        // touched and TearDown removes this one with the rest.
        cfg_.m_runKeyPath = ("Software\\" + company_ + "\\Run").c_str();
        cfg_.SetHost(&host_);
    }
    void TearDown() override
    {
        // Goes back first, because Windows does not remove a folder that is the current folder of
        // a process.
        SetCurrentDirectoryA(cwd_);
        RegDeleteTreeA(HKEY_CURRENT_USER, ("Software\\" + company_).c_str());
        RemoveTree(data_);
    }
    // Turns a profile section into its full path below HKEY_CURRENT_USER; "Settings\\General"
    // becomes appKey_ followed by "\\Settings\\General".
    std::string Section(const std::string& s) const { return appKey_ + "\\" + s; }

    std::string company_;
    std::string appKey_;
    std::string data_;
    char cwd_[MAX_PATH] = {};
    // Declared before cfg_, which is given its address: members are destroyed in reverse order, so
    // the host outlives the object that points to it.
    RecordingHost host_;
    CUserConfig cfg_;
};

// Every value of the registry map with its default, as a first load and save leave it.
TEST_F(UserConfig, EmptyProfileGivesEveryDefaultAndSavesTheWholeMap)
{
    // Set directly, without a login, because the per-user sections begin with this name, as in
    // "MERO\\Settings\\Modem".
    cfg_.m_userName = "MERO";
    cfg_.LoadModemSettings();
    cfg_.LoadCallSettings();
    cfg_.LoadSmsSettings();
    cfg_.LoadGeneralSettings();
    cfg_.LoadLockSettings();
    cfg_.SaveModemSettings();
    cfg_.SaveCallSettings();
    cfg_.SaveSmsSettings();
    cfg_.SaveGeneralSettings();
    cfg_.SaveLockSettings();

    // number decides which default counts; the other default column is a filler of 0 or nullptr
    // and is not read.
    struct Row {
        const char* section;
        const char* value;
        bool number;
        DWORD numberDefault;
        const char* textDefault;
    };
    // General has two Option values: one without a user name, shared by all users with default 0,
    // and one under the user with default 4.
    std::vector<Row> rows = {
        {"MERO\\Settings\\Modem", "number", false, 0, ""},
        {"MERO\\Settings\\Modem", "username", false, 0, ""},
        {"MERO\\Settings\\Modem", "password", false, 0, ""},
        {"MERO\\Settings\\Call", "Option", true, 127, nullptr},
        {"MERO\\Settings\\Call", "ring_index", true, 1, nullptr},
        {"MERO\\Settings\\Call", "ring_path", false, 0, ""},
        {"MERO\\Settings\\Call", "intcall_code", false, 0, "00"},
        {"MERO\\Settings\\SMS", "Option", true, 47, nullptr},
        {"MERO\\Settings\\SMS", "def_save_location", true, 2, nullptr},
        {"MERO\\Settings\\SMS", "def_call_center_num", false, 0, "*89"},
        {"Settings\\General", "Option", true, 0, nullptr},
        {"MERO\\Settings\\General", "Option", true, 4, nullptr},
        {"MERO\\Settings\\General", "Color_idx", true, 0, nullptr},
        {"MERO\\Settings\\General", "LastConnProfile", false, 0, ""},
        {"MERO\\Settings\\Lock", "Option", true, 0, nullptr},
    };
    // The rows hold bare pointers, so the generated names need storage that lasts beyond the loop.
    // Slots 0 to 9 take the numbers and 10 to 19 the words: i = 3 fills names[3] with "sapm_num03"
    // and names[13] with "sapm_word03".
    static char names[20][16];
    for (int i = 0; i < 10; ++i) {
        snprintf(names[i], 16, "sapm_num%02d", i);
        snprintf(names[10 + i], 16, "sapm_word%02d", i);
        rows.push_back({"MERO\\Settings\\SMS", names[i], false, 0, ""});
        rows.push_back({"MERO\\Settings\\SMS", names[10 + i], false, 0, ""});
    }
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.section) + " / " + r.value);
        bool found = false;
        if (r.number) {
            EXPECT_EQ(ReadDword(Section(r.section), r.value, &found), r.numberDefault);
        } else {
            EXPECT_EQ(ReadString(HKEY_CURRENT_USER, Section(r.section), r.value, &found), r.textDefault);
        }
        // Needed beside the comparison: for a default of 0 or an empty text, a value that was
        // never saved would read back as equal.
        EXPECT_TRUE(found);
    }

    // The default lock code is stored protected, never in the clear.
    std::string code = ReadString(HKEY_CURRENT_USER, Section("MERO\\Settings\\Lock"), "code");
    EXPECT_TRUE(IsProtectedSecret(code)) << code;
    std::string clear;
    EXPECT_TRUE(UnprotectSecret(code, clear));
    EXPECT_EQ(clear, "5813");

    EXPECT_EQ(cfg_.m_call.Option, 127);
    EXPECT_STREQ(cfg_.m_sms.def_call_center_num, "*89");
    EXPECT_EQ(cfg_.m_general.userOption, 4);
    EXPECT_STREQ(cfg_.m_lock.code, "5813");
    // Exactly one entry: loading and saving together apply the skin colour once, here the default
    // index 0.
    EXPECT_EQ(host_.colors, std::vector<int>{0});
}

TEST_F(UserConfig, BlocksRoundTripWithLowBytesAndCutFields)
{
    cfg_.m_userName = "MERO";
    // The option is kept as a single byte: of 0x1FF (511) only the low byte 0xFF (255) survives
    // the load.
    g_app.WriteProfileInt("MERO\\Settings\\Call", "Option", 0x1FF);
    g_app.WriteProfileString("MERO\\Settings\\Call", "intcall_code", std::string(40, '7').c_str());
    g_app.WriteProfileString("MERO\\Settings\\SMS", "sapm_num03", std::string(50, '1').c_str());
    cfg_.LoadCallSettings();
    cfg_.LoadSmsSettings();
    EXPECT_EQ(cfg_.m_call.Option, 0xFF);
    // Overlong text is cut to its field and still terminated: 40 sevens become 32 here, and 50
    // ones become 31 in sapm_num below. The two fields differ in capacity.
    EXPECT_EQ(std::string(cfg_.m_call.intcall_code), std::string(32, '7'));
    EXPECT_EQ(std::string(cfg_.m_sms.sapm_num[3]), std::string(31, '1'));

    cfg_.m_call.ring_index = 0;
    strcpy(cfg_.m_call.ring_path, "C:\\tunes\\a.wav");
    strcpy(cfg_.m_sms.sapm_word[9], "lottery");
    strcpy(cfg_.m_modem.password, "s3cret");
    cfg_.m_general.globalOption = 0x01;
    cfg_.m_general.Color_idx = 3;
    cfg_.m_lock.Option = 0x21;
    strcpy(cfg_.m_lock.code, "2468");
    cfg_.SaveCallSettings();
    cfg_.SaveSmsSettings();
    cfg_.SaveModemSettings();
    cfg_.SaveGeneralSettings();
    cfg_.SaveLockSettings();

    // A second object starts without the values set above, so what it holds after loading must
    // have come through the registry.
    CUserConfig other;
    other.m_userName = "MERO";
    // Must be set before LoadGeneralSettings, which applies the autostart bit to this key. Without
    // it the load would act on the object's own default path instead of the scratch key.
    other.m_runKeyPath = cfg_.m_runKeyPath;
    other.LoadCallSettings();
    other.LoadSmsSettings();
    other.LoadModemSettings();
    other.LoadGeneralSettings();
    other.LoadLockSettings();
    // Compares whole blocks, including the bytes behind each terminator. A load that left stale
    // bytes in a text field would fail here even though the visible strings agree.
    EXPECT_EQ(memcmp(&other.m_call, &cfg_.m_call, sizeof(CallSettings)), 0);
    EXPECT_EQ(memcmp(&other.m_sms, &cfg_.m_sms, sizeof(SmsSettings)), 0);
    EXPECT_STREQ(other.m_modem.password, "s3cret");
    EXPECT_EQ(other.m_general.globalOption, 0x01);
    EXPECT_EQ(other.m_general.Color_idx, 3);
    EXPECT_EQ(other.m_lock.Option, 0x21);
    EXPECT_STREQ(other.m_lock.code, "2468");
    // The saved password must not be its clear text, although the load above gave "s3cret" back.
    EXPECT_NE(ReadString(HKEY_CURRENT_USER, Section("MERO\\Settings\\Modem"), "password"), "s3cret");

    // The all-users option is one value whichever user saves it.
    other.m_userName = "SOMEONE";
    // Sets bit 0x02 and clears it again: 0x03 & ~0x02 leaves 0x01, the value expected in the
    // shared section although another user saves it.
    other.m_general.globalOption = 0x02 | 0x01;
    other.m_general.globalOption &= ~0x02;
    other.SaveGeneralSettings();
    bool found = false;
    EXPECT_EQ(ReadDword(Section("Settings\\General"), "Option", &found), 0x01u);
}

TEST_F(UserConfig, SecretsInTheClearAreTakenAndWrittenBackProtected)
{
    cfg_.m_userName = "MERO";
    // Five characters on purpose: the lock code field keeps four, so "97531" loads as "9753", and
    // the save then protects that shortened code.
    g_app.WriteProfileString("MERO\\Settings\\Lock", "code", "97531");
    g_app.WriteProfileString("MERO\\Settings\\Modem", "password", "plain");
    cfg_.LoadLockSettings();
    cfg_.LoadModemSettings();
    EXPECT_STREQ(cfg_.m_lock.code, "9753");
    EXPECT_STREQ(cfg_.m_modem.password, "plain");
    cfg_.SaveLockSettings();
    cfg_.SaveModemSettings();
    std::string code = ReadString(HKEY_CURRENT_USER, Section("MERO\\Settings\\Lock"), "code");
    std::string pass = ReadString(HKEY_CURRENT_USER, Section("MERO\\Settings\\Modem"), "password");
    EXPECT_TRUE(IsProtectedSecret(code));
    EXPECT_TRUE(IsProtectedSecret(pass));
    // Looks for the four kept characters, which would also find the original five-character code
    // if it had stayed in the clear.
    EXPECT_EQ(code.find("9753"), std::string::npos);
}

TEST_F(UserConfig, AProtectedCodeThatCannotBeReadIsNoCode)
{
    cfg_.m_userName = "MERO";
    // A blob from elsewhere (here: a damaged one) must never be taken as a clear code.
    for (const char* stored : {"DPAPI:01000000D08C9DDF0115D1118C7A00C04FC297EB", "DPAPI:0100zz", "DPAPI:"}) {
        SCOPED_TRACE(stored);
        g_app.WriteProfileString("MERO\\Settings\\Lock", "code", stored);
        cfg_.LoadLockSettings();
        EXPECT_STREQ(cfg_.m_lock.code, "");
    }
    // The code a prompt then uses is the setting's default, which a profile may change.
    EXPECT_EQ(std::string(cfg_.GetDefaultLockCode().GetString()), "5813");
    // The second call already sees the new value, so the default is looked up at the time of the
    // call and not remembered from the first one.
    g_app.WriteProfileString("Settings", "Default_Lock_Code", "1357");
    EXPECT_EQ(std::string(cfg_.GetDefaultLockCode().GetString()), "1357");
}

TEST_F(UserConfig, NamesAndSiteKeys)
{
    // The stored name does not decide the result: with "X" in the profile, GetCurrentUserName
    // still gives "MERO".
    g_app.WriteProfileString("Settings", "Current_User", "X");
    CString name;
    EXPECT_TRUE(cfg_.GetCurrentUserName(name));
    EXPECT_STREQ(name, "MERO");
    EXPECT_TRUE(cfg_.GetApplicationName(name));
    EXPECT_STREQ(name, "Tellaro");

    // GetCustomerSiteURL replaces its argument in place. A known key turns into its address, an
    // unknown one such as "elsewhere" comes back unchanged and still counts as success, and an
    // empty one is refused.
    struct Case {
        const char* key;
        const char* url;
        bool ok;
    } cases[] = {
        {"nvx_home", "http://www.norvane.example/", true},
        {"nvx_tech", "http://support.norvane.example/", true},
        {"mero", "http://www.mero.example/", true},
        {"dorn", "http://www.dorn.example/", true},
        {"selvo", "http://www.selvo.example/", true},
        {"quorinet", "http://www.quorinet.example/", true},
        {"elsewhere", "elsewhere", true},
        {"", "", false},
    };
    for (const Case& c : cases) {
        CString s = c.key;
        EXPECT_EQ(cfg_.GetCustomerSiteURL(s), c.ok) << c.key;
        EXPECT_STREQ(s, c.url) << c.key;
    }
    // An address in the profile takes precedence over the key: "nvx_tech" gave its own address in
    // the table above and now gives this one.
    g_app.WriteProfileString("Settings", "Customer_Site_URL", "http://custom.example/");
    CString s = "nvx_tech";
    cfg_.GetCustomerSiteURL(s);
    EXPECT_STREQ(s, "http://custom.example/");
}

TEST_F(UserConfig, AutoStartWritesTheQuotedPathAndRemovesIt)
{
    const std::string runKey = std::string(cfg_.m_runKeyPath.GetString());
    // A missing Run key is not created.
    cfg_.SetAutoStart(true);
    HKEY key = nullptr;
    EXPECT_NE(RegOpenKeyExA(HKEY_CURRENT_USER, runKey.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);

    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, runKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    // A neighbour value, checked at the end to show that removing the autostart entry leaves the
    // rest of the key alone. The length 2 is the letter and its terminator.
    RegSetValueExA(key, "Other", 0, REG_SZ, reinterpret_cast<const BYTE*>("x"), 2);
    RegCloseKey(key);

    cfg_.SetAutoStart(false);   // absent: nothing changes
    // Starts as true so that the check below passes only if ReadString really reported the value
    // as absent.
    bool found = true;
    ReadString(HKEY_CURRENT_USER, runKey, LUMO_AUTOSTART_VALUE, &found);
    EXPECT_FALSE(found);

    cfg_.SetAutoStart(true);
    char exe[MAX_PATH];
    GetModuleFileNameA(nullptr, exe, MAX_PATH);
    // The quotes belong to the stored value; they keep a program path with spaces in one piece
    // when Windows starts it.
    EXPECT_EQ(ReadString(HKEY_CURRENT_USER, runKey, LUMO_AUTOSTART_VALUE, &found), "\"" + std::string(exe) + "\"");

    // Loading the general block applies its autostart bit.
    cfg_.m_userName = "MERO";
    // Bit 0x01 of the shared option means autostart off: with it set, the load removes the value
    // that SetAutoStart(true) wrote above.
    g_app.WriteProfileInt("Settings\\General", "Option", 0x01);
    cfg_.LoadGeneralSettings();
    ReadString(HKEY_CURRENT_USER, runKey, LUMO_AUTOSTART_VALUE, &found);
    EXPECT_FALSE(found);
    EXPECT_EQ(ReadString(HKEY_CURRENT_USER, runKey, "Other"), "x");
}

TEST_F(UserConfig, DataFolderIsFoundWithoutMovingTheCurrentFolder)
{
    char before[MAX_PATH], after[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, before);
    char folder[MAX_PATH];
    int n = cfg_.GetDataFolder(folder);
    GetCurrentDirectoryA(MAX_PATH, after);
    // The result is the path length without the terminator, and the test stops here if it is not
    // positive, before folder is read as a string.
    ASSERT_GT(n, 0);
    EXPECT_EQ(int(strlen(folder)), n);
    EXPECT_NE(std::string(folder).find("\\Norvane\\DATA"), std::string::npos) << folder;
    EXPECT_STREQ(before, after);
    DWORD attributes = GetFileAttributesA(folder);
    // INVALID_FILE_ATTRIBUTES has all bits set and would pass the directory test, so it has to be
    // ruled out first.
    EXPECT_TRUE(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY));
}

// Nothing of a user's stored data is replaced while that data was not loaded.
TEST_F(UserConfig, NothingIsSavedBeforeTheUserDataWasLoaded)
{
    const std::string user = data_ + "\\MERO";
    // The folder gets no network.dat, so Login picks the user and the folder but leaves the data
    // unloaded. That is the state this test is about.
    CreateDirectoryA(user.c_str(), nullptr);
    const std::string pbook = std::string("stored phone book bytes");
    WriteFile(user + "\\pbook.dat", pbook);
    g_app.WriteProfileInt("MERO\\Settings\\Call", "Option", 5);
    std::string codeBefore = ProtectSecret("1111");
    g_app.WriteProfileString("MERO\\Settings\\Lock", "code", codeBefore.c_str());

    EXPECT_EQ(cfg_.Login(), 1);
    EXPECT_STREQ(cfg_.m_userName, "MERO");
    EXPECT_EQ(std::string(cfg_.m_userFolder.GetString()), user);
    EXPECT_FALSE(cfg_.IsUserDataLoaded());
    // Still 0: neither the stored 5 nor the load default 127 has been taken, so a save at this
    // point would overwrite the 5.
    EXPECT_EQ(cfg_.m_call.Option, 0);
    EXPECT_FALSE(cfg_.SaveAll());

    // A lock code entered now is kept, reported as not yet written, and written once loaded.
    EXPECT_EQ(CUserConfig::LockCodeWrite::keptForLater, cfg_.StoreLockCodeNow("4321"));
    EXPECT_EQ(ReadString(HKEY_CURRENT_USER, Section("MERO\\Settings\\Lock"), "code"), codeBefore);
    bool found = false;
    EXPECT_EQ(ReadDword(Section("MERO\\Settings\\Call"), "Option", &found), 5u);
    EXPECT_EQ(ReadFile(user + "\\pbook.dat"), pbook);

    // The name passed in is not the section used: the values checked next come from MERO's keys.
    // The load also has to let the waiting "4321" win over the stored "1111" and write it to the
    // registry.
    cfg_.SetCurrentUser("ANY", false);
    EXPECT_TRUE(cfg_.IsUserDataLoaded());
    EXPECT_EQ(cfg_.m_call.Option, 5);
    EXPECT_STREQ(cfg_.m_lock.code, "4321");
    std::string clear;
    EXPECT_TRUE(UnprotectSecret(ReadString(HKEY_CURRENT_USER, Section("MERO\\Settings\\Lock"), "code"), clear));
    EXPECT_EQ(clear, "4321");
    // The same call now reports stored, since the user's data is loaded and nothing has to wait.
    EXPECT_EQ(CUserConfig::LockCodeWrite::stored, cfg_.StoreLockCodeNow("8642"));

    // A write the registry refuses (here: a key name longer than any key can have) is a failure,
    // and the stored code stays as it was.
    const CString name = cfg_.m_userName;
    cfg_.m_userName = CString('x', 300);
    EXPECT_EQ(CUserConfig::LockCodeWrite::failed, cfg_.StoreLockCodeNow("1357"));
    cfg_.m_userName = name;
    EXPECT_TRUE(UnprotectSecret(ReadString(HKEY_CURRENT_USER, Section("MERO\\Settings\\Lock"), "code"), clear));
    EXPECT_EQ(clear, "8642");
}

// The lists of the user's data files: the program's one set (g_phoneBook, g_smsList, groups).
class UserConfigLists : public UserConfig {
protected:
    // The base comes first because it creates data_, from which user_ is built. With network.dat
    // in the folder, Login loads the user at once without a modem.
    void SetUp() override
    {
        UserConfig::SetUp();
        Forget();
        user_ = data_ + "\\MERO";
        CreateDirectoryA(user_.c_str(), nullptr);
        WriteFile(user_ + "\\network.dat", "x");
    }
    void TearDown() override
    {
        // A test that stops early can leave pbook.dat read-only, and Windows refuses to delete
        // such a file, so the attribute is cleared before the base removes the folder.
        SetFileAttributesA((user_ + "\\pbook.dat").c_str(), FILE_ATTRIBUTE_NORMAL);
        Forget();
        UserConfig::TearDown();
    }
    // Drops the lists from memory, as a program restart would. A load after it has to read the
    // files, so the names found then show what was really on disk.
    static void Forget()
    {
        g_phoneBook.Unload();
        g_phoneBookGroups.Unload();
        g_smsList.Unload();
    }
    static CPerson Contact(const char* name)
    {
        CPerson p;
        p.m_name = name;
        return p;
    }
    static std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        // No step expression: GetNext returns the current contact and moves pos on, until it
        // becomes null after the last one.
        for (POSITION pos = g_phoneBook.GetHeadPosition(); pos != nullptr;)
            names.push_back(g_phoneBook.GetNext(pos).m_name.GetString());
        return names;
    }
    std::string user_;
};

// A save refused by a read-only pbook.dat, then a change of user or a re-login: the user is
// told, the book is not read again over the unsaved contacts, the file stays as it was, and the
// exit saves them once the file can be written.
TEST_F(UserConfigLists, ARefusedSaveIsReportedAndTheUserChangeKeepsTheLists)
{
    struct Case {
        const char* what;
        void (*change)(CUserConfig&);
    };
    const Case cases[] = {
        {"change of user", [](CUserConfig& cfg) { cfg.SetCurrentUser("OTHER", true); }},
        {"re-login", [](CUserConfig& cfg) {
             // The re-login needs a name from the modem; with an empty one, Relogin sends requests
             // instead of changing the user.
             cfg.m_deviceUserName = "SOMEONE";
             cfg.Relogin();
         }},
    };
    for (const Case& c : cases) {
        // The cases share cfg_ and the global lists, so each begins with nothing in memory, no
        // phone book file and no old messages.
        Forget();
        DeleteFileA((user_ + "\\pbook.dat").c_str());
        host_.dataMessages.clear();
        cfg_.Login();
        ASSERT_TRUE(cfg_.IsUserDataLoaded()) << c.what;
        g_phoneBook.AddTail(Contact("Ann"));
        ASSERT_TRUE(cfg_.SaveAll()) << c.what;
        // Only Ann has been saved so far. These bytes are the yardstick for the file staying
        // untouched once it is read-only and Bob has been added.
        const std::string stored = ReadFile(user_ + "\\pbook.dat");
        ASSERT_TRUE(SetFileAttributesA((user_ + "\\pbook.dat").c_str(), FILE_ATTRIBUTE_READONLY)) << c.what;

        g_phoneBook.AddTail(Contact("Bob"));
        c.change(cfg_);
        ASSERT_EQ(host_.dataMessages.size(), 1u) << c.what;
        const std::string& told = host_.dataMessages[0];
        EXPECT_NE(told.find(user_ + "\\pbook.dat"), std::string::npos) << c.what << ": " << told;
        EXPECT_NE(told.find("read-only"), std::string::npos) << c.what << ": " << told;
        EXPECT_NE(told.find("stays in the program"), std::string::npos) << c.what << ": " << told;
        // Bob is the proof: the file holds only Ann, so reading the book again would have lost
        // him.
        EXPECT_EQ(Names(), (std::vector<std::string>{"Ann", "Bob"})) << c.what;
        EXPECT_EQ(ReadFile(user_ + "\\pbook.dat"), stored) << c.what;

        // Still read-only at exit: the exit says so. Writable again: the exit saves both.
        EXPECT_NE(std::string(cfg_.SaveAtExit().GetString()).find("pbook.dat"), std::string::npos) << c.what;
        SetFileAttributesA((user_ + "\\pbook.dat").c_str(), FILE_ATTRIBUTE_NORMAL);
        EXPECT_TRUE(cfg_.SaveAtExit().IsEmpty()) << c.what;
        // Without this, the comparison below could be met by the contacts still in memory rather
        // than by the saved file.
        Forget();
        cfg_.LoadAll();
        EXPECT_EQ(Names(), (std::vector<std::string>{"Ann", "Bob"})) << c.what;
    }
}

// Damaged files at the user's load: one message names each file, where it was kept and what
// happens; the phone book's part begins with message 103's text.
TEST_F(UserConfigLists, DamagedFilesAreReportedAtTheLoad)
{
    // Zero bytes long, which is less than even an empty book: the sound file written at the end of
    // this test has two.
    WriteFile(user_ + "\\pbook.dat", "");
    WriteFile(user_ + "\\sms.dat", std::string("\x01\x00", 2));
    cfg_.Login();
    ASSERT_TRUE(cfg_.IsUserDataLoaded());
    ASSERT_EQ(host_.dataMessages.size(), 1u);
    const std::string& told = host_.dataMessages[0];
    // Position 0, so the message must begin with this text and not merely contain it.
    EXPECT_EQ(told.find("The phone book file could not be read.\r\n"), 0u) << told;
    EXPECT_NE(told.find("kept as " + user_ + "\\pbook.dat.damaged"), std::string::npos) << told;
    EXPECT_NE(told.find("kept as " + user_ + "\\sms.dat.damaged"), std::string::npos) << told;
    // The copy set aside holds the damaged bytes unchanged.
    EXPECT_EQ(ReadFile(user_ + "\\sms.dat.damaged"), std::string("\x01\x00", 2));

    // The book saves anew: the exit writes a sound, empty pbook.dat.
    EXPECT_TRUE(cfg_.SaveAtExit().IsEmpty());
    EXPECT_EQ(ReadFile(user_ + "\\pbook.dat"), std::string("\0\0", 2));
}

// Contacts and group names entered before the user's data was loaded (no modem, no profiles)
// join the stored book and groups at exit rather than vanish; the settings stay as stored.
TEST_F(UserConfigLists, EntriesMadeBeforeTheUserWasLoadedAreSavedAtExit)
{
    struct Case {
        const char* what;
        bool contact, group;
    };
    // Contacts and group names are tried alone and together, so that either one by itself must be
    // enough to trigger the save at exit.
    const Case cases[] = {{"a contact", true, false}, {"a group name", false, true}, {"both", true, true}};
    for (const Case& c : cases) {
        Forget();
        // Removes the file SetUp created; with it present, Login would load the user and the case
        // would not arise.
        DeleteFileA((user_ + "\\network.dat").c_str());
        // One contact written by hand: seven leading bytes, the last being the name's length 6,
        // then the six letters, 13 in all, followed by 12 zero bytes. The explicit length is
        // needed because the literal contains zeros.
        WriteFile(user_ + "\\pbook.dat", std::string("\x01\x00\0\0\0\0\x06Stored", 13) + std::string(12, '\0'));
        WriteFile(user_ + "\\group.dat", "G,Family,,,,,,,,,,,,,,,,,,,\r\r\n");
        CUserConfig cfg;   // a program started without the modem
        cfg.UseDataFolder(data_.c_str());
        cfg.SetHost(&host_);
        cfg.Login();
        ASSERT_FALSE(cfg.IsUserDataLoaded()) << c.what;
        if (c.contact)
            g_phoneBook.AddTail(Contact("Typed"));
        if (c.group)
            g_phoneBookGroups.m_groupNames[2] = "Work";
        EXPECT_TRUE(cfg.SaveAtExit().IsEmpty()) << c.what;
        Forget();
        cfg.LoadAll();
        // The order matters too: the typed contact comes after the stored one. "Work" likewise
        // goes into slot 2, which is empty in the stored file, so "Family" in slot 1 must survive.
        EXPECT_EQ(Names(), c.contact ? (std::vector<std::string>{"Stored", "Typed"}) : std::vector<std::string>{"Stored"})
            << c.what;
        EXPECT_STREQ("Family", g_phoneBookGroups.m_groupNames[1]) << c.what;
        EXPECT_STREQ(c.group ? "Work" : "", g_phoneBookGroups.m_groupNames[2]) << c.what;
    }
}

TEST_F(UserConfig, NetworkFileLoadsTheUserAtOnceWithTitle)
{
    const std::string user = data_ + "\\MERO";
    CreateDirectoryA(user.c_str(), nullptr);
    WriteFile(user + "\\network.dat", "x");
    host_.mainWindow = true;
    cfg_.Login();
    EXPECT_TRUE(cfg_.IsUserDataLoaded());
    // The title joins the application name, the host's device text and the user name; the host
    // reports a main window here, which gives the title somewhere to go.
    EXPECT_EQ(host_.title, "Tellaro - [DEV:MERO]");
    EXPECT_EQ(host_.formLoads, 1);
    EXPECT_EQ(cfg_.m_call.Option, 127);

    // With the link up the login waits for the modem's user.
    CUserConfig linked;
    RecordingHost up;
    up.linkUp = true;
    linked.SetHost(&up);
    linked.UseDataFolder(data_.c_str());
    linked.Login();
    EXPECT_TRUE(linked.m_userName.IsEmpty());
    EXPECT_FALSE(linked.IsUserDataLoaded());
}

TEST_F(UserConfig, LoginCycleWithTheModem)
{
    host_.linkUp = true;
    // No user on the modem: requests 9 and 6, a bounded number of times in a row.
    for (int i = 0; i < 20; ++i) cfg_.Relogin();
    std::vector<uint16_t> codes = host_.Codes();
    // Each attempt sends two requests, so 20 calls would give 40 codes without the limit. Reaching
    // exactly twice kMaxLoginRetries shows that the later calls sent nothing.
    ASSERT_EQ(codes.size(), size_t(2 * CUserConfig::kMaxLoginRetries));
    EXPECT_EQ(codes[0], 9);
    EXPECT_EQ(codes[1], 6);
    EXPECT_EQ(host_.sent[0].size(), 32u);
    EXPECT_EQ(host_.sent[0][4], 4);   // 16-bit length of "MERO"
    // The text follows the four header bytes and the two length bytes, so it fills bytes 6 to 9.
    EXPECT_EQ(std::string(host_.sent[0].begin() + 6, host_.sent[0].begin() + 10), "MERO");

    // A new start of the link may ask again.
    host_.sent.clear();
    // Starts the count of attempts afresh; the limit was used up above, and without this call
    // Relogin would send nothing.
    cfg_.OnLinkStarted();
    cfg_.Relogin();
    EXPECT_EQ(host_.Codes(), (std::vector<uint16_t>{9, 6}));

    // A name: the user's data is loaded and the program registers as "MERO" with no password.
    host_.sent.clear();
    // A name from the modem only has to be present: the user loaded and registered is still
    // "MERO", not "SOMEBODY".
    cfg_.m_deviceUserName = "SOMEBODY";
    cfg_.Relogin();
    EXPECT_TRUE(cfg_.IsUserDataLoaded());
    EXPECT_STREQ(cfg_.m_userName, "MERO");
    ASSERT_EQ(host_.Codes(), std::vector<uint16_t>{5});
    const auto& p = host_.sent[0];
    EXPECT_EQ(p.size(), 30u);
    // This packet has a one-byte length, so its text starts at byte 5, one earlier than in request
    // 9.
    EXPECT_EQ(p[4], 4);
    EXPECT_EQ(std::string(p.begin() + 5, p.begin() + 9), "MERO");
    EXPECT_EQ(ReadString(HKEY_CURRENT_USER, Section("Settings"), "Current_User"), "MERO");
}

TEST_F(UserConfig, UserFoldersWithProfilesAreListed)
{
    // EMPTY gets no network.dat and loose.txt is not a folder, so of the four entries in the data
    // folder two are listed.
    for (const char* name : {"ANNA", "BORIS", "EMPTY"}) CreateDirectoryA((data_ + "\\" + name).c_str(), nullptr);
    WriteFile(data_ + "\\ANNA\\network.dat", "p");
    WriteFile(data_ + "\\BORIS\\network.dat", "p");
    WriteFile(data_ + "\\loose.txt", "p");
    CString names = "old";
    EXPECT_EQ(cfg_.ListUserFolders(names), 2);
    std::string joined = names.GetString();
    // The folders come in the order the file system gives them, so either sequence is accepted.
    EXPECT_TRUE(joined == "ANNA|BORIS" || joined == "BORIS|ANNA") << joined;

    CUserConfig none;
    none.UseDataFolder("");
    names = "kept";
    EXPECT_EQ(none.ListUserFolders(names), 0);
    // When nothing is listed, the argument keeps its text, whereas the successful call above
    // replaced "old".
    EXPECT_STREQ(names, "kept");
}

TEST_F(UserConfig, StartupQueriesInOrder)
{
    // The order is fixed in both runs; without a card, the four queries 62, 63, 92 and 93 drop out
    // and the rest keep their places.
    for (bool card : {true, false}) {
        SCOPED_TRACE(card);
        host_.sent.clear();
        cfg_.m_fastWatchdog = 0;
        cfg_.SendStartupQueries(card);
        std::vector<std::pair<uint16_t, int>> expected;   // code, byte 4 (-1: header only)
        for (int i = 0; i <= 4; ++i) expected.push_back({36, i});
        expected.push_back({105, -1});
        for (int i = 0; i <= 5; ++i) expected.push_back({150, i});
        for (int g = 1; g <= 19; ++g) expected.push_back({72, g});
        if (card) {
            expected.push_back({62, -1});
            expected.push_back({63, -1});
        }
        expected.push_back({61, -1});
        if (card) expected.push_back({92, 0});
        for (int b : {1, 2, 0}) expected.push_back({91, b});
        if (card) expected.push_back({93, 0});
        for (int l = 0; l <= 2; ++l) expected.push_back({180, l});
        expected.push_back({17, -1});
        expected.push_back({4, -1});
        // Checks the table itself: 5 + 1 + 6 + 19 + 2 + 1 + 1 + 3 + 1 + 3 + 2 makes 44 with a
        // card, and four fewer without.
        ASSERT_EQ(expected.size(), card ? 44u : 40u);
        // An assert, because the loop below indexes sent by the positions of expected.
        ASSERT_EQ(host_.sent.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            const auto& p = host_.sent[i];
            EXPECT_EQ(PacketCode(p.data(), p.size()), expected[i].first) << i;
            if (expected[i].second < 0)
                EXPECT_EQ(p.size(), 4u) << i;
            else
                EXPECT_EQ(p[4], expected[i].second) << i;
        }
        // Was set to 0 before the call, so the queries themselves must have switched it on.
        EXPECT_EQ(cfg_.m_fastWatchdog, 1);
    }
}

TEST_F(UserConfig, OptionChangesSentToTheModem)
{
    cfg_.m_call.Option = 127;
    CallSettings call = cfg_.m_call;
    cfg_.ApplyCallOptions(call);
    // Applying the options already in force sends nothing; only changed bits cause packets.
    EXPECT_TRUE(host_.sent.empty());

    call.Option = 127 & ~0x40;
    cfg_.ApplyCallOptions(call);
    ASSERT_EQ(host_.sent.size(), 1u);
    // The first two bytes are copied from the packet itself and so always match. Checked are the
    // code 37, low byte first, then the option's index 4 and its new state 0.
    EXPECT_EQ(host_.sent[0], (std::vector<uint8_t>{host_.sent[0][0], host_.sent[0][1], 37, 0, 4, 0}));

    host_.sent.clear();
    call.Option = 0x40 | 0x10 | 0x07;   // from 0x3F: 0x08 off, 0x10 stays, 0x20 off, 0x40 on
    cfg_.ApplyCallOptions(call);
    std::vector<std::pair<int, int>> got;
    // Byte 4 is the index and byte 5 the state. 0x3F to 0x57 changes 0x08, 0x20 and 0x40, sent as
    // indexes 0, 2 and 4. The index does not simply follow the bit position: 0x40 goes out as 4,
    // not 3.
    for (const auto& p : host_.sent) got.push_back({p[4], p[5]});
    EXPECT_EQ(got, (std::vector<std::pair<int, int>>{{0, 0}, {2, 0}, {4, 1}}));
    EXPECT_EQ(cfg_.m_call.Option, call.Option);

    host_.sent.clear();
    LockSettings lock = {0x05, "1234"};
    cfg_.ApplyLockOptions(lock);
    // One packet goes out for each of the seven lock bits, set or not. 0x05 is binary 101, so
    // packets 0 and 2 carry 1 and the other five carry 0.
    ASSERT_EQ(host_.sent.size(), 7u);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(host_.sent[i][2], 151);
        EXPECT_EQ(host_.sent[i][4], i);
        EXPECT_EQ(host_.sent[i][5], (0x05 >> i) & 1);
    }
    EXPECT_STREQ(cfg_.m_lock.code, "1234");

    host_.sent.clear();
    host_.colors.clear();
    GeneralSettings general = cfg_.m_general;
    // Flipping one bit must give one packet, with the bit's position 3 in byte 4. The new colour
    // goes to the host and adds no packet.
    general.userOption ^= 0x08;
    general.Color_idx = 2;
    cfg_.ApplyGeneralOptions(general);
    ASSERT_EQ(host_.sent.size(), 1u);
    EXPECT_EQ(host_.sent[0][4], 3);
    EXPECT_EQ(host_.colors, std::vector<int>{2});

    int r, g, b;
    // Colours 0 and 5 lie just outside the range that has a shift, 1 and 4 at its ends. r, g and b
    // start without values, so they are read only after a call that returned true.
    EXPECT_FALSE(CUserConfig::SkinColorShift(0, r, g, b));
    EXPECT_FALSE(CUserConfig::SkinColorShift(5, r, g, b));
    ASSERT_TRUE(CUserConfig::SkinColorShift(1, r, g, b));
    EXPECT_EQ(std::vector<int>({r, g, b}), std::vector<int>({53, 11, -24}));
    ASSERT_TRUE(CUserConfig::SkinColorShift(4, r, g, b));
    EXPECT_EQ(std::vector<int>({r, g, b}), std::vector<int>({-6, -1, 44}));
}

}  // namespace

// Runs without the fixture, so the object has neither host nor data folder. Values set through the
// globals are read through the members and the other way round, showing that both names reach one
// state; the :: marks the global side.
TEST(UserConfigCard, PinStateIsTheLinksCardState)
{
    CUserConfig cfg;
    ::g_pinStatus.Set(PinStatus{0, 2, 9});
    ::g_pinVerifyMode = 1;
    EXPECT_EQ(cfg.g_pinStatus.Get().pinLeft, 2);
    EXPECT_EQ(cfg.g_pinVerifyMode.load(), 1);
    cfg.g_pinVerifyMode = 0;
    EXPECT_EQ(::g_pinVerifyMode.load(), 0);
    // A new object starts with this one at 1, unlike the two below.
    EXPECT_EQ(cfg.m_lockChanged, 1);
    EXPECT_EQ(cfg.m_skipSaveOnExit, 0);
    EXPECT_EQ(cfg.m_cardRejected, 0);
}

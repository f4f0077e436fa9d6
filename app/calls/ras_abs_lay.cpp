// CRasAbsLay.
#include "ras_abs_lay.h"

#include <mbstring.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "event_message.h"
#include "proto_requests.h"

namespace {

// The one host record shared by the dialing code and the RAS callback, built on first use. Until
// SetRasLayHost replaces it there is no main window, so RasDialNotify does nothing, messages
// appear in plain message boxes, and requests are turned down.
RasLayHost& Host()
{
    static RasLayHost host{
        [] { return HWND(nullptr); },
        [](const char* text, UINT flags) { return ::MessageBoxA(nullptr, text, "LUMO", flags); },
        [](UINT id, UINT flags) {
            char text[32];
            wsprintfA(text, "Message %u", id);
            return ::MessageBoxA(nullptr, text, "LUMO", flags);
        },
        [](const std::vector<uint8_t>&) { return false; },
    };
    return host;
}

// Copies text into a RAS record field, which the caller has checked it fits.
template <size_t N>
void Put(CHAR (&field)[N], const std::string& text)
{
    // lstrcpynA writes at most N - 1 characters and a terminator, so a longer text would be cut
    // silently; FitsRasRecords rules that out for the profile's own values.
    lstrcpynA(field, text.c_str(), int(N));
}

constexpr DWORD kDataCallHangUp = 2;

}  // namespace

// Replaces all the callbacks at once. RasDialNotify holds a reference to this record while it
// runs, so install the host before a dial starts.
void SetRasLayHost(RasLayHost host) { Host() = std::move(host); }

const RasLayHost& GetRasLayHost() { return Host(); }

CRasAbsLay::CRasAbsLay() = default;

CRasAbsLay::~CRasAbsLay() = default;

// Turns a profile name into a phone book entry name by putting a space for each replaced
// character: A/B-1 becomes A B 1. The length never changes, which is why Dial can check the
// unconverted name against the RAS limit. Null gives an empty name.
std::string CRasAbsLay::EntryNameOf(const char* profileName)
{
    std::string name = profileName != nullptr ? profileName : "";
    const unsigned char* text = reinterpret_cast<const unsigned char*>(name.c_str());
    // Walk character by character, so that a trail byte of a double-byte character is never taken
    // for one of the characters replaced.
    for (size_t at = 0; at < name.size();) {
        // A lead byte with nothing behind it is not skipped as a pair but handled as a single
        // character, which keeps the index inside the name.
        if (_ismbblead(text[at]) && at + 1 < name.size()) {
            at += 2;
            continue;
        }
        if (std::strchr("|<>?*\\/-", name[at]) != nullptr) name[at] = ' ';
        ++at;
    }
    return name;
}

// The RAS arrays are one character longer than these limits, so a value of exactly the maximum
// length still has room for its terminator.
bool CRasAbsLay::FitsRasRecords(const RasDialProfile& p)
{
    return p.name.size() <= RAS_MaxEntryName && p.phone.size() <= RAS_MaxPhoneNumber && p.user.size() <= UNLEN &&
           p.password.size() <= PWLEN;
}

void CRasAbsLay::ParseIpAddress(const char* text, RASIPADDR& address)
{
    std::memset(&address, 0, sizeof address);
    if (text == nullptr) return;
    BYTE* out[4] = {&address.a, &address.b, &address.c, &address.d};
    const char* piece = text;
    for (int i = 0; i < 4; ++i) {
        *out[i] = BYTE(std::strtol(piece, nullptr, 10) & 0xFF);
        const char* dot = std::strchr(piece, '.');
        if (dot == nullptr) break;
        piece = dot + 1;
    }
}

BOOL CRasAbsLay::FindModemDevice(std::string& deviceName)
{
    DWORD bytes = 0, count = 0;
    // The first call has no buffer and only asks for the size needed, so its error result is
    // expected and not looked at.
    RasEnumDevicesA(nullptr, &bytes, &count);
    if (bytes < sizeof(RASDEVINFOA)) return FALSE;
    const size_t n = bytes / sizeof(RASDEVINFOA) + 1;
    std::unique_ptr<RASDEVINFOA[]> devices(new RASDEVINFOA[n]());
    // RAS reads the structure size from the first record to learn which layout the caller uses;
    // without it the call fails.
    devices[0].dwSize = sizeof(RASDEVINFOA);
    if (RasEnumDevicesA(devices.get(), &bytes, &count) != 0) return FALSE;
    for (DWORD i = 0; i < count && i < n; ++i) {
        if (lstrcmpiA(devices[i].szDeviceType, RASDT_Modem) != 0) continue;
        deviceName = devices[i].szDeviceName;
        // The length leaves out the terminator, so this is a case-sensitive prefix match and any
        // ending is accepted. The name in deviceName counts only when the result is TRUE, because
        // modems that do not match are written there too.
        if (std::strncmp(devices[i].szDeviceName, kModemDevicePrefix, sizeof kModemDevicePrefix - 1) == 0)
            return TRUE;
    }
    return FALSE;
}

// Adds a minimal entry unless the phone book already has one of that name. An existing entry is
// left untouched and reported through existed, so that PrepareEntry knows to bring it up to date.
BOOL CRasAbsLay::CreateEntry(bool& existed)
{
    existed = RasValidateEntryNameA(nullptr, m_strEntryName.c_str()) == ERROR_ALREADY_EXISTS;
    if (existed) return TRUE;
    std::unique_ptr<RASENTRYA> entry(new RASENTRYA());
    entry->dwSize = kRasEntrySize;
    Put(entry->szLocalPhoneNumber, m_strPhoneNumber);
    entry->dwfNetProtocols = RASNP_Ip;
    entry->dwFramingProtocol = RASFP_Ppp;
    Put(entry->szDeviceType, RASDT_Modem);
    Put(entry->szDeviceName, m_strDeviceName);
    return RasSetEntryPropertiesA(nullptr, m_strEntryName.c_str(), entry.get(), kRasEntrySize, nullptr, 0) == 0;
}

namespace {

// Reads the entry of that name from the default phone book in its NT 4.0 layout.
bool ReadEntry(const std::string& name, RASENTRYA& entry)
{
    entry.dwSize = kRasEntrySize;
    DWORD size = kRasEntrySize;
    BYTE deviceInfo[1] = {};
    DWORD deviceInfoSize = sizeof deviceInfo;
    return RasGetEntryPropertiesA(nullptr, name.c_str(), &entry, &size, deviceInfo, &deviceInfoSize) == 0;
}

bool WriteEntry(const std::string& name, RASENTRYA& entry)
{
    entry.dwSize = kRasEntrySize;
    return RasSetEntryPropertiesA(nullptr, name.c_str(), &entry, kRasEntrySize, nullptr, 0) == 0;
}

}  // namespace

// Reads the entry, changes only the device and the number where they differ, and writes it back,
// so the other settings in the entry survive.
BOOL CRasAbsLay::UpdateEntry()
{
    std::unique_ptr<RASENTRYA> entry(new RASENTRYA());
    if (!ReadEntry(m_strEntryName, *entry)) return FALSE;
    if (m_strDeviceName != entry->szDeviceName) Put(entry->szDeviceName, m_strDeviceName);
    if (m_strPhoneNumber != entry->szLocalPhoneNumber) Put(entry->szLocalPhoneNumber, m_strPhoneNumber);
    return WriteEntry(m_strEntryName, *entry);
}

BOOL CRasAbsLay::SetEntryOptions()
{
    std::unique_ptr<RASENTRYA> entry(new RASENTRYA());
    if (!ReadEntry(m_strEntryName, *entry)) return FALSE;
    // The bits are added to the options already stored; none is cleared.
    entry->dwfOptions |= kEntryPrepareOptions;
    return WriteEntry(m_strEntryName, *entry);
}

BOOL CRasAbsLay::PrepareEntry()
{
    bool existed = false;
    CreateEntry(existed);   // a failed creation shows in the options step
    if (existed && !UpdateEntry()) return FALSE;
    return SetEntryOptions();
}

// PrepareEntry works on the member strings, the rest on the arguments, so the members must be set
// beforehand to the same entry, device and number, as Dial does. The second step then writes a
// complete entry built from zero, which replaces the options stored by the first. The texts for
// name, number, user, password and device must not be null.
BOOL CRasAbsLay::SetEntryProperties(const char* entryName, const char* phoneNumber, const char* userName,
                                    const char* password, int staticIp, const char* ipAddress, const char* winsAddress,
                                    const char* winsAltAddress, int nameServers, const char* dnsAddress,
                                    const char* dnsAltAddress, int encryptedPassword, const char* deviceName)
{
    if (!PrepareEntry()) return FALSE;

    std::unique_ptr<RASENTRYA> entry(new RASENTRYA());
    entry->dwSize = kRasEntrySize;
    entry->dwfOptions = kEntryBaseOptions;
    if (staticIp != 0) entry->dwfOptions |= RASEO_SpecificIpAddr;
    if (nameServers != 0) entry->dwfOptions |= RASEO_SpecificNameServers;
    if (encryptedPassword != 0) entry->dwfOptions |= RASEO_RequireEncryptedPw;
    // Country and area codes are not used (RASEO_UseCountryAndAreaCodes stays clear): RAS dials
    // the number as it stands.
    entry->dwCountryID = 34;
    entry->dwCountryCode = 34;
    Put(entry->szAreaCode, " ");
    Put(entry->szLocalPhoneNumber, phoneNumber);
    // The address fields are filled only along with their option bit; otherwise they stay zero and
    // the server assigns the values.
    if (staticIp != 0) ParseIpAddress(ipAddress, entry->ipaddr);
    if (nameServers != 0) {
        ParseIpAddress(dnsAddress, entry->ipaddrDns);
        ParseIpAddress(dnsAltAddress, entry->ipaddrDnsAlt);
        ParseIpAddress(winsAddress, entry->ipaddrWins);
        ParseIpAddress(winsAltAddress, entry->ipaddrWinsAlt);
    }
    entry->dwfNetProtocols = RASNP_Ip;
    entry->dwFramingProtocol = RASFP_Ppp;
    Put(entry->szDeviceType, RASDT_Modem);
    Put(entry->szDeviceName, deviceName);
    if (RasSetEntryPropertiesA(nullptr, entryName, entry.get(), kRasEntrySize, nullptr, 0) != 0) return FALSE;

    RASDIALPARAMSA params{};
    params.dwSize = kRasDialParamsSize;
    Put(params.szEntryName, entryName);
    Put(params.szUserName, userName);
    Put(params.szPassword, password);
    // FALSE stores the password with the entry instead of removing it. A failure here does not
    // stop the dial, because Dial hands the credentials to RasDial itself.
    RasSetEntryDialParamsA(nullptr, &params, FALSE);
    // SecureZeroMemory is used because a plain memset on a buffer that is not read again may be
    // optimised away.
    SecureZeroMemory(params.szPassword, sizeof params.szPassword);
    return TRUE;
}

// Gathers the separate arguments into a profile for the other overload, turning null texts into
// empty ones.
BOOL CRasAbsLay::Dial(const char* entryName, const char* phoneNumber, const char* userName, const char* password,
                      int staticIp, const char* ipAddress, const char* winsAddress, const char* winsAltAddress,
                      int nameServers, const char* dnsAddress, const char* dnsAltAddress, int encryptedPassword)
{
    auto text = [](const char* s) { return std::string(s != nullptr ? s : ""); };
    RasDialProfile p;
    p.name = text(entryName);
    p.phone = text(phoneNumber);
    p.user = text(userName);
    p.password = text(password);
    p.staticIp = staticIp;
    p.ip = text(ipAddress);
    p.wins = text(winsAddress);
    p.winsAlt = text(winsAltAddress);
    p.nameServers = nameServers;
    p.dns = text(dnsAddress);
    p.dnsAlt = text(dnsAltAddress);
    p.encryptedPassword = encryptedPassword;
    return Dial(p);
}

// Checks the modem and the field widths before touching the members or the phone book, so a
// refused profile changes neither. TRUE means only that dialing has started; RasDialNotify reports
// how it ends.
BOOL CRasAbsLay::Dial(const RasDialProfile& p)
{
    const std::string entryName = EntryNameOf(p.name.c_str());
    std::string device;
    if (!FindModemDevice(device)) {
        Host().showId(kMsgNoModemDevice, MB_OK | MB_ICONERROR);
        return FALSE;
    }
    // Values wider than RAS's records would be cut into another profile's credentials or number:
    // such a profile is refused as an entry RAS cannot take.
    if (!FitsRasRecords(p)) {
        Host().showId(kMsgEntryFailed, MB_OK | MB_ICONERROR);
        return FALSE;
    }
    // These must be set before SetEntryProperties, whose preparation step reads them.
    m_strEntryName = entryName;
    m_strDeviceName = device;
    m_strPhoneNumber = p.phone;
    m_strUserName = p.user;
    m_strPassword = p.password;
    if (!SetEntryProperties(entryName.c_str(), p.phone.c_str(), p.user.c_str(), p.password.c_str(), p.staticIp,
                            p.ip.c_str(), p.wins.c_str(), p.winsAlt.c_str(), p.nameServers, p.dns.c_str(),
                            p.dnsAlt.c_str(), p.encryptedPassword, device.c_str())) {
        Host().showId(kMsgEntryFailed, MB_OK | MB_ICONERROR);
        return FALSE;
    }

    RASDIALPARAMSA params{};
    params.dwSize = kRasDialParamsSize;
    Put(params.szEntryName, m_strEntryName);
    Put(params.szPhoneNumber, m_strPhoneNumber);
    Put(params.szUserName, m_strUserName);
    Put(params.szPassword, m_strPassword);
    params.dwSubEntry = 1;
    params.dwCallbackId = 0;
    // RasDial requires the handle to be null before the call.
    m_hRasConn = nullptr;
    // With a callback given, RasDial returns at once and works in the background. Notifier type 0
    // selects the callback form with message, state and error that RasDialNotify has.
    const DWORD result = RasDialA(nullptr, nullptr, &params, 0, reinterpret_cast<LPVOID>(&RasDialNotify), &m_hRasConn);
    SecureZeroMemory(params.szPassword, sizeof params.szPassword);
    if (result == 0) return TRUE;
    // RasDial can hand back a handle even when it fails, and the port stays in use until that
    // handle is hung up.
    if (m_hRasConn != nullptr) RasHangUpA(m_hRasConn);
    m_hRasConn = nullptr;
    return FALSE;
}

BOOL CRasAbsLay::HangUp()
{
    if (m_hRasConn == nullptr) return TRUE;
    const HRASCONN connection = m_hRasConn;
    RasClearConnectionStatistics(connection);
    RasHangUpA(connection);
    // Cleared before the wait, because a message handled during it could call HangUp again; that
    // call then finds no connection and returns at once.
    m_hRasConn = nullptr;

    // RAS closes the port after RasHangUp returns; a dial before then finds it busy. Wait until
    // RAS no longer knows the connection, handling messages sent to this thread meanwhile (the
    // notifier may be waiting on one).
    const DWORD start = GetTickCount();
    for (;;) {
        RASCONNSTATUSA status{};
        status.dwSize = sizeof status;
        if (RasGetConnectStatusA(connection, &status) == ERROR_INVALID_HANDLE) break;
        // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
        // is 32 ms. The limit keeps a connection that RAS never releases from blocking the caller
        // for good.
        if (GetTickCount() - start >= kHangUpWaitMs) break;
        MSG msg;
        // Peeking delivers messages sent from other threads, while PM_NOREMOVE leaves posted ones
        // in the queue for the normal message loop.
        PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        Sleep(20);
    }

    // The hang-up state is queued after a timed-out wait as well.
    Host().queueRequest(MakeDataCallState(kDataCallHangUp));
    return TRUE;
}

std::string RasErrorText(DWORD error)
{
    if (error == 12)
        return "You are not able to connect to Internet. Check your airtime credit and network coverage.\n"
               "If the problem persists please call you network provider.";
    // Starts out empty, so an error RAS has no text for still gives a line with its number.
    char rasText[1024] = {};
    RasGetErrorStringA(UINT(error), rasText, sizeof rasText);
    // Large enough for the longest result: 8 characters of prefix, 11 for the number, a line
    // break, 1023 of RAS text and the terminator make 1044.
    char text[1100];
    wsprintfA(text, "Error : %d\n%s", int(error), rasText);
    return text;
}

// SendMessage returns only after the main window has handled the event, so the RAS callback waits
// for that window's thread; the message handling in HangUp keeps the two from blocking each other.
// States other than connected and disconnected send nothing unless they carry an error.
void WINAPI RasDialNotify(UINT, RASCONNSTATE rasconnstate, DWORD dwError)
{
    const RasLayHost& host = Host();
    const HWND main = host.mainWindow ? host.mainWindow() : nullptr;
    // Without a main window the error text is not shown either.
    if (main == nullptr || !::IsWindow(main)) return;
    if (rasconnstate == RASCS_Connected)
        ::SendMessageA(main, WM_LUMO_CMD, kEventRasConnected, 1);
    else if (rasconnstate == RASCS_Disconnected)
        ::SendMessageA(main, WM_LUMO_CMD, kEventRasDisconnected, 0);
    if (dwError != 0) {
        // The disconnect event follows once showText returns, and carries the error code where a
        // plain disconnect carries 0.
        host.showText(RasErrorText(dwError).c_str(), MB_OK);
        ::SendMessageA(main, WM_LUMO_CMD, kEventRasDisconnected, LPARAM(dwError));
    }
}

// CRasAbsLay: the program's whole interface to Windows Remote Access Service for the one data
// connection the modem carries. It finds the modem's RAS device, writes a phone-book entry named
// after the connection profile into the system's default phone book, stores the profile's user
// name and password as the entry's dial parameters, dials asynchronously (progress comes back
// through RasDialNotify), hangs up and tells the modem when the data call is over.
//
// Threads: every member function runs on the UI thread; RasDialNotify runs on RAS's thread and
// touches nothing of the layer: it reads the main window through the host and sends it events.
#pragma once

#include <windows.h>
#include <ras.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// What the layer needs of the program around it. The program installs its own at start-up; the
// defaults find no main window, show plain message boxes and send nothing to the modem.
struct RasLayHost {
    std::function<HWND()> mainWindow;                            // any thread; null: none
    std::function<int(const char* text, UINT flags)> showText;  // any thread
    std::function<int(UINT id, UINT flags)> showId;             // the language library's texts
    std::function<bool(const std::vector<uint8_t>& packet)> queueRequest;   // to the modem
};
void SetRasLayHost(RasLayHost host);
const RasLayHost& GetRasLayHost();

// Events to the main window (WM_LUMO_CMD): RAS connected (lParam 1), disconnected or failed
// (lParam 0 or the RAS error code).
constexpr UINT kEventRasConnected = 260;
constexpr UINT kEventRasDisconnected = 261;

// Message ids of the language library.
constexpr UINT kMsgNoModemDevice = 144;
constexpr UINT kMsgEntryFailed = 145;

// Record sizes the layer gives RAS: the entry in its Windows NT 4.0 layout (nothing behind the
// idle-disconnect seconds is read or written), the dial parameters up to the callback id.
constexpr DWORD kRasEntrySize = offsetof(RASENTRYA, dwType);
constexpr DWORD kRasDialParamsSize = offsetof(RASDIALPARAMSA, dwCallbackId) + sizeof(ULONG_PTR);
static_assert(kRasEntrySize == 1796, "the NT 4.0 entry layout is 1796 bytes");

// Options of the final entry write.
constexpr DWORD kEntryBaseOptions = RASEO_RemoteDefaultGateway;
// Options set on an entry while it is prepared.
constexpr DWORD kEntryPrepareOptions =
    RASEO_IpHeaderCompression | RASEO_RemoteDefaultGateway | RASEO_ModemLights | RASEO_SwCompression;

// The name prefix of the modem's RAS device.
constexpr const char kModemDevicePrefix[] = "VRD DODUDE Modem";

// What a dial needs of a connection profile.
struct RasDialProfile {
    std::string name, phone, user, password;
    int staticIp = 0;
    std::string ip, wins, winsAlt;
    int nameServers = 0;
    std::string dns, dnsAlt;
    int encryptedPassword = 0;
};

class CRasAbsLay {
public:
    CRasAbsLay();
    virtual ~CRasAbsLay();

    // TRUE: RAS accepted the asynchronous dial. FALSE: nothing dials (message 144 or 145 shown
    // when the layer knows the cause; a value too long for RAS's records is refused with 145).
    BOOL Dial(const char* entryName, const char* phoneNumber, const char* userName, const char* password,
              int staticIp, const char* ipAddress, const char* winsAddress, const char* winsAltAddress,
              int nameServers, const char* dnsAddress, const char* dnsAltAddress, int encryptedPassword);
    BOOL Dial(const RasDialProfile& p);
    // Clears the statistics, hangs RAS up and waits (bounded) until RAS reports the connection
    // closed, so that a redial finds the port free; then tells the modem (request 15, state 2).
    BOOL HangUp();
    BOOL FindModemDevice(std::string& deviceName);
    BOOL SetEntryProperties(const char* entryName, const char* phoneNumber, const char* userName,
                            const char* password, int staticIp, const char* ipAddress, const char* winsAddress,
                            const char* winsAltAddress, int nameServers, const char* dnsAddress,
                            const char* dnsAltAddress, int encryptedPassword, const char* deviceName);
    BOOL PrepareEntry();
    BOOL CreateEntry(bool& existed);
    BOOL UpdateEntry();
    BOOL SetEntryOptions();
    static void ParseIpAddress(const char* text, RASIPADDR& address);
    // The profile name with the characters RAS refuses in entry names made blanks.
    static std::string EntryNameOf(const char* profileName);
    // Whether the values fit RAS's records.
    static bool FitsRasRecords(const RasDialProfile& p);

    HRASCONN Handle() const { return m_hRasConn; }

    // How long HangUp waits at most for RAS to close the connection.
    static constexpr DWORD kHangUpWaitMs = 3000;

protected:
    HRASCONN m_hRasConn = nullptr;
    std::string m_strEntryName;
    std::string m_strDeviceName;
    std::string m_strPhoneNumber;
    std::string m_strUserName;
    std::string m_strPassword;
};

// The notifier of type 0 given to RasDialA.
void WINAPI RasDialNotify(UINT unMsg, RASCONNSTATE rasconnstate, DWORD dwError);

// The text the notifier shows for a RAS error.
std::string RasErrorText(DWORD error);

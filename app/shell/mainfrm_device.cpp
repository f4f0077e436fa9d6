// CMainFrame: the modem coming and going, and the computer suspending and resuming.
//
// The removal of the modem's USB interface (on Windows 2000 also of its COM port) stops the
// device link and clears the status display; the window then hides (event 259) and forgets the
// device (event 264). The interface's arrival brings the window back and tries the link every
// second (timer 8192) until it is up; the arrival of the modem's COM port starts it at once. A
// suspend stops the link, a resume starts it again with a fresh I/O thread. The start-up chain
// runs again each time the link comes up.
#include <windows.h>

#include <dbt.h>

#include <cstring>

#include "app_user.h"
#include "ioman.h"
#include "mainfrm.h"
#include "port_discovery.h"
#include "shell_config.h"
#include "shell_text.h"

namespace {

// The help command as an accelerator key sends it (command 57670, notification 1): the key does
// nothing, the menu command opens the guide.
const WPARAM kHelpAccelerator = 0x0001E146;
// Power broadcasts of the older power interface.
const WPARAM kQuerySuspend = 0;
const WPARAM kQueryStandby = 1;
const WPARAM kResumeCritical = 6;
const WPARAM kResumeSuspend = 7;
const WPARAM kResumeStandby = 8;
const UINT kArrivalRetryMs = 1000;

}  // namespace

const char *CMainFrame::ModemHardwareId() { return LUMO_MODEM_HARDWARE_ID; }

void CMainFrame::StopLinkAndClearStatus()
{
    Link().Stop();
    // The modem's clock and the connection's byte counters outlive the link; the rest of the
    // display shows that nothing is there.
    DeviceStatusRecord &status = Link().Protocol().StatusRecord();
    BYTE *raw = reinterpret_cast<BYTE *>(&status);
    BYTE clock[8];
    BYTE counters[16];
    std::memcpy(clock, raw + 5, sizeof clock);
    std::memcpy(counters, raw + 22, sizeof counters);
    std::memset(raw, 0, sizeof status);
    m_dataAnimShown = 0;
    UpdateStatus();
    std::memcpy(raw + 5, clock, sizeof clock);
    std::memcpy(raw + 22, counters, sizeof counters);
}

void CMainFrame::OnDeviceRemoved()
{
    m_prevEventFlags = 0;
    StopLinkAndClearStatus();
    PostMessage(g_wmLumoCmd, kEvDeviceRemoved, 0);
}

BOOL CMainFrame::OnDeviceChange(UINT nEventType, DWORD_PTR dwData)
{
    const DEV_BROADCAST_HDR *header = reinterpret_cast<const DEV_BROADCAST_HDR *>(dwData);
    if ((nEventType != DBT_DEVICEARRIVAL && nEventType != DBT_DEVICEREMOVECOMPLETE) || header == nullptr)
        return FALSE;
    const bool arrival = nEventType == DBT_DEVICEARRIVAL;

    if (header->dbch_devicetype == DBT_DEVTYP_PORT) {
        const DEV_BROADCAST_PORT_A *port = reinterpret_cast<const DEV_BROADCAST_PORT_A *>(dwData);
        // The name must end within the broadcast's own size.
        const size_t room = header->dbch_size > offsetof(DEV_BROADCAST_PORT_A, dbcp_name)
                                ? header->dbch_size - offsetof(DEV_BROADCAST_PORT_A, dbcp_name)
                                : 0;
        const char *end = room > 0 ? static_cast<const char *>(::memchr(port->dbcp_name, '\0', room)) : nullptr;
        if (end == nullptr)
            return FALSE;
        const CString portName(port->dbcp_name, static_cast<int>(end - port->dbcp_name));
        if (arrival) {
            int com = Link().GetComNumber();
            if (com < 1 || com > 60000) {
                com = FindModemComPort();
                Link().SetComNumber(com);
            }
            CString name;
            name.Format("COM%d", com);
            if (com >= 1 && name == portName) {
                Link().Start(FALSE);
                PostMessage(g_wmLumoCmd, kEvPortArrived, 0);
            }
        } else if (m_nOsClass == 5 && !AreModemPortsPresent()) {
            // Windows 2000 tells the removal of the ports only.
            OnDeviceRemoved();
        }
        return FALSE;
    }

    if (header->dbch_devicetype == DBT_DEVTYP_DEVICEINTERFACE) {
        const DEV_BROADCAST_DEVICEINTERFACE_A *iface = reinterpret_cast<const DEV_BROADCAST_DEVICEINTERFACE_A *>(dwData);
        // The name must lie within the broadcast's own size.
        const size_t room = header->dbch_size > offsetof(DEV_BROADCAST_DEVICEINTERFACE_A, dbcc_name)
                                ? header->dbch_size - offsetof(DEV_BROADCAST_DEVICEINTERFACE_A, dbcc_name)
                                : 0;
        if (room == 0 || ::memchr(iface->dbcc_name, '\0', room) == nullptr)
            return FALSE;
        if (DeviceInterfaceHardwareId(iface->dbcc_name) != ModemHardwareId())
            return FALSE;
        if (arrival) {
            OnRestore();
            SetTimer(kTimerArrival, kArrivalRetryMs);
        } else {
            OnDeviceRemoved();
        }
    }
    return FALSE;
}

LRESULT CMainFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_POWERBROADCAST) {
        switch (wParam) {
        case kQuerySuspend:
        case kQueryStandby:
            if (Link().IsLinkUp())
                StopLinkAndClearStatus();
            if ((g_userConfig.m_general.globalOption & kNoExitQuestion) != 0)
                SendMessage(WM_CLOSE);
            break;
        case kResumeCritical:
        case kResumeSuspend:
        case kResumeStandby:
            if (Link().IsLinkUp())
                StopLinkAndClearStatus();
            Link().Start(TRUE);
            break;
        default:
            break;
        }
        return TRUE;
    }
    // The help key's command is swallowed (the menu's help command is not: its code is 0).
    if (message == WM_COMMAND && wParam == kHelpAccelerator)
        return 1;
    return CXTPMDIFrameWnd::WindowProc(message, wParam, lParam);
}

// linkdemo: starts the device link against a modem and prints what it does for some seconds.
//
//   linkdemo [COMn] [--seconds N]
//
// Without a COM port the modem's port is looked up in the serial-port device map, as the program
// does. On "link started" the device-access handshake goes out, then a status request every
// second; every event of the link is printed with the time it arrived.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ioman.h"
#include "link_host_window.h"

namespace {

const char* EventName(UINT code)
{
    switch (code) {
    case kEvLinkStarted: return "link started";
    case kEvLinkUp: return "link up";
    case kEvLinkDown: return "link down";
    case kEvHandshakeAnswer: return "handshake answer";
    case kEvHandshakeSent: return "handshake sent";
    case kEvPortsMissing: return "modem ports missing (drivers installed)";
    case kEvDriversMissing: return "modem drivers not installed";
    case kEvStatus: return "status";
    case kEvBeginBusy: return "begin busy";
    case kEvEndBusy: return "end busy";
    default: return "event";
    }
}

}  // namespace

int main(int argc, char** argv)
{
    int com = 0;
    DWORD seconds = 6;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "COM", 3) == 0) {
            com = std::atoi(argv[i] + 3);
        } else if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
            seconds = DWORD(std::atoi(argv[++i]));
        } else {
            std::fprintf(stderr, "usage: linkdemo [COMn] [--seconds N]\n");
            return 2;
        }
    }

    static CIOMan io;
    LinkHostWindow host(io);
    if (!host.Create()) {
        std::fprintf(stderr, "linkdemo: no window (is there a display?)\n");
        return 1;
    }
    io.Protocol().InstallProtocol();
    if (com > 0) {
        io.SetPortLookup(nullptr);
        io.SetComNumber(com);
    }

    const DWORD start = GetTickCount();
    host.SetHandler([&](const LinkHostWindow::Event& e) {
        std::printf("[%6.2f s] event %5u  %-26s lParam %lld%s\n", (GetTickCount() - start) / 1000.0, e.code,
                    EventName(e.code), static_cast<long long>(e.lParam), e.sent ? "  (sent by the I/O thread)" : "");
        if (e.code == kEvLinkStarted)
            io.Protocol().SendHandshake();  // queued before Start returns, as the main window does
        if (e.code == kEvHandshakeAnswer)
            std::printf("           the modem %s the device-access text\n", e.lParam ? "accepted" : "refused");
        if (e.code == kEvStatus) {
            const DeviceStatusRecord& s = io.Protocol().StatusRecord();
            std::printf("           modem clock %04u-%02u-%02u %02u:%02u:%02u, signal %u, phone state %u, data service %u\n",
                        unsigned(s.year), s.month, s.day, s.hour, s.minute, s.second, s.signal, s.phoneState,
                        s.dataService);
        }
        std::fflush(stdout);
    });

    io.Start(0);
    if (!io.IsLinkUp()) {
        LinkHostWindow::Pump(200);  // posted events of the port lookup
        std::printf("linkdemo: the link did not come up (COM port %d)\n", io.GetComNumber());
        return 1;
    }
    std::printf("linkdemo: link up on COM%d\n", io.GetComNumber());
    std::fflush(stdout);

    for (DWORD elapsed = 0; elapsed < seconds * 1000; elapsed += 1000) {
        LinkHostWindow::Pump(1000);
        io.RequestStatusPoll();  // the main window's one-second status poll
    }
    io.Stop();
    const CIOMan::Counters c = io.GetCounters();
    std::printf("linkdemo: %u frames written, %u answers, %u dropped, %u re-sent\n", c.framesWritten, c.answers,
                c.dropped, c.resends);
    return 0;
}

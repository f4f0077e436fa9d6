// Round trips through the whole device link: status requests queued to CIOMan, framed and written
// by the I/O thread, answered by the modem simulator over the pseudo-terminal, read, unframed and
// delivered to the window as status events. Run under simrun (it passes the COM port).
//
//   link_bench [COUNT]
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "ioman.h"
#include "link_host_window.h"

int main(int argc, char** argv)
{
    const char* com = std::getenv("LUMO_SIM_COM");
    if (com == nullptr || std::strncmp(com, "COM", 3) != 0) {
        std::fprintf(stderr, "link_bench: run it under simrun (LUMO_SIM_COM is not set)\n");
        return 2;
    }
    const unsigned count = argc > 1 ? unsigned(std::atoi(argv[1])) : 2000;
    if (count == 0 || count >= CIOMan::kRingSize) {
        std::fprintf(stderr, "link_bench: COUNT is 1..%u\n", CIOMan::kRingSize - 1);
        return 2;
    }

    auto io = std::make_unique<CIOMan>();
    LinkHostWindow host(*io);
    if (!host.Create())
        return 1;
    io->SetPortLookup(nullptr);
    io->SetComNumber(std::atoi(com + 3));
    io->SetAnswerHandler(kReqStatus, [&](const uint8_t*, size_t) { io->SendEvent(kEvStatus, 0); });
    io->Start(0);
    if (!io->IsLinkUp()) {
        std::fprintf(stderr, "link_bench: the link did not come up on %s\n", com);
        return 1;
    }

    // One round trip first, so that the measurement starts with the line warm.
    const std::vector<uint8_t> request = {0x4B, 0x00, 0x01, 0x00};
    io->QueueRequest(request);
    LinkHostWindow::PumpUntil([&] { return host.Count(kEvStatus) == 1; }, 5000);

    const DWORD start = GetTickCount();
    LARGE_INTEGER f, t0, t1;
    QueryPerformanceFrequency(&f);
    QueryPerformanceCounter(&t0);
    for (unsigned i = 0; i < count; ++i)
        io->QueueRequest(request);
    const bool done = LinkHostWindow::PumpUntil([&] { return host.Count(kEvStatus) == count + 1; }, 120000);
    QueryPerformanceCounter(&t1);
    const double seconds = double(t1.QuadPart - t0.QuadPart) / double(f.QuadPart);
    io->Stop();

    const CIOMan::Counters c = io->GetCounters();
    if (!done) {
        std::printf("link_bench: only %zu of %u answers after %lu ms\n", host.Count(kEvStatus) - 1, count,
                    GetTickCount() - start);
        return 1;
    }
    std::printf("link round trips: %u in %.2f s = %.0f per second (%.2f ms each); %u frames written, %u re-sent\n",
                count, seconds, count / seconds, seconds * 1000.0 / count, c.framesWritten, c.resends);
    return 0;
}

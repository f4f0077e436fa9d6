// Soak: 10,000 requests through the device link while the modem simulator's line noise splits,
// delays, damages (wrong FCS, junk before the frame) or loses 5 % of its answers. Every request
// must end answered, or given up and reported (those that are never repeated), with no hang;
// the re-sends the watchdog made are counted. Run under simrun; not part of the tests.
//
//   link_soak [COUNT [PERCENT [SEED]]]
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ioman.h"
#include "link_host_window.h"
#include "proto_requests.h"
#include "sim_client.h"

namespace {

// The requests of the run, in turn: status and device texts (repeated when their answer is
// lost), and key tones (never repeated: given up and reported instead).
const uint16_t kMix[] = {kReqStatus, kReqDeviceUser, kReqStatus, kReqDeviceText8, kReqStatus,
                         kReqServiceInfo, kReqStatus, kReqReadVolume, kReqStatus, kReqDtmf};

PacketBytes Build(uint16_t code)
{
    return code == kReqDtmf ? MakeDtmf('5') : MakeHeaderOnly(code);
}

// An answer delivered to the window carries its code.
constexpr UINT kEvSoakAnswer = kEvStatus;

}  // namespace

int main(int argc, char** argv)
{
    const unsigned count = argc > 1 ? unsigned(std::atoi(argv[1])) : 10000;
    const unsigned percent = argc > 2 ? unsigned(std::atoi(argv[2])) : 5;
    const unsigned seed = argc > 3 ? unsigned(std::atoi(argv[3])) : 1;
    SimClient sim;
    std::string why;
    if (!sim.Connect(&why)) {
        std::fprintf(stderr, "link_soak: %s\n", why.c_str());
        return 2;
    }
    if (!sim.Command("reset") || !sim.Command("noise " + std::to_string(percent) + " " + std::to_string(seed)))
        return 1;

    auto io = std::make_unique<CIOMan>();
    LinkHostWindow host(*io);
    if (!host.Create())
        return 1;
    io->SetPortLookup(nullptr);
    io->SetComNumber(sim.ComNumber());
    // Longer than the simulator's longest delay (200 ms) and split gap, so that only a lost or
    // damaged answer is repeated.
    io->SetWatchdogIntervals(400, 400);
    std::map<uint16_t, unsigned> sent, answered, givenUp;
    for (uint16_t code : kMix)
        io->SetAnswerHandler(code, [&io, code](const uint8_t*, size_t) { io->SendEvent(kEvSoakAnswer, code); });
    io->SetUnansweredHandler([&givenUp](uint16_t code) { ++givenUp[code]; });
    io->Start(0);
    if (!io->IsLinkUp()) {
        std::fprintf(stderr, "link_soak: the link did not come up on %s\n", sim.ComName().c_str());
        return 1;
    }

    const DWORD start = GetTickCount();
    unsigned queued = 0;
    size_t seen = 0;
    DWORD lastProgress = GetTickCount();
    bool hung = false;
    auto settled = [&] {
        unsigned ended = 0;
        for (const auto& [code, n] : givenUp)
            ended += n;
        return unsigned(host.Count(kEvSoakAnswer)) + ended;
    };
    while (settled() < count) {
        // Keep a few hundred requests queued; the ring holds 4095.
        while (queued < count && queued - settled() < 500) {
            const uint16_t code = kMix[queued % (sizeof kMix / sizeof kMix[0])];
            if (!io->Protocol().QueueBuiltRequest(Build(code)))
                break;
            ++sent[code];
            ++queued;
        }
        LinkHostWindow::Pump(20);
        const size_t now = settled();
        if (now != seen) {
            seen = now;
            lastProgress = GetTickCount();
        } else if (GetTickCount() - lastProgress > 10000) {
            hung = true;
            break;
        }
    }
    const double seconds = (GetTickCount() - start) / 1000.0;
    for (const LinkHostWindow::Event& e : host.Events())
        if (e.code == kEvSoakAnswer)
            ++answered[uint16_t(e.lParam)];
    const CIOMan::Counters c = io->GetCounters();
    io->Stop();

    const std::map<std::string, std::string> dump = sim.Dump();
    auto value = [&](const char* name) {
        auto it = dump.find(name);
        return it == dump.end() ? std::string("?") : it->second;
    };
    std::printf("link soak: %u requests, %u%% of answers noisy (seed %u), %.1f s%s\n", count, percent, seed, seconds,
                hung ? "  ** HUNG: no progress for 10 s **" : "");
    std::printf("  line noise: %s split, %s delayed, %s wrong FCS, %s junk before, %s lost\n",
                value("tx.noise.split").c_str(), value("tx.noise.delay").c_str(), value("tx.noise.badfcs").c_str(),
                value("tx.noise.junk").c_str(), value("tx.noise.drop").c_str());
    std::printf("  %-6s %8s %9s %9s\n", "code", "sent", "answered", "reported");
    bool whole = !hung;
    for (const auto& [code, n] : sent) {
        const unsigned a = answered[code], g = givenUp[code];
        std::printf("  %-6u %8u %9u %9u%s\n", unsigned(code), n, a, g, a + g == n ? "" : "  <- not all accounted for");
        whole = whole && a + g == n;
    }
    std::printf("  link: %u frames written, %u re-sent by the watchdog, %u given up, %u frames dropped\n",
                c.framesWritten, c.resends, c.unanswered, c.dropped);
    std::printf("%s\n", whole ? "every request answered or reported; no hang" : "link_soak: FAILED");
    return whole ? 0 : 1;
}

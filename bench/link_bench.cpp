// Round trips through the whole device link, side by side with a bare loop over the same port.
//
// The link: status requests queued to CIOMan, framed and written by the I/O thread, answered by
// the modem simulator over the pseudo-terminal, read, unframed and delivered to the window on
// this (the UI) thread as status events, one request in flight, under the response watchdog.
// The bare loop: the same status request written by one thread with overlapped I/O, then
// non-blocking reads of whatever the input queue holds, with a wait for a serial event only when
// it is empty, until the answer's frame is complete; nothing else.
// Runs are paired (bare, link, bare) against the same simulator, RUNS times (5 by default); each
// pair's ratio is the link's rate over the mean of the bare runs beside it, and the median of
// the ratios is the figure. Run under simrun (it passes the COM port).
//
//   link_bench [COUNT [RUNS]]
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "frame_codec.h"
#include "ioman.h"
#include "link_host_window.h"

namespace {

const uint8_t kStatusRequest[4] = {0x4B, 0x00, 0x01, 0x00};

double Now()
{
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return double(t.QuadPart) / double(frequency.QuadPart);
}

struct Result {
    unsigned done = 0;
    double seconds = 0;
    double Rate() const { return seconds > 0 ? done / seconds : 0; }
};

// COUNT round trips through CIOMan; false when the link did not come up or answers went missing.
bool RunLink(int com, unsigned count, Result* result, CIOMan::Counters* counters)
{
    auto io = std::make_unique<CIOMan>();
    LinkHostWindow host(*io);
    if (!host.Create())
        return false;
    io->SetPortLookup(nullptr);
    io->SetComNumber(com);
    io->SetAnswerHandler(kReqStatus, [&](const uint8_t*, size_t) { io->SendEvent(kEvStatus, 0); });
    io->Start(0);
    if (!io->IsLinkUp()) {
        std::fprintf(stderr, "link_bench: the link did not come up on COM%d\n", com);
        return false;
    }
    // One round trip first, so that the measurement starts with the line warm.
    const std::vector<uint8_t> request(kStatusRequest, kStatusRequest + 4);
    io->Protocol().QueueBuiltRequest(request);
    LinkHostWindow::PumpUntil([&] { return host.Count(kEvStatus) == 1; }, 5000);

    const double t0 = Now();
    for (unsigned i = 0; i < count; ++i)
        io->Protocol().QueueBuiltRequest(request);
    LinkHostWindow::PumpUntil([&] { return host.Count(kEvStatus) == count + 1; }, 120000);
    result->seconds = Now() - t0;
    result->done = unsigned(host.Count(kEvStatus) - 1);
    io->Stop();
    *counters = io->GetCounters();
    return result->done == count;
}

struct BareAnswers {
    unsigned frames = 0;
};

void CountFrame(void* context, const uint8_t*, size_t) { ++static_cast<BareAnswers*>(context)->frames; }

// COUNT round trips with nothing but the port calls.
bool RunBare(int com, unsigned count, Result* result)
{
    char name[32];
    std::snprintf(name, sizeof name, "\\\\.\\COM%d", com);
    HANDLE port = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED,
                              nullptr);
    if (port == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "link_bench: %s does not open (%lu)\n", name, GetLastError());
        return false;
    }
    DCB dcb = {};
    dcb.DCBlength = sizeof dcb;
    GetCommState(port, &dcb);
    dcb.BaudRate = 115200;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.fOutxCtsFlow = dcb.fOutxDsrFlow = dcb.fOutX = dcb.fInX = FALSE;
    dcb.fDtrControl = DTR_CONTROL_DISABLE;
    dcb.fRtsControl = RTS_CONTROL_DISABLE;
    SetCommState(port, &dcb);
    COMMTIMEOUTS timeouts = {};
    timeouts.ReadIntervalTimeout = MAXDWORD;  // non-blocking reads
    SetCommTimeouts(port, &timeouts);
    SetCommMask(port, CIOMan::kPortEventMask);
    PurgeComm(port, PURGE_RXCLEAR | PURGE_TXCLEAR);

    uint8_t frame[kFrameBufferSize];
    const size_t frameLength = EncodeFrame(kStatusRequest, sizeof kStatusRequest, frame, sizeof frame);
    OVERLAPPED write = {}, wait = {}, read = {};
    write.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    wait.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    read.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    uint8_t chunk[kFrameBufferSize];
    FrameDecoder decoder;
    BareAnswers answers;

    // The fastest loop the port allows: read whatever the input queue holds without waiting,
    // and wait for a serial event only when it is empty. A look at the queue takes no trip to
    // the Wine server; a read of an empty queue would not return under Wine until bytes come. A
    // wait put out stays out until it ends: bytes that arrive after the look and before the
    // wait began raise no event of their own, so the queue is looked at once more after the wait
    // is put out.
    bool waitPending = false;
    auto readSome = [&](DWORD* got) -> bool {
        *got = 0;
        DWORD errors = 0;
        COMSTAT status = {};
        if (!ClearCommError(port, &errors, &status))
            return false;
        if (status.cbInQue == 0)
            return true;
        if (!ReadFile(port, chunk, sizeof chunk, got, &read) &&
            (GetLastError() != ERROR_IO_PENDING || !GetOverlappedResult(port, &read, got, TRUE)))
            return false;
        if (*got != 0)
            decoder.Feed(chunk, *got, &CountFrame, &answers);
        return true;
    };
    auto roundTrip = [&]() -> bool {
        const unsigned before = answers.frames;
        DWORD n = 0;
        if (!WriteFile(port, frame, DWORD(frameLength), &n, &write) &&
            (GetLastError() != ERROR_IO_PENDING || !GetOverlappedResult(port, &write, &n, TRUE)))
            return false;
        while (answers.frames == before) {
            DWORD got = 0;
            if (!readSome(&got))
                return false;
            if (got != 0)
                continue;
            if (!waitPending) {
                DWORD events = 0;
                if (WaitCommEvent(port, &events, &wait))
                    continue;  // an event at once: look again
                if (GetLastError() != ERROR_IO_PENDING)
                    return false;
                waitPending = true;
                if (!readSome(&got))
                    return false;
                if (got != 0)
                    continue;
            }
            if (WaitForSingleObject(wait.hEvent, 5000) != WAIT_OBJECT_0)
                return false;
            GetOverlappedResult(port, &wait, &n, FALSE);
            waitPending = false;
        }
        return true;
    };

    bool ok = roundTrip();  // warm
    const double t0 = Now();
    unsigned done = 0;
    while (ok && done < count) {
        ok = roundTrip();
        if (ok)
            ++done;
    }
    result->seconds = Now() - t0;
    result->done = done;
    if (waitPending) {
        CancelIoEx(port, &wait);
        WaitForSingleObject(wait.hEvent, 1000);
    }
    CloseHandle(write.hEvent);
    CloseHandle(wait.hEvent);
    CloseHandle(read.hEvent);
    CloseHandle(port);
    return ok;
}

void Print(const char* what, const Result& r)
{
    std::printf("%-22s %6u in %6.2f s = %6.0f per second (%.3f ms each)\n", what, r.done, r.seconds, r.Rate(),
                r.done ? r.seconds * 1000.0 / r.done : 0.0);
}

}  // namespace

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
    const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    if (runs < 1 || runs > 99) {
        std::fprintf(stderr, "link_bench: RUNS is 1..99\n");
        return 2;
    }
    const int number = std::atoi(com + 3);

    // Each pair: bare, link, bare again. The baseline is taken on both sides of the link's run,
    // so that a change of load on the machine shows as two different baseline figures.
    std::vector<double> ratios;
    for (int run = 1; run <= runs; ++run) {
        Result bare1, link, bare2;
        CIOMan::Counters counters = {};
        const bool ok = RunBare(number, count, &bare1) && RunLink(number, count, &link, &counters) &&
                        RunBare(number, count, &bare2);
        std::printf("-- run %d\n", run);
        Print("bare overlapped loop", bare1);
        Print("device link", link);
        Print("bare overlapped loop", bare2);
        if (!ok) {
            std::printf("link_bench: a run did not complete\n");
            return 1;
        }
        const double bare = (bare1.Rate() + bare2.Rate()) / 2;
        const double ratio = bare > 0 ? link.Rate() / bare : 0.0;
        ratios.push_back(ratio);
        std::printf("link / bare = %.2fx   (link: %u frames written, %u re-sent)\n", ratio, counters.framesWritten,
                    counters.resends);
    }
    std::sort(ratios.begin(), ratios.end());
    std::printf("link / bare, median of %d paired runs = %.2fx\n", runs, ratios[ratios.size() / 2]);
    return 0;
}

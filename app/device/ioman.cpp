// CIOMan: I/O manager, I/O thread and request ring (see ioman.h).
#include "ioman.h"

#include <commctrl.h>

#include "port_discovery.h"

#include <cstdio>
#include <cstring>

namespace {

const wchar_t kTimerRelayClass[] = L"LumoLinkTimerRelay";
// Private message of the timer relay: wParam the watchdog interval in ms, 0 to kill it.
const UINT kMsgWatchdog = WM_APP + 0x4D;

// The status request (request 1), sent whenever a status poll is due.
const uint8_t kStatusRequest[4] = {0x4B, 0x00, 0x01, 0x00};

// Handles the messages sent to this thread by other threads, without taking posted ones.
void HandleSentMessages()
{
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
}

// Dispatches everything in this thread's queue.
void DispatchPendingMessages()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// Waits for one of handles while handling the messages other threads send to this thread, so
// that a thread which is sending to us while we wait for it cannot block both. Returns the index
// of the handle, or -1 when the wait failed.
int WaitHandlingSentMessages(DWORD count, const HANDLE* handles)
{
    HandleSentMessages();
    for (;;) {
        const DWORD r = MsgWaitForMultipleObjectsEx(count, handles, INFINITE, QS_SENDMESSAGE, MWMO_INPUTAVAILABLE);
        if (r < WAIT_OBJECT_0 + count)
            return int(r - WAIT_OBJECT_0);
        if (r != WAIT_OBJECT_0 + count)
            return -1;
        HandleSentMessages();
    }
}

const char* LineErrorName(DWORD errors)
{
    switch (errors) {
    case CE_RXOVER: return "Input buffer overflow";
    case CE_OVERRUN: return "Buffer overrun";
    case CE_RXPARITY: return "Input parity error";
    case CE_FRAME: return "Framing error";
    case CE_BREAK: return "Break condition";
    case CE_TXFULL: return "Output buffer full";
    case CE_IOE: return "IO device error";
    case CE_MODE: return "Unsupported mode";
    default: return "Unknown";
    }
}

}  // namespace

CIOMan::CIOMan()
    : CDeviceProtocol(*this),
      m_lastResult(0),
      m_bytesRead(0),
      m_running(0),
      m_stopping(0),
      m_encoder(),
      m_frameBuf(),
      m_frameLen(0),
      m_readBuf(),
      m_awaitingAnswer(false),
      m_ringWrite(0),
      m_ringRead(0),
      m_ring(),
      m_port(&m_serial),
      m_portOpen(0),
      m_eventWait(),
      m_waitEvent(nullptr),
      m_stopEvent(nullptr),
      m_resendEvent(CreateEventW(nullptr, FALSE, FALSE, nullptr)),
      m_parkedEvent(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
      m_mainWnd(nullptr),
      m_animation(nullptr),
      m_timerRelay(nullptr),
      m_statusPoll(0),
      m_comNumber(0),
      m_portLookup(&LookUpModemPort),
      m_fastWatchdog(false),
      m_watchdogMs(kWatchdogMs),
      m_fastWatchdogMs(kFastWatchdogMs),
      m_stopRequested(false),
      m_parked(false),
      m_replied(false),
      m_replyResult(0),
      m_downReported(false)
{
    InitializeCriticalSection(&m_ringLock);
}

CIOMan::~CIOMan()
{
    if (m_hThread != nullptr) {
        StopThread();
        // A thread that gave way inside an event delivery still uses this object until its
        // event has been handled.
        if (m_hThread != nullptr) {
            WaitHandlingSentMessages(1, &m_hThread);
            CloseThreadHandle();
        }
    }
    ClosePort();
    EmptyRing();
    if (m_resendEvent != nullptr)
        CloseHandle(m_resendEvent);
    if (m_parkedEvent != nullptr)
        CloseHandle(m_parkedEvent);
    if (m_timerRelay != nullptr)
        DestroyWindow(m_timerRelay);
    DeleteCriticalSection(&m_ringLock);
}

bool CIOMan::OnIoThread() const
{
    return m_hThread != nullptr && GetCurrentThreadId() == m_dwThreadId;
}

void CIOMan::Start(int restart)
{
    // A Stop still under way (Start reached from a message handled inside it).
    for (int i = 0; i < 100 && m_stopping.load(); ++i) {
        DispatchPendingMessages();
        Sleep(100);
    }

    // A restart, or a loop that ended on its own (its port is still open and would refuse a
    // second open): stop the thread and close the port, without an event.
    if (m_portOpen.load() && (restart || !m_running.load())) {
        StopThread();
        ClosePort();
    }

    if (!WaitForEndedThread())
        return;
    if (IsLinkUp())
        return;

    m_statusPoll.store(0);
    EmptyRing();

    if (m_timerRelay == nullptr) {
        // A window's timers are set and killed on the thread that owns it: the I/O thread hands
        // the watchdog over to this (the UI) thread through a window of its own.
        static const ATOM atom = [] {
            WNDCLASSEXW wc = {};
            wc.cbSize = sizeof wc;
            wc.lpfnWndProc = &CIOMan::TimerRelayProc;
            wc.hInstance = GetModuleHandleW(nullptr);
            wc.lpszClassName = kTimerRelayClass;
            return RegisterClassExW(&wc);
        }();
        if (atom != 0) {
            m_timerRelay = CreateWindowExW(0, kTimerRelayClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                           GetModuleHandleW(nullptr), nullptr);
            if (m_timerRelay != nullptr)
                SetWindowLongPtrW(m_timerRelay, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        }
    }

    m_portOpen.store(OpenPort());
    if (!m_portOpen.load())
        return;

    m_stopRequested.store(false);
    m_parked = false;
    m_downReported.store(false);
    ResetEvent(m_parkedEvent);
    ResetEvent(m_resendEvent);
    m_running.store(1);
    if (!BeginThread()) {
        // Without a thread the link is not up: nothing would ever be sent.
        OutputDebugStringA("lumo: the I/O thread could not be created\n");
        m_running.store(0);
        ClosePort();
        return;
    }

    SendEvent(kEvLinkStarted, 0);
    SendEvent(kEvLinkUp, 0);
}

void CIOMan::Stop()
{
    if (m_stopping.exchange(1))
        return;

    const bool wasOpen = m_portOpen.load() != 0;
    if (wasOpen)
        StopThread();

    ClosePort();
    if (HWND wnd = m_mainWnd.load())
        KillTimer(wnd, kWatchdogTimer);
    if (wasOpen && !m_downReported.exchange(true))
        SendEvent(kEvLinkDown, 0);

    EmptyRing();
    m_stopping.store(0);
}

void CIOMan::StopThread()
{
    if (m_hThread == nullptr)
        return;
    m_stopRequested.store(true);
    if (m_stopEvent != nullptr)
        SetEvent(m_stopEvent);
    if (HANDLE port = m_port->GetHandle())
        CancelIoEx(port, nullptr);
    if (OnIoThread())
        return;  // the loop ends when control returns to it

    // Wait for the thread to end, or to give way inside the delivery of an event: then the
    // handler of that event is running further down this thread's stack (a modal dialog that
    // stopped the link, say), and the thread can only end after it has returned. A parked
    // thread touches neither the port nor the ring again.
    const HANDLE handles[2] = {m_hThread, m_parkedEvent};
    const int which = WaitHandlingSentMessages(2, handles);
    // An event the thread sent just before it ended is delivered before the link reports down.
    HandleSentMessages();
    if (which == 0 || WaitForSingleObject(m_hThread, 0) == WAIT_OBJECT_0)
        CloseThreadHandle();
}

bool CIOMan::WaitForEndedThread()
{
    // The thread ends as soon as its event has been handled; that takes long only while the
    // handler is still open further down this thread's stack, and then the link cannot start.
    if (m_hThread == nullptr)
        return true;
    for (int i = 0; i < 100; ++i) {
        if (WaitForSingleObject(m_hThread, 0) == WAIT_OBJECT_0) {
            CloseThreadHandle();
            return true;
        }
        DispatchPendingMessages();
        Sleep(20);
    }
    return false;
}

int CIOMan::OpenPort()
{
    if (m_portLookup)
        m_comNumber.store(m_portLookup(m_mainWnd.load(), m_comNumber.load()));
    const int number = m_comNumber.load();
    if (number < 1)
        return 0;

    char device[32];
    std::snprintf(device, sizeof device, "\\\\.\\COM%d", number);
    if (m_port->Open(device, 0, 0, true) != 0)
        return 0;
    if (m_port->Setup(115200, 8, NOPARITY, ONESTOPBIT) != 0 || m_port->SetMask(kPortEventMask) != 0 ||
        m_port->SetupReadTimeouts(CSerial::kReadNonblocking) != 0 ||
        m_port->SetupHandshaking(CSerial::kHandshakeOff) != 0) {
        m_port->Close();
        return 0;
    }

    m_waitEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // Unnamed: a stop signal that no other process can share, set in advance or set for us.
    m_stopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (m_waitEvent == nullptr || m_stopEvent == nullptr) {
        ClosePort();
        return 0;
    }
    std::memset(&m_eventWait, 0, sizeof m_eventWait);
    m_eventWait.hEvent = m_waitEvent;
    return 1;
}

void CIOMan::ClosePort()
{
    m_port->Close();
    // Closing the port ends the thread's last event wait; let it finish writing its structure
    // before the structure serves the next run of the link.
    if (m_waitEvent != nullptr && !HasOverlappedIoCompleted(&m_eventWait) && m_eventWait.hEvent == m_waitEvent)
        WaitForSingleObject(m_waitEvent, 1000);
    if (m_waitEvent != nullptr) {
        CloseHandle(m_waitEvent);
        m_waitEvent = nullptr;
    }
    if (m_stopEvent != nullptr) {
        CloseHandle(m_stopEvent);
        m_stopEvent = nullptr;
    }
    EnterCriticalSection(&m_ringLock);
    m_portOpen.store(0);
    LeaveCriticalSection(&m_ringLock);
}

void CIOMan::EmptyRing()
{
    EnterCriticalSection(&m_ringLock);
    for (RequestRingEntry& entry : m_ring) {
        FreePacket(entry.packet);
        entry = RequestRingEntry();
    }
    m_ringRead = 0;
    m_ringWrite = 0;
    LeaveCriticalSection(&m_ringLock);
}

bool CIOMan::IsLinkUp() const
{
    return m_portOpen.load() != 0 && m_running.load() != 0;
}

bool CIOMan::QueueRequest(int code, DevicePacket* packet, uint16_t length)
{
    if (packet == nullptr || length < 4 || length > kMaxPacketLength || !IsLinkUp()) {
        FreePacket(packet);
        return false;
    }
    EnterCriticalSection(&m_ringLock);
    const uint16_t next = uint16_t((m_ringWrite + 1) % kRingSize);
    // Checked again under the lock: Stop closes the port under it before it empties the ring.
    if (next == m_ringRead || !IsLinkUp()) {
        LeaveCriticalSection(&m_ringLock);
        FreePacket(packet);
        return false;
    }
    m_ring[m_ringWrite] = RequestRingEntry{int32_t(code), packet, length};
    m_ringWrite = next;
    LeaveCriticalSection(&m_ringLock);
    return true;
}

bool CIOMan::QueueRequest(const std::vector<uint8_t>& packet)
{
    if (packet.size() < 4 || packet.size() > kMaxPacketLength)
        return false;
    return QueueRequest(PacketCode(packet.data(), packet.size()), CopyPacket(packet.data(), packet.size()),
                        uint16_t(packet.size()));
}

unsigned CIOMan::QueuedCount() const
{
    EnterCriticalSection(&m_ringLock);
    const unsigned count = (m_ringWrite + kRingSize - m_ringRead) % kRingSize;
    LeaveCriticalSection(&m_ringLock);
    return count;
}

void CIOMan::FrameInto(const uint8_t* packet, size_t length)
{
    std::memset(m_frameBuf, 0, sizeof m_frameBuf);
    m_encoder = FrameEncoderState();
    m_encoder.inCursor = packet;
    m_encoder.inLast = packet + length - 1;
    m_encoder.outCursor = m_frameBuf;
    m_encoder.outEnd = m_frameBuf + sizeof m_frameBuf - 1;
    EncodeFrame(m_encoder);
    m_frameLen = m_encoder.step == kEncodeDone ? size_t(m_encoder.outCursor - m_frameBuf) : 0;
}

bool CIOMan::SendNext()
{
    EnterCriticalSection(&m_ringLock);
    if (m_statusPoll.exchange(0)) {
        FrameInto(kStatusRequest, sizeof kStatusRequest);
        LeaveCriticalSection(&m_ringLock);
        return true;
    }
    while (m_ringRead != m_ringWrite) {
        RequestRingEntry& entry = m_ring[m_ringRead];
        m_ringRead = uint16_t((m_ringRead + 1) % kRingSize);
        const bool usable = entry.packet != nullptr && entry.length != 0;
        if (usable)
            FrameInto(entry.packet, entry.length);
        FreePacket(entry.packet);
        entry = RequestRingEntry();
        if (usable) {
            LeaveCriticalSection(&m_ringLock);
            return true;
        }
    }
    LeaveCriticalSection(&m_ringLock);
    return false;
}

void CIOMan::ResendCurrent()
{
    SetEvent(m_resendEvent);
}

void CIOMan::RequestStatusPoll()
{
    m_statusPoll.store(1);
}

void CIOMan::SetAnswerHandler(uint16_t code, AnswerHandler handler)
{
    if (code >= 1 && code <= kMaxAnswerCode)
        m_answerHandlers[code] = std::move(handler);
}

void CIOMan::SetWatchdogIntervals(UINT normalMs, UINT fastMs)
{
    m_watchdogMs.store(normalMs);
    m_fastWatchdogMs.store(fastMs);
}

void CIOMan::UsePort(CSerial* port)
{
    if (m_portOpen.load())
        return;
    m_port = port != nullptr ? port : &m_serial;
}

CIOMan::Counters CIOMan::GetCounters() const
{
    Counters c;
    c.framesWritten = m_counters.framesWritten.load();
    c.resends = m_counters.resends.load();
    c.writeFailures = m_counters.writeFailures.load();
    c.answers = m_counters.answers.load();
    c.unhandled = m_counters.unhandled.load();
    c.dropped = m_counters.dropped.load();
    return c;
}

LRESULT CIOMan::SendEvent(UINT code, LPARAM lParam)
{
    HWND wnd = m_mainWnd.load();
    if (wnd == nullptr)
        return 0;
    if (!OnIoThread())
        return SendMessageW(wnd, WM_LUMO_CMD, code, lParam);
    if (m_stopRequested.load())
        return 0;
    return SendFromIoThread(wnd, code, lParam);
}

bool CIOMan::PostEvent(UINT code, LPARAM lParam)
{
    HWND wnd = m_mainWnd.load();
    return wnd != nullptr && PostMessageW(wnd, WM_LUMO_CMD, code, lParam);
}

VOID CALLBACK CIOMan::OnEventDelivered(HWND, UINT, ULONG_PTR data, LRESULT result)
{
    CIOMan* self = reinterpret_cast<CIOMan*>(data);
    self->m_replyResult = result;
    self->m_replied = true;
}

LRESULT CIOMan::SendFromIoThread(HWND wnd, UINT code, LPARAM lParam)
{
    // A synchronous send that the I/O thread can give up waiting for. The handler runs on the
    // UI thread while this thread waits, exactly as with SendMessage; the reply comes back as a
    // callback that this thread collects while it also watches the stop event. When a stop is
    // asked for meanwhile, the handler may be the very code that stops the link (a dialog that
    // is open inside it, say): the thread then tells Stop that it is parked and only waits for
    // the reply, so that its stack, which the handler may still read, stays in place.
    m_replied = false;
    m_replyResult = 0;
    if (!SendMessageCallbackW(wnd, WM_LUMO_CMD, code, lParam, &CIOMan::OnEventDelivered,
                              reinterpret_cast<ULONG_PTR>(this)))
        return 0;
    for (;;) {
        DispatchPendingMessages();  // runs the reply callback
        if (m_replied)
            return m_replyResult;
        if (!m_parked && WaitForSingleObject(m_stopEvent, 0) == WAIT_OBJECT_0) {
            m_parked = true;
            SetEvent(m_parkedEvent);
        }
        if (!IsWindow(wnd))
            return 0;  // the window went away before handling the event
        if (m_parked)
            MsgWaitForMultipleObjectsEx(0, nullptr, 100, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        else
            MsgWaitForMultipleObjectsEx(1, &m_stopEvent, 100, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
}

void CIOMan::RestartWatchdog()
{
    SetWatchdogTimer(m_fastWatchdog.load() ? m_fastWatchdogMs.load() : m_watchdogMs.load());
}

void CIOMan::KillWatchdog()
{
    SetWatchdogTimer(0);
}

void CIOMan::SetWatchdogTimer(UINT ms)
{
    HWND wnd = m_mainWnd.load();
    if (wnd == nullptr)
        return;
    if (m_timerRelay != nullptr && GetWindowThreadProcessId(wnd, nullptr) != GetCurrentThreadId()) {
        // Posted, so the I/O thread never waits for the UI thread here; the UI thread handles
        // the requests in the order they were made.
        PostMessageW(m_timerRelay, kMsgWatchdog, WPARAM(ms), 0);
        return;
    }
    KillTimer(wnd, kWatchdogTimer);
    if (ms != 0)
        SetTimer(wnd, kWatchdogTimer, ms, nullptr);
}

LRESULT CALLBACK CIOMan::TimerRelayProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == kMsgWatchdog) {
        auto* self = reinterpret_cast<CIOMan*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (self != nullptr) {
            if (HWND wnd = self->m_mainWnd.load()) {
                KillTimer(wnd, kWatchdogTimer);
                // A request that arrives after the link went down arms nothing.
                if (wParam != 0 && self->m_portOpen.load())
                    SetTimer(wnd, kWatchdogTimer, UINT(wParam), nullptr);
            }
        }
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

void CIOMan::WriteCurrentFrame()
{
    DWORD written = 0;
    const LONG result = m_port->Write(m_frameBuf, DWORD(m_frameLen), &written, nullptr, CSerial::kNoTimeout);
    if (result == 0 && written == m_frameLen) {
        ++m_counters.framesWritten;
    } else {
        ++m_counters.writeFailures;
        char text[96];
        std::snprintf(text, sizeof text, "lumo: frame write failed (error %ld, %lu of %u bytes)\n", long(result),
                      static_cast<unsigned long>(written), unsigned(m_frameLen));
        OutputDebugStringA(text);
    }
    // The watchdog runs after a failed or short write too: its expiry writes the frame again,
    // so a frame the port did not take cannot leave the thread waiting for an answer forever.
    RestartWatchdog();
}

void CIOMan::OnBegin()
{
    if (m_mainWnd.load() == nullptr)
        return;
    if (HWND animation = m_animation.load())
        SendNotifyMessageW(animation, ACM_PLAY, WPARAM(-1), MAKELPARAM(0, 0xFFFF));
}

void CIOMan::OnEnd()
{
    if (m_stopRequested.load() || m_mainWnd.load() == nullptr)
        return;
    if (!m_downReported.exchange(true))
        SendEvent(kEvLinkDown, 0);
}

void CIOMan::Run()
{
    m_running.store(1);
    m_decoder.Reset();
    m_awaitingAnswer = false;
    bool waitPending = false;

    while (!m_stopRequested.load()) {
        if (!waitPending) {
            std::memset(&m_eventWait, 0, sizeof m_eventWait);
            m_eventWait.hEvent = m_waitEvent;
        }

        // One request at a time: the next one goes out once the current frame has been answered
        // (by a frame that passed the check). Until then the watchdog re-sends the frame.
        DWORD timeout = kIdleLookMs;
        if (m_awaitingAnswer) {
            timeout = AnswerWaitTimeout();
        } else if (SendNext()) {
            ResetEvent(m_resendEvent);  // a new frame supersedes a re-send asked for the old one
            WriteCurrentFrame();
            m_awaitingAnswer = true;
            timeout = AnswerWaitTimeout();
        }
        if (m_stopRequested.load())
            break;

        if (!waitPending) {
            ResetEvent(m_waitEvent);
            m_lastResult = m_port->WaitEvent(&m_eventWait, timeout);
            if (m_lastResult != 0 && m_lastResult != ERROR_TIMEOUT) {
                char text[64];
                std::snprintf(text, sizeof text, "lumo: serial wait failed (%ld)\n", long(m_lastResult));
                OutputDebugStringA(text);
                break;
            }
            waitPending = true;
        }

        bool endLoop = false;
        bool nextPass = false;
        while (!nextPass && !endLoop) {
            const HANDLE handles[3] = {m_stopEvent, m_waitEvent, m_resendEvent};
            const DWORD r = WaitForMultipleObjects(3, handles, FALSE, timeout);
            switch (r) {
            case WAIT_OBJECT_0:  // stop
                endLoop = true;
                break;
            case WAIT_OBJECT_0 + 2:  // the watchdog expired: the same frame again
                ++m_counters.resends;
                if (m_frameLen != 0)
                    WriteCurrentFrame();
                timeout = AnswerWaitTimeout();
                break;
            case WAIT_TIMEOUT:
                if (m_awaitingAnswer) {
                    // No main window, so no watchdog: the thread keeps the time itself.
                    ++m_counters.resends;
                    WriteCurrentFrame();
                    break;
                }
                nextPass = true;  // idle look at the ring; the serial wait stays outstanding
                break;
            case WAIT_OBJECT_0 + 1:  // a serial event
                waitPending = false;
                HandleSerialEvent(&endLoop);
                nextPass = true;
                break;
            default:
                nextPass = true;
                break;
            }
        }
        if (endLoop)
            break;
    }
    m_running.store(0);
}

DWORD CIOMan::AnswerWaitTimeout() const
{
    // The main window's watchdog re-sends; without a main window the wait itself is the watchdog.
    if (m_mainWnd.load() != nullptr)
        return INFINITE;
    return m_fastWatchdog.load() ? m_fastWatchdogMs.load() : m_watchdogMs.load();
}

void CIOMan::ReportLineError()
{
    DWORD errors = 0;
    const char* name = ClearCommError(m_port->GetHandle(), &errors, nullptr) ? LineErrorName(errors) : "Unknown";
    char text[64];
    std::snprintf(text, sizeof text, "\n### ERROR: %s", name);
    OutputDebugStringA(text);
}

void CIOMan::HandleSerialEvent(bool* endLoop)
{
    const DWORD events = m_port->GetEventWord() & m_port->GetEventMask();
    if (events & EV_BREAK)
        OutputDebugStringA("\n### BREAK received ###\n");
    if (events & EV_CTS)
        OutputDebugStringA("\n### Clear to send %s ###\n");
    if (events & EV_DSR)
        OutputDebugStringA("\n### Data set ready %s ###\n");
    if (events & EV_ERR)
        ReportLineError();
    if (events & EV_RING)
        OutputDebugStringA("\n### RING ###\n");
    if (events & EV_RLSD)
        OutputDebugStringA("\n### RLSD/CD %s ###\n");
    if (!(events & EV_RXCHAR))
        return;

    m_bytesRead = 0;
    m_lastResult = m_port->Read(m_readBuf, sizeof m_readBuf, &m_bytesRead, nullptr, CSerial::kNoTimeout);
    if (m_lastResult != 0) {
        *endLoop = true;
        return;
    }
    if (m_bytesRead != 0)
        DispatchResponses();
}

bool CIOMan::DispatchResponses()
{

    const uint64_t droppedBefore = [this] {
        uint64_t n = 0;
        for (uint64_t d : m_decoder.GetStats().dropped)
            n += d;
        return n;
    }();
    const unsigned frames = m_decoder.Feed(m_readBuf, m_bytesRead, [this](const uint8_t* packet, size_t length) {
        if (m_awaitingAnswer) {
            // The current frame is answered: no re-send for it any more. Bytes that make no
            // frame which passes the check answer nothing, and the watchdog keeps running.
            m_awaitingAnswer = false;
            KillWatchdog();
            ResetEvent(m_resendEvent);
        }
        OnAnswer(packet, length);
    });
    uint64_t droppedAfter = 0;
    for (uint64_t d : m_decoder.GetStats().dropped)
        droppedAfter += d;
    m_counters.dropped += uint32_t(droppedAfter - droppedBefore);
    return frames != 0;
}

void CIOMan::OnAnswer(const uint8_t* packet, size_t length)
{
    ++m_counters.answers;
    const uint16_t code = PacketCode(packet, length);
    if (code < 1 || code > kMaxAnswerCode || !m_answerHandlers[code]) {
        ++m_counters.unhandled;
        return;
    }
    m_answerHandlers[code](packet, length);
}

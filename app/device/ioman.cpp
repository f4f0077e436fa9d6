// CIOMan: I/O manager, I/O thread and request ring (see ioman.h).
#include "ioman.h"

#include <commctrl.h>

#include "card_state.h"
#include "message_window.h"
#include "port_discovery.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

const wchar_t kTimerRelayClass[] = L"LumoLinkTimerRelay";
// Private messages of the relay window: the watchdog (wParam the interval in ms, 0 to kill it);
// the I/O thread has ended; an event posted by the link (wParam: the link run in the high half,
// the event code in the low half).
const UINT kMsgWatchdog = WM_APP + 0x4D;
const UINT kMsgThreadEnded = WM_APP + 0x4E;
const UINT kMsgPostedEvent = WM_APP + 0x4F;
static_assert(sizeof(WPARAM) >= 8, "a posted event carries its link run beside its code");

// The status request (request 1), sent whenever a status poll is due.
const uint8_t kStatusRequest[4] = {0x4B, 0x00, 0x01, 0x00};

// Handles the messages sent to this thread by other threads, without taking posted ones.
void HandleSentMessages()
{
    MSG msg;
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
}

// Requests whose repetition acts twice on the modem or the card.
const uint16_t kNeverRepeated[] = {
    kReqDial, kReqAnswerCall, kReqDtmf,                                          // calls
    kReqBookDelete, kReqDeleteSms,                       // a slot's next occupant would go too
    kReqSendSmsHeader, kReqSendSmsBody, kReqSaveSmsHeader, kReqSaveSmsBody,      // message parts
    kReqSetPinLock, kReqVerifyPin, kReqChangePin, kReqUnblockPin,                // the card's PIN
};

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
    : m_protocol(*this),
      m_lastResult(0),
      m_bytesRead(0),
      m_running(0),
      m_stopping(0),
      m_encoder(),
      m_frameBuf(),
      m_frameLen(0),
      m_readBuf(),
      m_awaitingAnswer(false),
      m_waitPending(false),
      m_currentCode(0),
      m_watchdogDue(0),
      m_watchdogArmed(false),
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
      m_downReported(true),
      m_linkRun(0),
      m_passingOnPosted(false),
      m_inStart(false),
      m_startDeferred(false)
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
    // Never re-entered: a Start reached from a message handled inside another (the one-second
    // arrival timer, say) has nothing to add to it.
    if (m_inStart)
        return;
    m_inStart = true;

    if (m_timerRelay == nullptr) {
        // A window's timers are set and killed on the thread that owns it: the I/O thread hands
        // the watchdog over to this (the UI) thread through a window of its own, which also
        // runs a Start that had to wait.
        m_timerRelay = CreateMessageWindow(kTimerRelayClass, &CIOMan::TimerRelayProc, L"", this);
    }

    [&] {
        // A Stop under way (Start reached from a message it handles): the stop is the word that
        // counts, and nothing is left to start afterwards.
        if (m_stopping.load())
            return;

        // A Start is left to the message loop already: it comes once the old thread has ended,
        // and nothing here waits for that thread again.
        if (m_startDeferred && m_hThread != nullptr && WaitForSingleObject(m_hThread, 0) != WAIT_OBJECT_0)
            return;

        // A restart, or a loop that ended on its own (its port is still open and would refuse a
        // second open): stop the thread and close the port, without an event.
        if (m_portOpen.load() && (restart || !m_running.load())) {
            StopThread();
            ClosePort();
        }

        // The old thread may still be held inside the delivery of an event whose handler is
        // open further down this thread's stack (a message box): the link starts once that
        // thread has ended, from the message loop.
        if (!ReapEndedThread()) {
            DeferStart();
            return;
        }
        m_startDeferred = false;
        if (IsLinkUp())
            return;

        m_statusPoll.store(0);
        EmptyRing();

        m_portOpen.store(OpenPort());
        if (!m_portOpen.load()) {
            // A link that the window still takes for up (a restart that found no port) is
            // reported down.
            if (!m_downReported.exchange(true)) {
                LinkWentDown();
                SendEvent(kEvLinkDown, 0);
            }
            return;
        }

        m_stopRequested.store(false);
        m_parked = false;
        ResetEvent(m_parkedEvent);
        ResetEvent(m_resendEvent);
        m_awaitingAnswer.store(false);
        m_watchdogArmed.store(false);
        m_running.store(1);
        // A new run of the link: what the last one posted and the window has not handled yet
        // is dropped.
        m_linkRun.fetch_add(1);
        if (!BeginThread()) {
            // Without a thread the link is not up: nothing would ever be sent.
            OutputDebugStringA("lumo: the I/O thread could not be created\n");
            m_running.store(0);
            ClosePort();
            if (!m_downReported.exchange(true)) {
                LinkWentDown();
                SendEvent(kEvLinkDown, 0);
            }
            return;
        }

        m_downReported.store(false);
        SendEvent(kEvLinkStarted, 0);
        SendEvent(kEvLinkUp, 0);
    }();

    m_inStart = false;
}

void CIOMan::DeferStart()
{
    m_startDeferred = true;
}

void CIOMan::RunDeferredStart()
{
    if (!m_startDeferred || m_inStart || m_stopping.load())
        return;
    m_startDeferred = false;
    Start(0);
}

void CIOMan::LinkWentDown()
{
    // Events the run posted and the window has not handled yet are stale from now on, and a
    // start-up PIN check that was under way is over.
    m_linkRun.fetch_add(1);
    g_pinVerifyMode = 0;
}

void CIOMan::Stop()
{
    if (m_stopping.exchange(1))
        return;
    // A Start left to the message loop (one that waits for a held thread) is cancelled: after a
    // removal or a suspend the link stays down until it is started again.
    m_startDeferred = false;

    const bool wasOpen = m_portOpen.load() != 0;
    if (wasOpen) {
        StopThread();
        LinkWentDown();
    }

    ClosePort();
    if (HWND wnd = m_mainWnd.load())
        KillTimer(wnd, kWatchdogTimer);
    m_watchdogArmed.store(false);
    if (wasOpen && !m_downReported.exchange(true))
        SendEvent(kEvLinkDown, 0);

    EmptyRing();
    m_startDeferred = false;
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

bool CIOMan::ReapEndedThread()
{
    if (m_hThread == nullptr)
        return true;
    // A thread on its way out needs nothing from this thread but the messages it may be sending.
    // Only sent messages are handled here, so that no timer or posted message can run a Start
    // inside this one; a thread held by an open handler does not end while this waits.
    const DWORD start = GetTickCount();
    for (;;) {
        if (WaitForSingleObject(m_hThread, 0) == WAIT_OBJECT_0) {
            CloseThreadHandle();
            return true;
        }
        const DWORD elapsed = GetTickCount() - start;
        if (elapsed >= kReapMs)
            return false;
        if (MsgWaitForMultipleObjectsEx(1, &m_hThread, kReapMs - elapsed, QS_SENDMESSAGE, MWMO_INPUTAVAILABLE) ==
            WAIT_OBJECT_0 + 1)
            HandleSentMessages();
    }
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

bool CIOMan::WaitUntilSent(DWORD timeoutMs)
{
    const DWORD start = ::GetTickCount();
    for (;;) {
        ::EnterCriticalSection(&m_ringLock);
        const bool empty = m_ringRead == m_ringWrite;
        ::LeaveCriticalSection(&m_ringLock);
        if (!IsLinkUp() || (empty && !m_awaitingAnswer.load()))
            return true;
        if (::GetTickCount() - start >= timeoutMs)
            return false;
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_SENDMESSAGE);
        MSG msg;
        ::PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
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

void CIOMan::FrameInto(const uint8_t* packet, size_t length, uint16_t code)
{
    m_currentCode = code;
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
        FrameInto(kStatusRequest, sizeof kStatusRequest, kReqStatus);
        LeaveCriticalSection(&m_ringLock);
        return true;
    }
    while (m_ringRead != m_ringWrite) {
        RequestRingEntry& entry = m_ring[m_ringRead];
        m_ringRead = uint16_t((m_ringRead + 1) % kRingSize);
        const bool usable = entry.packet != nullptr && entry.length != 0;
        if (usable)
            FrameInto(entry.packet, entry.length, uint16_t(entry.code));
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
    HWND wnd = m_mainWnd.load();
    const bool ownsTimer = wnd != nullptr && GetWindowThreadProcessId(wnd, nullptr) == GetCurrentThreadId();
    if (ownsTimer)
        KillTimer(wnd, kWatchdogTimer);
    // Disarmed first: a frame written from now on sets the timer again itself.
    m_watchdogArmed.store(false);
    if (!m_awaitingAnswer.load() || !IsLinkUp())
        return;  // answered (an expiry that raced the answer), or no link: nothing to repeat
    const LONG rest = LONG(m_watchdogDue.load() - GetTickCount());
    if (rest > 0 && ownsTimer) {
        // A later frame restarted the watchdog: its time is not up yet.
        m_watchdogArmed.store(true);
        SetTimer(wnd, kWatchdogTimer, UINT(rest), nullptr);
        return;
    }
    SetEvent(m_resendEvent);
}

bool CIOMan::MayResend(uint16_t requestCode)
{
    for (uint16_t code : kNeverRepeated)
        if (code == requestCode)
            return false;
    return true;
}

void CIOMan::OnWatchdogExpired()
{
    if (!m_awaitingAnswer.load())
        return;  // answered after the expiry was signalled
    const LONG rest = LONG(m_watchdogDue.load() - GetTickCount());
    if (rest > 0) {
        // Signalled for an earlier frame: this one still has time; its timer is set again.
        if (m_mainWnd.load() != nullptr && !m_watchdogArmed.exchange(true))
            SetWatchdogTimer(UINT(rest));
        return;
    }
    if (!MayResend(m_currentCode)) {
        // Given up: the request goes unanswered, its owner says so, and the next one may go.
        // An answer that still comes for it releases nothing, unless the next request has the
        // same code (the two answers cannot be told apart).
        m_awaitingAnswer.store(false);
        ++m_counters.unanswered;
        if (m_unansweredHandler)
            m_unansweredHandler(m_currentCode);
        return;
    }
    ++m_counters.resends;
    if (m_frameLen != 0)
        WriteCurrentFrame();
}

bool CIOMan::PortIsThere(DWORD* queued)
{
    DWORD errors = 0;
    COMSTAT status = {};
    if (!ClearCommError(m_port->GetHandle(), &errors, &status)) {
        char text[64];
        std::snprintf(text, sizeof text, "lumo: the port is gone (%lu)\n", static_cast<unsigned long>(::GetLastError()));
        OutputDebugStringA(text);
        return false;
    }
    if (errors != 0) {
        char text[64];
        std::snprintf(text, sizeof text, "\n### ERROR: %s", LineErrorName(errors));
        OutputDebugStringA(text);
    }
    *queued = status.cbInQue;
    return true;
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
    c.unanswered = m_counters.unanswered.load();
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
    if (wnd == nullptr)
        return false;
    if (OnIoThread() && m_stopRequested.load())
        return false;
    if (m_timerRelay == nullptr)
        return PostMessageW(wnd, WM_LUMO_CMD, code, lParam) != FALSE;
    // Through the relay window, which drops it when the link has gone down in the meantime.
    const WPARAM tagged = (WPARAM(m_linkRun.load()) << 32) | WPARAM(code);
    return PostMessageW(m_timerRelay, kMsgPostedEvent, tagged, lParam) != FALSE;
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
    // Waits first (the reply cannot be there yet) and takes messages only until the reply has
    // come: every call here is a trip to the system, once per event.
    for (;;) {
        const DWORD r = m_parked ? MsgWaitForMultipleObjectsEx(0, nullptr, 100, QS_ALLINPUT, MWMO_INPUTAVAILABLE)
                                 : MsgWaitForMultipleObjectsEx(1, &m_stopEvent, 100, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        MSG msg;
        while (!m_replied && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {  // runs the reply callback
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if (m_replied)
            return m_replyResult;
        if (!m_parked && r == WAIT_OBJECT_0) {
            m_parked = true;
            SetEvent(m_parkedEvent);
        }
        if (r == WAIT_TIMEOUT && !IsWindow(wnd))
            return 0;  // the window went away before handling the event
    }
}

void CIOMan::RestartWatchdog()
{
    // Each frame written gets the whole interval. The timer itself is set only when it is not
    // running: an expiry that comes before the frame's time is up sets it again for the rest
    // (ResendCurrent), one that comes after the answer does nothing. So a steady exchange costs
    // the UI thread no timer calls.
    const UINT ms = m_fastWatchdog.load() ? m_fastWatchdogMs.load() : m_watchdogMs.load();
    m_watchdogDue.store(GetTickCount() + ms);
    if (m_mainWnd.load() != nullptr && !m_watchdogArmed.exchange(true))
        SetWatchdogTimer(ms);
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
                else
                    self->m_watchdogArmed.store(false);
            }
        }
        return 0;
    }
    if (msg == kMsgPostedEvent) {
        auto* self = reinterpret_cast<CIOMan*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        HWND wnd = self != nullptr ? self->m_mainWnd.load() : nullptr;
        // Handled as it would have been from the queue, unless the run that posted it has
        // ended: a prompt for a card that is gone, a handshake answer of a link that is down.
        if (wnd != nullptr && uint32_t(wParam >> 32) == self->m_linkRun.load()) {
            const bool outer = self->m_passingOnPosted;
            self->m_passingOnPosted = true;
            SendMessageW(wnd, WM_LUMO_CMD, WPARAM(uint32_t(wParam)), lParam);
            self->m_passingOnPosted = outer;
        }
        return 0;
    }
    if (msg == kMsgThreadEnded) {
        if (auto* self = reinterpret_cast<CIOMan*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)))
            self->RunDeferredStart();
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
    if (!m_stopRequested.load() && m_mainWnd.load() != nullptr && !m_downReported.exchange(true)) {
        LinkWentDown();
        SendEvent(kEvLinkDown, 0);
    }
    // A Start that waits for this thread to end comes next, on the UI thread.
    if (m_timerRelay != nullptr)
        PostMessageW(m_timerRelay, kMsgThreadEnded, 0, 0);
}

void CIOMan::Run()
{
    m_running.store(1);
    m_decoder.Reset();
    m_awaitingAnswer.store(false);
    m_waitPending = false;

    while (!m_stopRequested.load()) {
        // One request at a time: the next one goes out once the current frame has been answered
        // (by a frame that passed the check) or given up. Until then the watchdog re-sends it.
        // A re-send asked for an earlier frame that is still signalled finds this frame's time
        // not up, and does nothing (OnWatchdogExpired).
        if (!m_awaitingAnswer.load() && SendNext()) {
            m_awaitingAnswer.store(true);
            WriteCurrentFrame();
        }
        if (m_stopRequested.load())
            break;
        // An answer that is in already (the modem answered while the last events were being
        // delivered) is read at once: a look at the input queue takes the system no trip to the
        // Wine server, where putting out an event wait and collecting it take two or more. A
        // line error is still reported (PortIsThere), and the watchdog and a stop are seen at
        // the next wait, as before.
        if (m_awaitingAnswer.load() && !m_waitPending) {
            DWORD queued = 0;
            if (!PortIsThere(&queued))
                break;
            if (queued != 0) {
                bool endLoop = false;
                ReadAndDispatch(&endLoop);
                if (endLoop)
                    break;
                continue;
            }
        }
        if (!IssueWait())
            break;

        // Wait for the answer, a stop or the watchdog; while idle, look at the ring every 300 ms.
        // In every quiet quarter second the port is checked: a modem that went away sends
        // nothing more, and a wait on its port may never end.
        const DWORD passStart = GetTickCount();
        bool endLoop = false;
        bool nextPass = false;
        while (!nextPass && !endLoop) {
            DWORD timeout = kPortCheckMs;
            const DWORD now = GetTickCount();
            if (!m_awaitingAnswer.load()) {
                const DWORD elapsed = now - passStart;
                timeout = (std::min)(timeout, elapsed >= kIdleLookMs ? 0 : kIdleLookMs - elapsed);
            } else if (m_mainWnd.load() == nullptr) {
                // No main window, so no watchdog timer: the thread keeps the time itself.
                const LONG rest = LONG(m_watchdogDue.load() - now);
                timeout = (std::min)(timeout, rest > 0 ? DWORD(rest) : 0);
            }
            const HANDLE handles[3] = {m_stopEvent, m_waitEvent, m_resendEvent};
            const DWORD r = WaitForMultipleObjects(3, handles, FALSE, timeout);
            switch (r) {
            case WAIT_OBJECT_0:  // stop
                endLoop = true;
                break;
            case WAIT_OBJECT_0 + 2:  // the watchdog expired
                OnWatchdogExpired();
                nextPass = !m_awaitingAnswer.load();
                break;
            case WAIT_TIMEOUT: {
                DWORD queued = 0;
                if (!PortIsThere(&queued)) {
                    endLoop = true;
                    break;
                }
                if (queued != 0) {
                    // Bytes that came in just before the wait began raise no event of their own.
                    ReadAndDispatch(&endLoop);
                    nextPass = true;
                } else if (!m_awaitingAnswer.load()) {
                    nextPass = GetTickCount() - passStart >= kIdleLookMs;
                } else if (m_mainWnd.load() == nullptr && LONG(m_watchdogDue.load() - GetTickCount()) <= 0) {
                    OnWatchdogExpired();
                    nextPass = !m_awaitingAnswer.load();
                }
                break;
            }
            case WAIT_OBJECT_0 + 1:  // a serial event
                m_waitPending = false;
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

bool CIOMan::IssueWait()
{
    if (m_waitPending)
        return true;
    std::memset(&m_eventWait, 0, sizeof m_eventWait);
    m_eventWait.hEvent = m_waitEvent;
    // The wait resets its event itself as it begins.
    m_lastResult = m_port->WaitEvent(&m_eventWait, CSerial::kNoTimeout);
    if (m_lastResult != 0 && m_lastResult != ERROR_TIMEOUT) {
        char text[64];
        std::snprintf(text, sizeof text, "lumo: serial wait failed (%ld)\n", long(m_lastResult));
        OutputDebugStringA(text);
        return false;
    }
    m_waitPending = true;
    return true;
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
    // Read only what the input queue holds: a wait that was out across a read reports bytes that
    // have been read already, and a read of an empty queue does not return under Wine until
    // more bytes come (the watchdog's re-send would wait for them).
    DWORD queued = 0;
    if ((events & EV_RXCHAR) && PortIsThere(&queued) && queued != 0)
        ReadAndDispatch(endLoop);
}

void CIOMan::ReadAndDispatch(bool* endLoop)
{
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
    // One read may hold several frames: answers the modem sends unasked (73, 74, 94, 97, 106),
    // an answer and its repeat, the late answer of a request given up, frames that piled up
    // while an event was being delivered. Only the answer to the request on the line (its
    // code) releases the next one, and only once per read: a request written from here cannot
    // have been answered by bytes read before it went out.
    bool released = false;
    const unsigned frames = m_decoder.Feed(m_readBuf, m_bytesRead, [this, &released](const uint8_t* packet, size_t length) {
        const uint16_t code = PacketCode(packet, length);
        if (!released && code == m_currentCode && m_awaitingAnswer.exchange(false)) {
            // The current frame is answered: no re-send for it any more (a running timer's
            // expiry, or a re-send already signalled, finds nothing to do). Bytes that make no
            // frame which passes the check answer nothing, and the watchdog keeps running.
            released = true;
            if (!m_stopRequested.load() && SendNext()) {
                // The next request goes out now, before this answer's events are delivered: the
                // modem works on it while the window handles them. Still one request on the
                // line, and the events keep their order; its answer is read once they are
                // delivered.
                m_awaitingAnswer.store(true);
                WriteCurrentFrame();
            }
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

// CIOMan: the program's channel to the modem.
//
// It owns the modem's diagnostic serial port, a ring of queued requests, one I/O thread and the
// device protocol on top of it (Protocol()). Every part of the program talks to the modem by
// building a request packet and handing it to that protocol, which queues it in the ring; the I/O
// thread takes one request at a time from the ring, frames it, writes it, waits for the modem's
// answer, reads it, unframes it and hands each answer to the handler registered for its code.
// Results reach the main window as the registered message "LUMO CMD MSG" (WM_LUMO_CMD): wParam the
// event code, lParam a value, a pointer valid during the handling of a sent event, or 0.
//
// Threads: Start, Stop, ResendCurrent and RequestStatusPoll run on the UI thread (the thread that
// owns the main window); QueueRequest on the UI thread and on the I/O thread; Run, SendNext and
// the answer handlers on the I/O thread.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "device_packet.h"
#include "device_protocol.h"
#include "event_message.h"
#include "frame_codec.h"
#include "proto_codes.h"
#include "serial.h"
#include "thread_class.h"

// One queued request.
struct RequestRingEntry {
    int32_t code;           // the request code; 0 in an empty entry
    DevicePacket* packet;   // the request bytes, owned by the ring
    uint16_t length;        // packet length in bytes
};

// The device protocol on this link (its request builders and answer handling) is Protocol().
class CIOMan : public ThreadClass {
public:
    static constexpr unsigned kRingSize = 4096;             // at most kRingSize - 1 queued
    static constexpr UINT_PTR kWatchdogTimer = 4864;        // response watchdog of the main window
    static constexpr UINT kWatchdogMs = 15000;
    static constexpr UINT kFastWatchdogMs = 3000;           // from the start-up queries to the next handshake
    static constexpr DWORD kIdleLookMs = 300;               // how often an idle thread looks at the ring
    // How often a waiting I/O thread makes sure the port is still there (a modem that went away
    // sends nothing more, and a wait on its port may never end).
    static constexpr DWORD kPortCheckMs = 250;
    // How long Start waits for an old I/O thread that is on its way out.
    static constexpr DWORD kReapMs = 500;
    static constexpr DWORD kPortEventMask = 0x1F9;          // RXCHAR CTS DSR RLSD BREAK ERR RING
    // The longest packet whose frame always fits the frame buffer (requests are at most 173 bytes).
    static constexpr size_t kMaxPacketLength = 1021;
    static_assert(MaxFrameLength(kMaxPacketLength) <= kFrameBufferSize, "a queued packet must fit one frame");

    // Handles one answer packet (FCS removed; length counts the packet bytes) on the I/O thread.
    // The packet lies in the decode buffer and stays valid until the handler returns.
    using AnswerHandler = std::function<void(const uint8_t* packet, size_t length)>;
    // Finds the modem's port before it is opened: given the main window and the cached COM number,
    // returns the COM number to open, or a value below 1 when the ports are missing (having told
    // the main window why). The default reads the serial-port device map.
    using PortLookup = std::function<int(HWND mainWindow, int cachedComNumber)>;
    // Told on the I/O thread that a request which must not be repeated went unanswered: the
    // watchdog expired for it, and the link has given it up and gone on with the next request.
    using UnansweredHandler = std::function<void(uint16_t requestCode)>;

    // What the link did, for diagnostics and tests.
    struct Counters {
        uint32_t framesWritten;   // frames written whole (first writes and re-sends)
        uint32_t resends;         // re-sends asked for by the watchdog
        uint32_t unanswered;      // requests given up unanswered (those that are never repeated)
        uint32_t writeFailures;   // failed or short writes
        uint32_t answers;         // answer packets that passed the frame check
        uint32_t unhandled;       // of those, codes without a handler
        uint32_t dropped;         // frames dropped by the frame check
    };

    CIOMan();
    ~CIOMan() override;

    // The device protocol on this link. Every request goes out through it (a builder, or
    // CDeviceProtocol::QueueBuiltRequest), so that each begins its busy state.
    CDeviceProtocol& Protocol() { return m_protocol; }

    // Starts the link: opens the port, starts the I/O thread and sends events 256 and 258 to the
    // main window. Does nothing while the link is up (unless restart is set, which restarts the
    // thread and reopens the port). While the old I/O thread is held inside the delivery of an
    // event, the start is left to the message loop, and a further Start returns at once.
    void Start(int restart = 0);
    // Stops the link: ends the I/O thread, closes the port, frees the queued requests and sends
    // event 259 when the link was open. Cancels a start left to the message loop. Ends the run
    // of the link: events it posted that are not handled yet are dropped, and the start-up PIN
    // check (verify mode) is over. Safe to call from inside the handler of any event.
    void Stop();
    // Looks the port up and opens it with the link's settings; 1 when open.
    int OpenPort();
    // Port open and I/O thread running.
    bool IsLinkUp() const;
    // UI thread: waits at most timeoutMs until every queued request is written and the last one
    // answered (handling sent messages meanwhile); true when so, or when the link is down.
    bool WaitUntilSent(DWORD timeoutMs);
    // I/O thread: frames the next request (the status request first when a poll is due) into the
    // frame buffer. False when there is nothing to send.
    bool SendNext();
    // Main window, on expiry of its response watchdog timer (which it has killed): when the
    // current frame is still unanswered and its time is up, have the I/O thread write it again
    // (or give it up, for a request that must not be repeated); when its time is not up yet
    // (a later frame restarted the watchdog), set the timer again for the rest; when the frame
    // has been answered, nothing. Returns at once.
    void ResendCurrent();
    // Whether a request may be written a second time when its answer does not come. Not those
    // whose repetition acts twice on the modem or the card: the PIN requests, dialling,
    // answering, key tones, sending and saving message parts.
    static bool MayResend(uint16_t requestCode);
    // Main window's one-second timers: send the status request before any queued request.
    void RequestStatusPoll();

    // The window that receives the events and owns the watchdog timer; null drops events.
    void SetMainWindow(HWND wnd) { m_mainWnd.store(wnd); }
    HWND GetMainWindow() const { return m_mainWnd.load(); }
    // The main window's animation control, played while the I/O thread runs; may be null.
    void SetAnimationControl(HWND animation) { m_animation.store(animation); }

    // The diagnostic port's COM number (1..60000 when known; anything else is looked up again).
    void SetComNumber(int number) { m_comNumber.store(number); }
    int GetComNumber() const { return m_comNumber.load(); }
    // Replaces the port lookup; an empty one opens the COM number as set, without a lookup.
    void SetPortLookup(PortLookup lookup) { m_portLookup = std::move(lookup); }

    // Registers the handler of an answer code (1..211); an empty handler removes it. Answers
    // without a handler are dropped. Register while the link is down.
    void SetAnswerHandler(uint16_t code, AnswerHandler handler);
    // The owner's report of a request given up unanswered; set while the link is down.
    void SetUnansweredHandler(UnansweredHandler handler) { m_unansweredHandler = std::move(handler); }

    // Delivers an event to the main window. From the I/O thread the send is synchronous (the
    // handler runs on the UI thread while the I/O thread waits) but gives way to a stop; after a
    // stop request nothing more is delivered. A pointer passed in lParam must stay valid until
    // the call returns. Returns the handler's result, or 0 when nothing was delivered.
    LRESULT SendEvent(UINT code, LPARAM lParam);
    // Posts an event (no pointer in lParam). Once the link has started, the event goes through
    // the link's relay window, which hands it to the main window from the message loop unless
    // the run of the link that posted it has ended (the link went down or restarted).
    bool PostEvent(UINT code, LPARAM lParam);
    // The run of the link: changes at each start and at each link down.
    uint32_t LinkRun() const { return m_linkRun.load(); }
    // UI thread: the relay window is handing a posted event to the main window now.
    bool PassingOnPostedEvent() const { return m_passingOnPosted; }

    // The short watchdog interval, set while the start-up queries run and cleared at each new
    // handshake by the settings that own that state.
    void SetFastWatchdog(bool fast) { m_fastWatchdog.store(fast); }
    bool IsFastWatchdog() const { return m_fastWatchdog.load(); }
    // Intervals of the watchdog; tests shorten them.
    void SetWatchdogIntervals(UINT normalMs, UINT fastMs);

    unsigned QueuedCount() const;
    Counters GetCounters() const;
    // Replaces the port object (tests wrap the real port to inject failures). Only while the link
    // is down; null goes back to the built-in port.
    void UsePort(CSerial* port);

protected:
    void OnBegin() override;
    void OnEnd() override;
    void Run() override;
    // Decodes the bytes of the last read and dispatches every complete answer; true if one was.
    bool DispatchResponses();

private:
    friend class CDeviceProtocol;

    // Requests enter the ring only through the protocol (Protocol()), which begins the busy
    // state each calls for.
    // Puts a request into the ring; the ring owns the packet from then on. Refused (packet freed,
    // false) while the link is down, when the ring is full, or for a packet shorter than its
    // header or too long for one frame.
    bool QueueRequest(int code, DevicePacket* packet, uint16_t length);
    // Same, with a copy of a packet given as bytes (its code is taken from bytes 2-3).
    bool QueueRequest(const std::vector<uint8_t>& packet);

    struct AtomicCounters {
        std::atomic<uint32_t> framesWritten{0};
        std::atomic<uint32_t> resends{0};
        std::atomic<uint32_t> unanswered{0};
        std::atomic<uint32_t> writeFailures{0};
        std::atomic<uint32_t> answers{0};
        std::atomic<uint32_t> unhandled{0};
        std::atomic<uint32_t> dropped{0};
    };

    void FrameInto(const uint8_t* packet, size_t length, uint16_t code);
    // I/O thread: the watchdog expired for the current frame.
    void OnWatchdogExpired();
    // I/O thread: false when the port has gone away (the modem was removed); else the count of
    // received bytes not read yet in *queued.
    bool PortIsThere(DWORD* queued);
    // Starts the link later, from the UI thread's message loop, once the old I/O thread has
    // ended.
    void DeferStart();
    // The link went down (stopped, or its loop ended): a new run, and verify mode cleared.
    void LinkWentDown();
    void RunDeferredStart();
    void WriteCurrentFrame();
    void RestartWatchdog();
    // Sets (ms > 0) or kills the main window's watchdog timer on the thread that owns the window.
    void SetWatchdogTimer(UINT ms);
    static LRESULT CALLBACK TimerRelayProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    void HandleSerialEvent(bool* endLoop);
    // Issues the overlapped wait for a serial event unless one is pending; false on failure.
    bool IssueWait();
    // Reads what the port holds and decodes it; a read failure ends the loop.
    void ReadAndDispatch(bool* endLoop);
    void ReportLineError();
    void OnAnswer(const uint8_t* packet, size_t length);
    LRESULT SendFromIoThread(HWND wnd, UINT code, LPARAM lParam);
    static VOID CALLBACK OnEventDelivered(HWND wnd, UINT msg, ULONG_PTR data, LRESULT result);
    // Ends the I/O thread: signal, cancel the port's I/O, wait while handling sent messages.
    void StopThread();
    // Closes the handle of an old I/O thread that has ended, waiting a moment (handling sent
    // messages only) for one that is on its way out; false while it is still held inside the
    // delivery of an event whose handler has not returned.
    bool ReapEndedThread();
    void ClosePort();
    void EmptyRing();
    bool OnIoThread() const;

    // First: made before and gone after the rest of the link, which its handlers use.
    CDeviceProtocol m_protocol;

    // I/O thread state.
    LONG m_lastResult;                  // result of the last port wait or read
    DWORD m_bytesRead;                  // byte count of the last read
    std::atomic<int> m_running;         // 1 while the I/O thread's loop runs
    std::atomic<int> m_stopping;        // 1 while Stop runs
    FrameEncoderState m_encoder;        // state of the last framing
    uint8_t m_frameBuf[kFrameBufferSize];  // the current frame, as written to the port
    size_t m_frameLen;
    uint8_t m_readBuf[kFrameBufferSize];   // the bytes of the last read
    FrameDecoder m_decoder;             // decoder state and decode buffer
    std::atomic<bool> m_awaitingAnswer; // the current frame is written and not yet answered
    bool m_waitPending;                 // I/O thread: a wait for a serial event is out
    uint16_t m_currentCode;             // request code of the current frame
    std::atomic<DWORD> m_watchdogDue;   // tick at which the current frame's watchdog expires
    std::atomic<bool> m_watchdogArmed;  // timer 4864 of the main window is set (or being set)

    // The ring, its indices and the frame buffer: guarded by m_ringLock.
    uint16_t m_ringWrite;
    uint16_t m_ringRead;
    RequestRingEntry m_ring[kRingSize];
    mutable CRITICAL_SECTION m_ringLock;

    CSerial m_serial;                   // the diagnostic port
    CSerial* m_port;                    // m_serial, or a test's wrapper of a port
    std::atomic<int> m_portOpen;        // 1 while the port is open
    OVERLAPPED m_eventWait;             // the I/O thread's pending wait for a serial event
    HANDLE m_waitEvent;                 // manual-reset event of m_eventWait
    HANDLE m_stopEvent;                 // manual-reset, unnamed: the I/O thread's stop signal
    HANDLE m_resendEvent;               // auto-reset: write the current frame again
    HANDLE m_parkedEvent;               // manual-reset: a stopped thread waits only for its event's reply

    std::atomic<HWND> m_mainWnd;
    std::atomic<HWND> m_animation;
    HWND m_timerRelay;                  // UI thread: sets and kills the watchdog for the I/O thread
    std::atomic<int> m_statusPoll;      // 1: the status request goes out before any queued request
    std::atomic<int> m_comNumber;
    PortLookup m_portLookup;
    AnswerHandler m_answerHandlers[kMaxAnswerCode + 1];
    UnansweredHandler m_unansweredHandler;

    std::atomic<bool> m_fastWatchdog;
    std::atomic<UINT> m_watchdogMs;
    std::atomic<UINT> m_fastWatchdogMs;

    // Stopping while an event is being delivered.
    std::atomic<bool> m_stopRequested;  // set before the stop event: deliver and send nothing more
    bool m_parked;                      // I/O thread: gave way to a stop inside a delivery
    bool m_replied;                     // I/O thread: the event being delivered was handled
    LRESULT m_replyResult;
    std::atomic<bool> m_downReported;   // event 259 already sent for this run of the link
    std::atomic<uint32_t> m_linkRun;    // tag of the posted events; changes at start and link down
    bool m_passingOnPosted;             // UI thread: the relay window delivers a posted event

    // Start is never re-entered: a Start that cannot complete now is left to the message loop.
    bool m_inStart;
    bool m_startDeferred;               // a Start waits for the old thread to end

    AtomicCounters m_counters;
};

// CSerial: serial-port wrapper (see serial.h).
#include "serial.h"

#include <cstring>
#include <new>

namespace {

// Size of a device's configuration record (COMMCONFIG with one provider character).
constexpr DWORD kCommConfigSize = sizeof(COMMCONFIG);

}  // namespace

// Two null handles carry meaning throughout the class: a null m_hPort means the port is closed,
// and a null m_hIoEvent on an open port means blocking mode.
CSerial::CSerial()
    : m_lastError(0), m_hPort(nullptr), m_eventWord(0), m_eventMask(0), m_hIoEvent(nullptr), m_ioWait(nullptr)
{
}

CSerial::~CSerial()
{
    CSerial::Close();
}

// Each step that fails once the handle exists closes the port again, so the object is either fully
// open or closed. The error code is copied before Close, because Close resets m_lastError and its
// system calls can change the thread's last error.
LONG CSerial::Open(LPCSTR device, DWORD inQueue, DWORD outQueue, bool overlapped)
{
    m_lastError = 0;
    if (m_hPort != nullptr)
        return Fail(ERROR_ALREADY_INITIALIZED);

    // Share mode 0 makes the access exclusive, as Windows requires for serial ports. The name goes
    // to the system unchanged, so ports above COM9 need the \\.\COM10 form from the caller.
    HANDLE port = CreateFileA(device, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              overlapped ? FILE_FLAG_OVERLAPPED : 0, nullptr);
    if (port == INVALID_HANDLE_VALUE)
        return Fail(LONG(::GetLastError()));
    m_hPort = port;

    if (overlapped) {
        // Manual reset, so the event stays signalled after completion until the next overlapped
        // call begins.
        m_hIoEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        m_ioWait = new (std::nothrow) OVERLAPPED();
        if (m_hIoEvent == nullptr || m_ioWait == nullptr) {
            const LONG error = LONG(::GetLastError());
            Close();
            return Fail(error);
        }
    }

    // Two zeros leave the driver's own queue sizes alone.
    if (inQueue != 0 || outQueue != 0) {
        if (!SetupComm(m_hPort, inQueue, outQueue)) {
            const LONG error = LONG(::GetLastError());
            Close();
            return Fail(error);
        }
    }

    // A port without its event mask would never report received data: that is a failed open.
    LONG error = SetMask(EV_RXCHAR | EV_BREAK | EV_ERR);
    if (error == 0)
        error = SetupReadTimeouts(kReadNonblocking);
    if (error != 0) {
        Close();
        return Fail(error);
    }

    // The device's default configuration, when it has one for this name.
    union {
        COMMCONFIG config;
        BYTE raw[kCommConfigSize];
    } defaults;
    std::memset(&defaults, 0, sizeof defaults);
    DWORD size = kCommConfigSize;
    defaults.config.dwSize = kCommConfigSize;
    // A missing default configuration is not an error, and the result of applying one is not
    // checked. It can replace the line settings, so Setup, SetupHandshaking and SetEventChar
    // belong after Open.
    if (GetDefaultCommConfigA(device, &defaults.config, &size))
        SetCommConfig(m_hPort, &defaults.config, size);

    m_lastError = 0;
    return 0;
}

// Closing a closed port does nothing and returns 0. Otherwise the internal wait structure joins
// the abandoned ones, so that one loop waits for and frees them all.
LONG CSerial::Close()
{
    m_lastError = 0;
    if (m_hPort != nullptr) {
        // Closing the port ends whatever was still pending on it.
        CloseHandle(m_hPort);
        m_hPort = nullptr;
        if (m_ioWait != nullptr) {
            // From here the structure carries its event, and the loop below closes both together.
            // Clearing m_hIoEvent afterwards prevents a second close of the same handle.
            m_ioWait->hEvent = m_hIoEvent;
            m_abandoned.push_back(m_ioWait);
            m_ioWait = nullptr;
            m_hIoEvent = nullptr;
        }
        std::vector<OVERLAPPED*> stillPending;
        for (OVERLAPPED* ov : m_abandoned) {
            // Each unfinished operation gets up to 500 ms, so two stuck ones can hold Close for
            // about a second. A structure that was never used is zeroed, counts as completed and
            // is freed without waiting.
            if (!HasOverlappedIoCompleted(ov) && ov->hEvent != nullptr)
                WaitForSingleObject(ov->hEvent, 500);
            if (HasOverlappedIoCompleted(ov)) {
                if (ov->hEvent != nullptr)
                    CloseHandle(ov->hEvent);
                delete ov;
            } else {
                stillPending.push_back(ov);  // the system still owns it: never freed
            }
        }
        // What is still pending stays in the list, and closing the port after another Open tries
        // it again.
        m_abandoned.swap(stillPending);
        // Reached with a handle only when Open made the event but could not allocate the structure
        // to go with it.
        if (m_hIoEvent != nullptr) {
            CloseHandle(m_hIoEvent);
            m_hIoEvent = nullptr;
        }
    }
    return 0;
}

// The current settings are read first and only the line format is changed, so flow control and the
// event character set earlier survive.
LONG CSerial::Setup(DWORD baudRate, BYTE dataBits, BYTE parity, BYTE stopBits)
{
    m_lastError = 0;
    if (m_hPort == nullptr)
        return Fail(ERROR_INVALID_HANDLE);
    DCB dcb;
    std::memset(&dcb, 0, sizeof dcb);
    dcb.DCBlength = sizeof dcb;
    if (!GetCommState(m_hPort, &dcb))
        return Fail(LONG(::GetLastError()));
    dcb.BaudRate = baudRate;
    dcb.ByteSize = dataBits;
    dcb.Parity = parity;
    dcb.StopBits = stopBits;
    // Parity checking has its own switch besides the parity kind. EVENPARITY turns it on and
    // NOPARITY turns it off; GetParity reads both fields back.
    dcb.fParity = parity != NOPARITY;
    if (!SetCommState(m_hPort, &dcb))
        return Fail(LONG(::GetLastError()));
    return 0;
}

LONG CSerial::SetEventChar(BYTE eventChar, bool addToMask)
{
    m_lastError = 0;
    if (m_hPort == nullptr)
        return Fail(ERROR_INVALID_HANDLE);
    DCB dcb;
    std::memset(&dcb, 0, sizeof dcb);
    dcb.DCBlength = sizeof dcb;
    if (!GetCommState(m_hPort, &dcb))
        return Fail(LONG(::GetLastError()));
    dcb.EvtChar = char(eventChar);
    if (addToMask) {
        // The flag is added to the mask in force, so the events already asked for are still
        // reported.
        const LONG error = SetMask(m_eventMask | EV_RXFLAG);
        if (error != 0)
            return Fail(error);
    }
    if (!SetCommState(m_hPort, &dcb))
        return Fail(LONG(::GetLastError()));
    return 0;
}

LONG CSerial::SetMask(DWORD eventMask)
{
    m_lastError = 0;
    if (m_hPort == nullptr)
        return Fail(ERROR_INVALID_HANDLE);
    if (!SetCommMask(m_hPort, eventMask))
        return Fail(LONG(::GetLastError()));
    // Stored only after the system accepted it, because CancelPending puts this value back and
    // GetEventMask reports it.
    m_eventMask = eventMask;
    return 0;
}

// The event bits arrive in m_eventWord, not through a parameter. With a caller's structure the
// system may write them after this call has returned, so the object must outlive the wait, and a
// second wait would share the same word.
LONG CSerial::WaitEvent(LPOVERLAPPED overlapped, DWORD timeout)
{
    return Transfer(Op::Wait, nullptr, 0, nullptr, overlapped, timeout);
}

LONG CSerial::SetupHandshaking(int kind)
{
    m_lastError = 0;
    if (m_hPort == nullptr)
        return Fail(ERROR_INVALID_HANDLE);
    // Unknown kinds are refused here, which is why the switch below needs no default case.
    if (kind != kHandshakeOff && kind != kHandshakeHardware && kind != kHandshakeSoftware)
        return Fail(kInvalidArgument);
    DCB dcb;
    std::memset(&dcb, 0, sizeof dcb);
    dcb.DCBlength = sizeof dcb;
    if (!GetCommState(m_hPort, &dcb))
        return Fail(LONG(::GetLastError()));
    switch (kind) {
    // Every case sets all six fields, so nothing of the previous kind of handshaking remains when
    // the kind changes.
    case kHandshakeOff:
        dcb.fOutxCtsFlow = FALSE;
        dcb.fOutxDsrFlow = FALSE;
        dcb.fDtrControl = DTR_CONTROL_DISABLE;
        dcb.fRtsControl = RTS_CONTROL_DISABLE;
        dcb.fOutX = FALSE;
        dcb.fInX = FALSE;
        break;
    case kHandshakeHardware:
        dcb.fOutxCtsFlow = TRUE;
        dcb.fOutxDsrFlow = TRUE;
        dcb.fDtrControl = DTR_CONTROL_HANDSHAKE;
        dcb.fRtsControl = RTS_CONTROL_HANDSHAKE;
        dcb.fOutX = FALSE;
        dcb.fInX = FALSE;
        break;
    case kHandshakeSoftware:
        dcb.fOutxCtsFlow = FALSE;
        dcb.fOutxDsrFlow = FALSE;
        dcb.fDtrControl = DTR_CONTROL_DISABLE;
        dcb.fRtsControl = RTS_CONTROL_DISABLE;
        dcb.fOutX = TRUE;
        dcb.fInX = TRUE;
        break;
    }
    if (!SetCommState(m_hPort, &dcb))
        return Fail(LONG(::GetLastError()));
    return 0;
}

LONG CSerial::SetupReadTimeouts(int kind)
{
    m_lastError = 0;
    if (m_hPort == nullptr)
        return Fail(ERROR_INVALID_HANDLE);
    if (kind != kReadNonblocking && kind != kReadBlocking)
        return Fail(kInvalidArgument);
    // The current values are read first so that the write timeouts keep their settings.
    COMMTIMEOUTS timeouts;
    if (!GetCommTimeouts(m_hPort, &timeouts))
        return Fail(LONG(::GetLastError()));
    // Non-blocking: a read returns at once with what has arrived. Blocking: a read waits for
    // all the bytes asked for.
    timeouts.ReadIntervalTimeout = kind == kReadNonblocking ? MAXDWORD : 0;
    // Both totals must be zero: MAXDWORD as the interval means an immediate return only together
    // with them, and three zeros mean no read timeout at all.
    timeouts.ReadTotalTimeoutMultiplier = 0;
    timeouts.ReadTotalTimeoutConstant = 0;
    if (!SetCommTimeouts(m_hPort, &timeouts))
        return Fail(LONG(::GetLastError()));
    return 0;
}

// Reads the port's line settings for the Get functions; on failure the error is recorded.
bool CSerial::ReadState(DCB& dcb)
{
    m_lastError = 0;
    if (m_hPort == nullptr) {
        Fail(ERROR_INVALID_HANDLE);
        return false;
    }
    std::memset(&dcb, 0, sizeof dcb);
    dcb.DCBlength = sizeof dcb;
    if (!GetCommState(m_hPort, &dcb)) {
        Fail(LONG(::GetLastError()));
        return false;
    }
    return true;
}

DWORD CSerial::GetBaudrate()
{
    DCB dcb;
    if (!ReadState(dcb))
        return kGetError;
    return dcb.BaudRate;
}

DWORD CSerial::GetDataBits()
{
    DCB dcb;
    if (!ReadState(dcb))
        return kGetError;
    return dcb.ByteSize;
}

DWORD CSerial::GetParity()
{
    DCB dcb;
    if (!ReadState(dcb))
        return kGetError;
    // The parity kind may still be set while checking is switched off; that is reported as no
    // parity.
    return dcb.fParity ? dcb.Parity : NOPARITY;
}

DWORD CSerial::GetStopBits()
{
    DCB dcb;
    if (!ReadState(dcb))
        return kGetError;
    return dcb.StopBits;
}

DWORD CSerial::GetHandshaking()
{
    DCB dcb;
    if (!ReadState(dcb))
        return kGetError;
    // Hardware handshaking is recognized by the DTR and RTS modes alone and is tested first. A
    // mixture that fits neither test, such as XON/XOFF in one direction only, is reported as off.
    if (dcb.fDtrControl == DTR_CONTROL_HANDSHAKE && dcb.fRtsControl == RTS_CONTROL_HANDSHAKE)
        return kHandshakeHardware;
    if (dcb.fOutX && dcb.fInX)
        return kHandshakeSoftware;
    return kHandshakeOff;
}

// Answers from the stored copy without asking the system. A 0 can mean a closed port or an empty
// mask; m_lastError tells them apart.
DWORD CSerial::GetEventMask()
{
    m_lastError = 0;
    if (m_hPort == nullptr) {
        Fail(ERROR_INVALID_HANDLE);
        return 0;
    }
    return m_eventMask;
}

BYTE CSerial::GetEventChar()
{
    DCB dcb;
    if (!ReadState(dcb))
        return 0;
    return BYTE(dcb.EvtChar);
}

LONG CSerial::WriteString(LPCSTR text, DWORD* written, LPOVERLAPPED overlapped, DWORD timeout)
{
    // Null text becomes a write of length 0, since strlen must not be given a null pointer. The
    // terminating NUL is not sent.
    return Write(text, text != nullptr ? DWORD(std::strlen(text)) : 0, written, overlapped, timeout);
}

LONG CSerial::Write(const void* data, DWORD length, DWORD* written, LPOVERLAPPED overlapped, DWORD timeout)
{
    return Transfer(Op::Write, const_cast<void*>(data), length, written, overlapped, timeout);
}

LONG CSerial::Read(void* buffer, DWORD length, DWORD* read, LPOVERLAPPED overlapped, DWORD timeout)
{
    return Transfer(Op::Read, buffer, length, read, overlapped, timeout);
}

// The common path of Read, Write and WaitEvent. In blocking mode the system call does the waiting.
// In overlapped mode without a caller's structure, the internal one is used and the call waits up
// to timeout. With a caller's structure, the call returns 0 as soon as the operation has started,
// and timeout is not used.
LONG CSerial::Transfer(Op op, void* data, DWORD length, DWORD* count, LPOVERLAPPED overlapped, DWORD timeout)
{
    m_lastError = 0;
    if (count != nullptr)
        *count = 0;
    if (m_hPort == nullptr)
        return Fail(ERROR_INVALID_HANDLE);

    DWORD transferred = 0;
    // A blocking port can honour neither a wait structure nor a time limit, so a call that asks
    // for either is refused before anything starts.
    if (m_hIoEvent == nullptr) {
        // Blocking mode: the system call itself waits, without limit.
        if (overlapped != nullptr || timeout != kNoTimeout)
            return Fail(ERROR_INVALID_FUNCTION);
        BOOL ok = FALSE;
        switch (op) {
        case Op::Wait:
            m_eventWord = 0;
            ok = WaitCommEvent(m_hPort, &m_eventWord, nullptr);
            break;
        case Op::Write:
            ok = WriteFile(m_hPort, data, length, &transferred, nullptr);
            break;
        case Op::Read:
            ok = ReadFile(m_hPort, data, length, &transferred, nullptr);
            break;
        }
        if (!ok)
            return Fail(LONG(::GetLastError()));
        if (count != nullptr)
            *count = transferred;
        return 0;
    }

    const bool internal = overlapped == nullptr;
    if (internal) {
        // One internal structure serves reads, writes and waits, so calls that rely on it must not
        // run at the same time. Clearing it is correct only when no operation is still using it,
        // which is what the cancel steps at the end are for.
        std::memset(m_ioWait, 0, sizeof *m_ioWait);
        m_ioWait->hEvent = m_hIoEvent;
        // Every overlapped call (reads, writes and the event wait alike) resets its event itself
        // as it begins: a reset of our own would be one more trip to the system.
        overlapped = m_ioWait;
    } else if (!HasOverlappedIoCompleted(overlapped)) {
        // The caller's structure still belongs to an operation in progress.
        CancelPending(nullptr);
        // The new operation is not started. The null passed to CancelPending ends everything
        // pending on the port, not just the operation that owns this structure.
        return Fail(ERROR_TIMEOUT);
    }

    BOOL ok = FALSE;
    switch (op) {
    case Op::Wait:
        // Cleared so that bits from an earlier wait cannot be taken for new events.
        m_eventWord = 0;
        ok = WaitCommEvent(m_hPort, &m_eventWord, overlapped);
        break;
    case Op::Write:
        ok = WriteFile(m_hPort, data, length, nullptr, overlapped);
        break;
    case Op::Read:
        ok = ReadFile(m_hPort, data, length, nullptr, overlapped);
        break;
    }
    if (ok) {
        // Done at once. The system has signalled the event already, as it does for an
        // overlapped call that completes at once: a caller waiting on it returns at once.
        if (op != Op::Wait && GetOverlappedResult(m_hPort, overlapped, &transferred, FALSE) && count != nullptr)
            *count = transferred;
        return 0;
    }

    // Read at once, before another system call can replace it. ERROR_IO_PENDING is the normal
    // answer for an operation that has started but not finished.
    const DWORD error = ::GetLastError();
    if (error != ERROR_IO_PENDING)
        return Fail(LONG(error));
    // The count stays 0 here, so the caller must take the real number from GetOverlappedResult.
    if (!internal)
        return 0;  // the caller waits on its own event and collects the result

    const DWORD waited = WaitForSingleObject(m_hIoEvent, timeout);
    if (waited == WAIT_OBJECT_0) {
        if (!GetOverlappedResult(m_hPort, overlapped, &transferred, FALSE))
            return Fail(LONG(::GetLastError()));
        if (count != nullptr)
            *count = transferred;
        return 0;
    }

    // Time is up (or the wait itself failed): cancel, and let the operation end before its wait
    // structure is used again. One that finished in the meantime counts as done.
    const DWORD waitError = waited == WAIT_TIMEOUT ? DWORD(ERROR_TIMEOUT) : ::GetLastError();
    // The order matters: the cancel is only a request, and the system may write to the structure
    // until the operation has really ended.
    CancelPending(overlapped);
    // At most one more second, so a call with a 50 ms timeout can take a little over a second when
    // the driver is slow to cancel.
    WaitForSingleObject(m_hIoEvent, 1000);
    // Three outcomes: still running, so the structure is given up; finished with a result, so a
    // read whose bytes came in during the cancel returns 0 with its count; or cancelled, which
    // returns the wait's error.
    if (!HasOverlappedIoCompleted(overlapped)) {
        AbandonInternalWait();
    } else if (GetOverlappedResult(m_hPort, overlapped, &transferred, FALSE)) {
        if (count != nullptr)
            *count = transferred;
        return 0;
    }
    return Fail(LONG(waitError));
}

// Cancels one operation, or with null all those this process has pending on the port. Setting the
// mask again, even to the same value, makes a pending WaitCommEvent return, so a wait ends even if
// the cancel does not reach it.
void CSerial::CancelPending(LPOVERLAPPED overlapped)
{
    CancelIoEx(m_hPort, overlapped);
    SetCommMask(m_hPort, m_eventMask);
}

// Gives up a structure the system may still write to, since reusing or freeing it would let a late
// completion corrupt memory. The replacement pair is made first, so m_ioWait and m_hIoEvent are
// never left null, which would look like blocking mode.
void CSerial::AbandonInternalWait()
{
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    OVERLAPPED* wait = new (std::nothrow) OVERLAPPED();
    if (event == nullptr || wait == nullptr) {
        if (event != nullptr)
            CloseHandle(event);
        delete wait;
        return;  // keep the old ones: nothing better is at hand
    }
    // Close waits on and closes the event found in the structure, so the structure must carry it
    // before it goes on the list.
    m_ioWait->hEvent = m_hIoEvent;
    m_abandoned.push_back(m_ioWait);
    m_ioWait = wait;
    m_hIoEvent = event;
}

// CSerial: one Windows serial-port handle, opened for blocking or for overlapped I/O.
//
// Every operation follows one error convention: it clears the stored last error on entry, and
// stores and returns the Windows error code of the step that failed, or 0. Codes of the class
// itself: ERROR_INVALID_HANDLE (6) when the port is not open, ERROR_ALREADY_INITIALIZED (1247)
// from Open on an open port, ERROR_INVALID_FUNCTION (1) when a wait structure or a finite
// time-out is given to a port opened without overlapped I/O, ERROR_TIMEOUT (1460) when a bounded
// wait expired (the operation is cancelled first), and E_INVALIDARG (0x80070057) for a handshaking
// or read time-out kind that does not exist.
//
// Not locked: one thread at a time. The internal wait structure serves one operation at a time.
#pragma once

#include <windows.h>

#include <vector>

class CSerial {
public:
    // Handshaking kinds.
    enum Handshake { kHandshakeOff = 0, kHandshakeHardware = 1, kHandshakeSoftware = 2 };
    // Read time-out kinds.
    enum ReadTimeouts { kReadNonblocking = 0, kReadBlocking = 1 };

    static constexpr LONG kInvalidArgument = LONG(0x80070057);
    // A time-out of all bits set waits without limit.
    static constexpr DWORD kNoTimeout = INFINITE;
    // Returned by the getters on error.
    static constexpr DWORD kGetError = 0xFFFFFFFF;

    CSerial();
    CSerial(const CSerial&) = delete;
    CSerial& operator=(const CSerial&) = delete;

    virtual ~CSerial();

    // Opens device (such as "\\.\COM7"). Queue sizes of 0 keep the driver's. Leaves event mask 0xC1
    // (received character, break, line error) and non-blocking reads.
    virtual LONG Open(LPCSTR device, DWORD inQueue = 0, DWORD outQueue = 0, bool overlapped = true);
    // Closes the port and its I/O event; always 0.
    virtual LONG Close();
    // Baud rate, data bits, parity (NOPARITY...), stop bits (ONESTOPBIT...). Parity checking is on
    // exactly when parity is not 0.
    virtual LONG Setup(DWORD baudRate, BYTE dataBits, BYTE parity, BYTE stopBits);
    // Sets the event character; with addToMask also adds EV_RXFLAG to the event mask.
    virtual LONG SetEventChar(BYTE eventChar, bool addToMask = true);
    virtual LONG SetMask(DWORD eventMask);
    // Waits for a port event into the event word (GetEventWord).
    virtual LONG WaitEvent(LPOVERLAPPED overlapped = nullptr, DWORD timeout = kNoTimeout);
    virtual LONG SetupHandshaking(int kind);
    virtual LONG SetupReadTimeouts(int kind);
    virtual DWORD GetBaudrate();
    virtual DWORD GetDataBits();
    virtual DWORD GetParity();
    virtual DWORD GetStopBits();
    virtual DWORD GetHandshaking();
    virtual DWORD GetEventMask();
    virtual BYTE GetEventChar();
    virtual LONG WriteString(LPCSTR text, DWORD* written = nullptr, LPOVERLAPPED overlapped = nullptr,
                             DWORD timeout = kNoTimeout);
    virtual LONG Write(const void* data, DWORD length, DWORD* written = nullptr,
                       LPOVERLAPPED overlapped = nullptr, DWORD timeout = kNoTimeout);
    virtual LONG Read(void* buffer, DWORD length, DWORD* read = nullptr,
                      LPOVERLAPPED overlapped = nullptr, DWORD timeout = kNoTimeout);

    LONG GetLastError() const { return m_lastError; }
    bool IsOpen() const { return m_hPort != nullptr; }
    // The events reported by the last completed event wait.
    DWORD GetEventWord() const { return m_eventWord; }
    // The system handle, for calls this class does not wrap (clearing line errors, cancelling
    // from another thread); null when closed.
    HANDLE GetHandle() const { return m_hPort; }

protected:
    enum class Op { Wait, Write, Read };

    LONG Fail(LONG error) { m_lastError = error; return error; }
    bool ReadState(DCB& dcb);
    // The common scheme of WaitEvent, Write and Read.
    LONG Transfer(Op op, void* data, DWORD length, DWORD* count, LPOVERLAPPED overlapped, DWORD timeout);
    // Cancels the port's operations (overlapped: one of them; null: all). A pending event wait
    // is ended by setting the mask again, which ends it where cancelling does not.
    void CancelPending(LPOVERLAPPED overlapped);
    // The internal wait structure's operation did not end when cancelled: leave structure and
    // event to it (freed at Close once it has ended) and take new ones.
    void AbandonInternalWait();

    LONG m_lastError;      // error code of the last operation, 0 = success
    HANDLE m_hPort;        // the open port, null when closed
    DWORD m_eventWord;     // events reported by the last completed event wait
    DWORD m_eventMask;     // the mask last set with SetMask
    HANDLE m_hIoEvent;     // manual-reset event of the internal wait structure; null in blocking mode
    OVERLAPPED* m_ioWait;  // the internal wait structure, bound to m_hIoEvent (allocated: see below)
    // Internal wait structures whose operations did not end when cancelled; the system may still
    // write to them, so they are freed only once those operations have ended.
    std::vector<OVERLAPPED*> m_abandoned;
};

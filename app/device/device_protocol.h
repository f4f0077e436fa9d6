// The device protocol on the link: the request builders, the answer handlers registered with the
// I/O manager, and what the answers leave for the UI thread (status record, device texts, the
// reply-4 value).
//
// Each link holds one (CIOMan::Protocol()), so the builders are called as g_ioman.Protocol().Dial(...)
// and so on. It is the one way requests enter the link from the rest of the program: a builder, or
// QueueBuiltRequest for a packet its sender built. Builders run on the UI thread (the PIN answers
// also queue from the I/O thread); each returns true when its request was queued, and only then
// announces the busy state its request begins.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "device_host.h"
#include "proto_answers.h"
#include "proto_requests.h"

class CIOMan;

// Set and cleared by the device-flag handling of the main window; read by the forms.
extern std::atomic<int> g_callWaiting;

class CDeviceProtocol {
public:
    explicit CDeviceProtocol(CIOMan& io);
    ~CDeviceProtocol();
    CDeviceProtocol(const CDeviceProtocol&) = delete;
    CDeviceProtocol& operator=(const CDeviceProtocol&) = delete;

    // Registers the answer handlers with the link and creates, on the calling thread (the UI
    // thread), the window through which the I/O thread hands values over. Call while the link
    // is down; calling it again does nothing.
    void InstallProtocol();

    // The settings object and main window as the link sees them; null restores the built-in one.
    void SetHost(IDeviceLinkHost* host);
    IDeviceLinkHost& Host() { return *m_host.load(); }
    CDefaultLinkHost& DefaultHost() { return m_defaultHost; }

    // Kept from the answers; read (and, for the byte counters, written) on the UI thread.
    DeviceStatusRecord& StatusRecord() { return m_statusRecord; }
    const std::string& DeviceTextValue(DeviceText which) const { return m_texts[int(which)]; }
    uint16_t Reply4Value() const { return m_reply4; }
    CDeviceAnswers& Answers() { return m_answers; }

    // The device-access text of the handshake: the program's setting, or the built-in default.
    static std::string DeviceAccessText();

    // PIN fields read by VerifyPin and by the PIN change the answers send (filled by the PIN
    // prompts and the card page).
    void SetOldPin(const char* pin) { m_answers.SetOldPin(pin); }
    void StorePins(const char* oldPin, const char* newPin) { m_answers.StorePins(oldPin, newPin); }
    void SetPinChangePending(bool pending) { m_answers.SetPinChangePending(pending); }

    // Builders for callers outside the device link.
    bool WriteCardGroupName(uint8_t index, const char* name);
    bool Dial(const char* number);
    bool RequestDeviceUser();
    bool RequestDeviceText8();
    bool RequestActivationState();
    bool RequestServiceInfo();
    bool RequestDeviceBookMap();
    bool RequestCardBookCapacity();
    bool RequestCardBookMap();
    bool EndCall();
    bool AnswerCall();

    // Special builders.
    bool RequestStartupInfo();   // 6, 2, 3, 12, 8, 10, 31; true when all were queued
    bool SendHandshake();        // 7, then event 272
    bool RequestPowerDown();     // 14, after clearing the main window's not-powering-down flag

    // Card PIN.
    bool RequestPinStatus();
    bool VerifyPin();

    // For a packet built by its sender (Make* of proto_requests.h): queues it and, when queued,
    // begins the busy state its code calls for (requests 64, 67 and 100 among them).
    bool QueueBuiltRequest(const PacketBytes& packet);

private:
    class Sink;
    friend class Sink;

    // Queues packet; once queued, sends event 4352 with busy when busy is not 0.
    bool Submit(const PacketBytes& packet, uint32_t busy);
    bool SubmitHeaderOnly(uint16_t code) { return Submit(MakeHeaderOnly(code), 0); }
    // Runs fn on the thread that owns the hand-over window, waiting for it; directly when this is
    // that thread or when there is no main window.
    void RunOnUiThread(const std::function<void()>& fn);
    void UpdateTitle();
    static LRESULT CALLBACK HandoverProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

    CIOMan& m_io;
    CDefaultLinkHost m_defaultHost;
    std::atomic<IDeviceLinkHost*> m_host;
    Sink* m_sink;
    CDeviceAnswers m_answers;
    HWND m_handover = nullptr;
    DWORD m_handoverThread = 0;
    bool m_installed = false;

    DeviceStatusRecord m_statusRecord{};
    std::string m_texts[4];
    uint16_t m_reply4 = 0;
};

/*
 * Turns one answer packet into calls on the sink. Dispatch checks the class byte and the minimum
 * length for the code, then a switch picks the codes with handling of their own; the remaining
 * codes go through two tables, one of error bytes that suppress an answer and one of events that
 * carry the whole packet. Handlers read fixed offsets and rely on that length check. Two members
 * carry data between steps: m_status keeps the last status answer, which later decides whether an
 * activation result is reported, and m_text holds the latest extracted text until the next one
 * overwrites it.
 */
#include "proto_answers.h"

#include <cstdio>
#include <cstring>

#include "card_state.h"

namespace {

// Answers passed on whole to the main window: code, event, busy kind ended after the event.
struct PassOn {
    uint16_t code;
    uint32_t event;
    // 0 means that no busy kind ends with this answer.
    uint32_t endBusy;
};

// Searched from the top, and reached only by codes that the switch in Dispatch does not return
// for. Answer 98, for example, sends kEvSmsSaveHeader with the packet and then kEvEndBusy with
// kBusySmsSave, while 99 sends its event alone.
constexpr PassOn kPassOn[] = {
    {16, kEvActivationState, 0},
    {17, kEvServiceInfo, 0},
    {61, kEvDeviceBookMap, 0},
    {62, kEvCardBookCapacity, 0},
    {63, kEvCardBookMap, 0},
    {71, kEvCardGroupNameWritten, 0},
    {72, kEvCardGroupName, 0},
    {73, kEvBookNotice73, 0},
    {74, kEvBookNotice74, 0},
    {91, kEvSmsSlotMap, 0},
    {92, kEvSmsCapacity, 0},
    {93, kEvCardSmsMap, 0},
    {94, kEvSmsBoxCount, 0},
    {95, kEvSmsSendAckHeader, 0},
    {96, kEvSmsSendAckBody, 0},
    {98, kEvSmsSaveHeader, kBusySmsSave},
    {99, kEvSmsSaveBody, 0},
    {102, kEvSmsDelete, kBusySmsDelete},
    {103, kEvSmsCancel, 0},
    {104, kEvSmsReadStatus, 0},
    {106, kEvSmsNotice, 0},
    {107, kEvNewSmsList, 0},
    {108, kEvVoiceMail, 0},
    {180, kEvCallListCount, 0},
    {182, kEvCallListMap, 0},
    {183, kEvCallListEntry, 0},
    {184, kEvCallListTaken, 0},
};

// Error bytes checked by the link itself before an answer passed on whole.
struct ErrorByte {
    uint16_t code;
    // Must lie below the minimum length of the code, because Dispatch reads this byte with no
    // further check.
    uint8_t offset;
};

constexpr ErrorByte kErrorBytes[] = {{16, 12}, {17, 38}};

}  // namespace

// Keeps a reference, so the sink must outlive this object.
CDeviceAnswers::CDeviceAnswers(IDeviceLinkSink& sink) : m_sink(sink) {}

// True means the packet was accepted, not that it had an effect: an answer with a non-zero error
// byte also returns true.
bool CDeviceAnswers::Dispatch(const uint8_t* p, size_t n) {
    if (!p || n < kPacketHeaderSize || p[0] != kPacketClass) return false;
    uint16_t code = GetU16(p + 2);
    // A minimum of 0 marks an unknown code. Longer packets are accepted, and the bytes beyond the
    // minimum do not matter to the fixed offsets below.
    size_t need = AnswerMinLength(code);
    if (need == 0 || n < need) return false;

    switch (code) {
    case kReqStatus: OnDeviceStatus(p, n); return true;
    case kReqDeviceText2: OnDeviceText2(p, n); return true;
    case kReqDeviceText3: OnDeviceText3(p, n); return true;
    case kReqReply4:
        if (p[6] == 0) m_sink.StoreReply4(GetU16(p + 4));
        EndBusy(kBusyRead);
        return true;
    case kReqUserRegistration:
        m_sink.PostEvent(kEvUserRegistration, p[4] == 0 ? 1 : 0);
        return true;
    case kReqDeviceUser: OnUserText(p, n); return true;
    case kReqHandshake:
        // A refusal makes the main window show a message box: posted, so the link runs on.
        m_sink.PostEvent(kEvHandshakeAnswer, p[4] == 0 ? 1 : 0);
        return true;
    case kReqDeviceText8: OnDeviceText8(p, n); return true;
    case kReqDeviceText10: OnDeviceText10(p, n); return true;
    case kReqActivationResult:
        // The sub-state comes from the last status answer, whatever its phone state. Before the
        // first one the record is all zero, so nothing is held back on that ground.
        if (p[188] != 0 || m_status.subState == kSubCallEnding) return true;
        SendPacket(kEvActivationResult, p);
        return true;
    case kReqPowerDown: m_sink.OnPowerDownDone(); return true;
    case kReqDial:
        if (p[4] == 3) m_sink.ShowMessage("Invalid number format");
        return true;
    case kReqReadVolume:
        if (p[5] == 0) m_sink.SendEvent(kEvVolume, p[4]);
        return true;
    case kReqFeatureOption: OnFeatureOption(p, n); return true;
    case kReqCallerText: OnCallerText(p, n); return true;
    case kReqBookWriteMain:
    case kReqBookWriteNumbers:
    case kReqBookWriteMemo: OnBookWriteReply(p, n); return true;
    case kReqBookReadMain:
    case kReqBookReadNumbers:
    case kReqBookReadMemo: OnBookEntry(p, n); return true;
    case kReqBookDelete: OnBookDeleteReply(p, n); return true;
    case kAnsSmsSendResult:
        // The pause comes before the event and holds up the I/O thread, so no other answer is
        // handled meanwhile.
        m_sink.Pause(kSendResultPauseMs);
        SendPacket(kEvSmsSendResult, p);
        return true;
    case kReqReadSmsHeader:
    case kReqReadSmsBody:
        SendPacket(code == kReqReadSmsHeader ? kEvSmsHeader : kEvSmsBody, p);
        // Asked after the event, whose handler has already run, so the poll state is the one that
        // handler left.
        if (!m_sink.IsStatusPollRunning()) EndBusy(kBusyRead);
        return true;
    case kReqSmsOption:
        if (p[6] == 0) {
            m_sink.ApplyOptionBit(OptionBlock::Sms, 0x08, p[4] != 0);
            // Save locations are 0 (modem), 1 (card) and 2 (PC); others are not taken.
            if (p[5] <= 2) m_sink.StoreSmsSaveLocation(p[5]);
        }
        return true;
    case kReqPinStatus: OnPinStatus(p, n); return true;
    case kReqSetPinLock: OnPinLockReply(p, n); return true;
    case kReqVerifyPin: OnVerifyPinReply(p, n); return true;
    case kReqChangePin: OnChangePinReply(p, n); return true;
    case kReqUnblockPin: OnUnblockPinReply(p, n); return true;
    case kReqRejectCard:
        // The main window tells the user about the card: posted, so the link runs on.
        m_sink.PostEvent(kEvCardRejected, 0);
        return true;
    case kReqLockOption: OnLockOptionReply(p, n); return true;
    case kReqRingIndex:
        if (p[5] == 0) m_sink.SendEvent(kEvRingIndex, p[4]);
        return true;
    default: break;
    }

    // Must come before the pass-on loop, or a failed answer 16 or 17 would reach the main window
    // as a good one.
    for (const ErrorByte& e : kErrorBytes)
        if (e.code == code && p[e.offset] != 0) return true;
    for (const PassOn& a : kPassOn) {
        if (a.code != code) continue;
        SendPacket(a.event, p);
        if (a.endBusy) EndBusy(a.endBusy);
        return true;
    }
    // Answers without effect (9, 12, 15, 31, 32, 33, 35, 37, 151, 153, 201, 211).
    return true;
}

void CDeviceAnswers::OnDeviceStatus(const uint8_t* p, size_t) {
    // The packed record includes the 4 header bytes, so the copy starts at byte 0 and each field
    // falls on its packet offset, such as phoneState on byte 16. The event comes last so that its
    // handler finds the new values stored.
    std::memcpy(&m_status, p, sizeof m_status);
    m_sink.StoreStatus(m_status);
    m_sink.SendEvent(kEvStatus, 0);
}

void CDeviceAnswers::OnDeviceText2(const uint8_t* p, size_t n) {
    // Length at byte 4, text in bytes 5 to 28, error byte at 29. On an error the text stored
    // earlier stays.
    if (p[29] == 0) m_sink.StoreText(DeviceText::B, TakeText(p, n, 4, 24));
}

void CDeviceAnswers::OnDeviceText3(const uint8_t* p, size_t n) {
    if (p[29] == 0) m_sink.StoreText(DeviceText::C, TakeText(p, n, 4, 24));
}

void CDeviceAnswers::OnUserText(const uint8_t* p, size_t n) {
    // Unlike the device texts, an error here stores an empty name in place of the old one, and the
    // event is posted in both cases.
    m_sink.StoreDeviceUser(p[17] != 0 ? "" : TakeText(p, n, 4, 12));
    m_sink.PostEvent(kEvDeviceUser, 0);
}

void CDeviceAnswers::OnDeviceText8(const uint8_t* p, size_t n) {
    if (p[21] == 0) m_sink.StoreText(DeviceText::A, TakeText(p, n, 4, 16));
}

void CDeviceAnswers::OnDeviceText10(const uint8_t* p, size_t n) {
    if (p[37] == 0) m_sink.StoreText(DeviceText::D, TakeText(p, n, 4, 32));
}

void CDeviceAnswers::OnFeatureOption(const uint8_t* p, size_t) {
    // Byte 4 names the option, byte 5 its state, and byte 6 is non-zero on failure. Option 3
    // belongs to the General block, so the bits do not follow from the option number by a shift.
    if (p[6] != 0) return;
    bool set = p[5] != 0;
    switch (p[4]) {
    case 0: m_sink.ApplyOptionBit(OptionBlock::Call, 0x08, set); break;
    case 1: m_sink.ApplyOptionBit(OptionBlock::Call, 0x10, set); break;
    case 2: m_sink.ApplyOptionBit(OptionBlock::Call, 0x20, set); break;
    case 3: m_sink.ApplyOptionBit(OptionBlock::General, 0x08, set); break;
    case 4: m_sink.ApplyOptionBit(OptionBlock::Call, 0x40, set); break;
    default: break;
    }
}

void CDeviceAnswers::OnCallerText(const uint8_t* p, size_t n) {
    if (p[38] != 0) return;
    const char* text = TakeText(p, n, 4, 32);
    // The event must be sent, not posted: the pointer leads into m_text, which the next text
    // overwrites.
    m_sink.SendEvent(p[37] != 0 ? kEvIncomingCall : kEvCallWaiting, reinterpret_cast<intptr_t>(text));
}

void CDeviceAnswers::OnBookWriteReply(const uint8_t* p, size_t) {
    uint16_t code = GetU16(p + 2);
    // Lives on the stack, which is enough because SendEvent returns after the handler has run. A
    // failed write is reported too, through the status field.
    BookEntryResult r{p[4], GetU16(p + 5), p[7], p[8]};
    uint32_t event = code == kReqBookWriteMain      ? kEvBookWriteMain
                     : code == kReqBookWriteNumbers ? kEvBookWriteNumbers
                                                    : kEvBookWriteMemo;
    m_sink.SendEvent(event, reinterpret_cast<intptr_t>(&r));
    // The replies to the numbers and memo parts leave the busy state alone.
    if (code == kReqBookWriteMain) EndBusy(kBusyBookWrite);
}

void CDeviceAnswers::OnBookEntry(const uint8_t* p, size_t) {
    uint16_t code = GetU16(p + 2);
    // The status is the last byte of the minimum length. With a minimum of 40, say, it lies at 39
    // and the body is bytes 7 to 38, giving a bodyLength of 32.
    size_t statusOffset = AnswerMinLength(code) - 1;
    BookEntryRef ref{p[4], GetU16(p + 5), p + 7, p[statusOffset], uint16_t(statusOffset - 7)};
    uint32_t event = code == kReqBookReadMain      ? kEvBookEntryMain
                     : code == kReqBookReadNumbers ? kEvBookEntryNumbers
                                                   : kEvBookEntryMemo;
    m_sink.SendEvent(event, reinterpret_cast<intptr_t>(&ref));
    if (code == kReqBookReadMain) EndBusy(kBusyRead);
}

void CDeviceAnswers::OnBookDeleteReply(const uint8_t* p, size_t) {
    // The delete answer has no flag byte, so its status sits at byte 7, where write answers carry
    // the flag.
    BookEntryResult r{p[4], GetU16(p + 5), 0, p[7]};
    m_sink.SendEvent(kEvBookDelete, reinterpret_cast<intptr_t>(&r));
    EndBusy(kBusyBookDelete);
}

void CDeviceAnswers::OnLockOptionReply(const uint8_t* p, size_t) {
    // Options 0 to 6 map to bits 0x01 to 0x40, so option 3 gives 0x08. Larger numbers are dropped,
    // which leaves bit 0x80 untouched.
    if (p[6] != 0 || p[4] > 6) return;
    m_sink.ApplyOptionBit(OptionBlock::Lock, uint8_t(1u << p[4]), p[5] != 0);
}

// The text begins right after its length byte. The result is valid until the next call, and the
// text with its NUL must fit in m_text.
const char* CDeviceAnswers::TakeText(const uint8_t* p, size_t n, size_t lengthOffset,
                                     size_t fieldSize) {
    std::string text = ReadText(p, n, lengthOffset, lengthOffset + 1, fieldSize);
    std::memcpy(m_text, text.data(), text.size());
    m_text[text.size()] = '\0';
    return m_text;
}

// Hands on the caller's buffer without a copy, so a handler that needs the packet later has to
// copy it.
void CDeviceAnswers::SendPacket(uint32_t event, const uint8_t* p) {
    m_sink.SendEvent(event, reinterpret_cast<intptr_t>(p));
}

void CDeviceAnswers::EndBusy(uint32_t kind) { m_sink.SendEvent(kEvEndBusy, kind); }

// The format must take exactly one int. Text beyond 159 characters is cut off.
void CDeviceAnswers::ShowFormatted(const char* format, int value) {
    char text[160];
    std::snprintf(text, sizeof text, format, value);
    m_sink.ShowMessage(text);
}

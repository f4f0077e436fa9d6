// modemsim: the outcome status of a send ("send_status") and where its copy is kept ("sent_copies":
// 0 modem, 1 card, 2 the PC; the send itself is handlers_send.cpp's)
// and the control commands for the unsolicited answers 73, 74 (phone-book notices), 94 (a box's message count)
// and 106 (message notice). The message boxes and the phone book are handlers_messages.cpp's and
// handlers_phonebook.cpp's.
#include <cstring>
#include <string>

#include "control.h"
#include "device_settings.h"
#include "proto_requests.h"

namespace {

// Control: "book-notice 73|74".
bool OnBookNotice(SimContext& ctx, const std::vector<std::string>& args, std::vector<std::string>&,
                  std::string& error) {
    unsigned long code = 0;
    if (!ArgNumber(args, 1, code) || (code != 73 && code != 74)) {
        error = "usage: book-notice 73|74";
        return false;
    }
    ctx.modem.Push(SimAnswer(uint16_t(code)), ctx.nowMs);
    return true;
}

// Control: "box-count STORAGE BOX COUNT" sends answer 94.
bool OnBoxCount(SimContext& ctx, const std::vector<std::string>& args, std::vector<std::string>&,
                std::string& error) {
    unsigned long storage = 0, box = 0, count = 0;
    if (!ArgNumber(args, 1, storage) || !ArgNumber(args, 2, box) || !ArgNumber(args, 3, count) || storage > 255 ||
        box > 255 || count > 65535) {
        error = "usage: box-count STORAGE BOX COUNT";
        return false;
    }
    Bytes p = SimAnswer(kAnsSmsBoxCount);
    p[4] = uint8_t(storage);
    p[5] = uint8_t(box);
    PutU16(&p[6], uint16_t(count));
    ctx.modem.Push(p, ctx.nowMs);
    return true;
}

// Control: "sms-notice N" sends answer 106.
bool OnSmsNotice(SimContext& ctx, const std::vector<std::string>& args, std::vector<std::string>&,
                 std::string& error) {
    unsigned long value = 0;
    if (!ArgNumber(args, 1, value) || value > 255) {
        error = "usage: sms-notice N";
        return false;
    }
    Bytes p = SimAnswer(kAnsSmsNotice);
    p[4] = uint8_t(value);
    ctx.modem.Push(p, ctx.nowMs);
    return true;
}

}  // namespace

MODEMSIM_COMMAND("book-notice", OnBookNotice, "73|74: send that phone-book notice");
MODEMSIM_COMMAND("box-count", OnBoxCount, "STORAGE BOX COUNT: send answer 94");
MODEMSIM_COMMAND("sms-notice", OnSmsNotice, "N: send answer 106");

MODEMSIM_DEVICE_INT_SETTING("send_status", sendStatus);
MODEMSIM_DEVICE_INT_SETTING("sent_copies", sentCopies);

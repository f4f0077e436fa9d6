// modemsim: sending a message (requests 95 and 96, the outcome as answer 97) and cancelling it
// (request 103).
//
// Each request 95 and 96 is acknowledged with its reference and a status; the outcome follows
// the acknowledgement of the body, with the status of "send_status". A sent step's copy is kept
// where "sent_copies" says: 0 in the modem's sent box, 1 in the card's (the outcome names its
// slot; a full box keeps none), 2 nowhere (the outcome names the PC's sent box). A script makes
// the faults a send meets:
//   send-fail 95|96|97 NTH STATUS  the NTH next header, body or outcome carries STATUS
//   send-hold on|off                outcomes are held back (a slow network, or none at all)
//   send-release                    the held outcomes go out now, oldest first
//   send-repeat                     the last outcome goes out once more
//   send-log                        the steps received: "95 STEP TOTAL REF OPT3 PRIORITY DEFER FLAG
//                                   NUMBER CALLBACK", "96 STEP TOTAL REF LENGTH TEXT", "103"
//   send-reset                      forget the script, the held outcomes and the log
#include <cstring>
#include <string>
#include <vector>

#include "control.h"
#include "device_settings.h"
#include "sms_records.h"

namespace {

constexpr uint8_t kSentBox = sms::kSent;

struct FailRule {
    uint16_t code;
    unsigned remaining;
    uint8_t status;
};

struct SendScript {
    std::vector<FailRule> rules;
    bool hold = false;
    std::vector<Bytes> held;
    Bytes last;                     // the last outcome that went out
    std::vector<std::string> log;
    sms::SmsRecipientRecord header; // the record of the last header (the step's recipient)

    // The status of the next answer of code: a rule that comes due, or 0.
    uint8_t NextStatus(uint16_t code, uint8_t otherwise)
    {
        uint8_t status = otherwise;
        for (auto it = rules.begin(); it != rules.end();) {
            if (it->code == code && --it->remaining == 0) {
                status = it->status;
                it = rules.erase(it);
            } else {
                ++it;
            }
        }
        return status;
    }
};

SendScript& Script()
{
    static SendScript script;
    return script;
}

Bytes Ack(uint16_t code, uint32_t reference, uint8_t status)
{
    return sms::BuildSendAck(code, {reference, status});
}

void OnSendHeader(ModemState&, const uint8_t* r, size_t n, Answers& out)
{
    sms::SmsSendHeader h;
    if (!sms::ParseSendHeader(r, n, &h))
        return;
    Script().log.push_back("95 " + std::to_string(h.step) + " " + std::to_string(h.total) + " " +
                           std::to_string(h.reference) + " " + std::to_string(h.options[2]) + " " +
                           std::to_string(h.record.priority) + " " + std::to_string(h.record.stamp.second) + " " +
                           std::to_string(h.record.stamp.extra) + " " + h.record.first + " " + h.record.second);
    Script().header = h.record;
    out.Add(Ack(kReqSendSmsHeader, h.reference, Script().NextStatus(kReqSendSmsHeader, 0)));
}

void OnSendBody(ModemState& s, const uint8_t* r, size_t n, Answers& out)
{
    sms::SmsSendBody b;
    if (!sms::ParseSendBody(r, n, &b))
        return;
    SendScript& script = Script();
    script.log.push_back("96 " + std::to_string(b.step) + " " + std::to_string(b.total) + " " +
                         std::to_string(b.reference) + " " + std::to_string(b.text.size()) + " " + b.text);
    const uint8_t ack = script.NextStatus(kReqSendSmsBody, 0);
    out.Add(Ack(kReqSendSmsBody, b.reference, ack));
    if (ack != 0)
        return;   // a refused part is not sent
    sms::SmsSendResult result;
    result.reference = b.reference;
    result.storage = sms::kPc;
    result.box = kSentBox;
    result.status = script.NextStatus(kAnsSmsSendResult, Device(s).sendStatus);
    const uint8_t keep = Device(s).sentCopies;
    if (result.status == 0 && (keep == sms::kModem || keep == sms::kCard) && SentCopyKeeperHook() != nullptr) {
        const int slot = SentCopyKeeperHook()(keep, script.header.first, script.header.priority, b.text);
        if (slot >= 0) {
            result.storage = keep;
            result.slot = static_cast<uint8_t>(slot);
        }
    }
    Bytes packet = sms::BuildSendResult(result);
    if (script.hold) {
        script.held.push_back(packet);
        return;
    }
    script.last = packet;
    out.Add(packet);
}

void OnCancel(ModemState&, const uint8_t*, size_t, Answers& out)
{
    Script().log.push_back("103");
    out.Add(SimAnswer(kReqCancelSms));
}

bool OnSendFail(SimContext&, const std::vector<std::string>& args, std::vector<std::string>&, std::string& error)
{
    unsigned long code = 0, nth = 0, status = 0;
    if (!ArgNumber(args, 1, code) || (code != 95 && code != 96 && code != 97) || !ArgNumber(args, 2, nth) ||
        nth == 0 || !ArgNumber(args, 3, status) || status > 255) {
        error = "usage: send-fail 95|96|97 NTH STATUS";
        return false;
    }
    Script().rules.push_back({static_cast<uint16_t>(code), static_cast<unsigned>(nth), static_cast<uint8_t>(status)});
    return true;
}

bool OnSendHold(SimContext&, const std::vector<std::string>& args, std::vector<std::string>&, std::string& error)
{
    if (args.size() != 2 || (args[1] != "on" && args[1] != "off")) {
        error = "usage: send-hold on|off";
        return false;
    }
    Script().hold = args[1] == "on";
    return true;
}

bool OnSendRelease(SimContext& ctx, const std::vector<std::string>&, std::vector<std::string>& reply, std::string&)
{
    SendScript& script = Script();
    for (const Bytes& p : script.held) {
        ctx.modem.Push(p, ctx.nowMs);
        script.last = p;
    }
    reply.push_back("released " + std::to_string(script.held.size()));
    script.held.clear();
    return true;
}

bool OnSendRepeat(SimContext& ctx, const std::vector<std::string>&, std::vector<std::string>&, std::string& error)
{
    if (Script().last.empty()) {
        error = "no outcome went out yet";
        return false;
    }
    ctx.modem.Push(Script().last, ctx.nowMs);
    return true;
}

bool OnSendLog(SimContext&, const std::vector<std::string>&, std::vector<std::string>& reply, std::string&)
{
    reply = Script().log;
    return true;
}

bool OnSendReset(SimContext&, const std::vector<std::string>&, std::vector<std::string>&, std::string&)
{
    Script() = SendScript();
    return true;
}

}  // namespace

MODEMSIM_HANDLER(kReqSendSmsHeader, OnSendHeader);
MODEMSIM_HANDLER(kReqSendSmsBody, OnSendBody);
MODEMSIM_HANDLER(kReqCancelSms, OnCancel);

MODEMSIM_COMMAND("send-fail", OnSendFail, "95|96|97 NTH STATUS: the NTH next header, body or outcome carries STATUS");
MODEMSIM_COMMAND("send-hold", OnSendHold, "on|off: hold the outcomes (answer 97) back");
MODEMSIM_COMMAND("send-release", OnSendRelease, "send the held outcomes now");
MODEMSIM_COMMAND("send-repeat", OnSendRepeat, "send the last outcome once more");
MODEMSIM_COMMAND("send-log", OnSendLog, "the send steps received");
MODEMSIM_COMMAND("send-reset", OnSendReset, "forget the send script, held outcomes and log");

// modemsim: control commands that fill the modem's call history (the lists answered by requests
// 180-184 in handlers_device.cpp) with entries of a given slot, stamp, call time and kind.
#include <cstdio>
#include <string>

#include "control.h"
#include "device_settings.h"

namespace {

// "call-entry LIST SLOT NUMBER YYYY-MM-DD HH:MM:SS H:MM:SS [KIND]": puts an entry into a slot and
// raises the call-history flag (0x40).
bool OnCallEntry(SimContext& ctx, const std::vector<std::string>& args, std::vector<std::string>&, std::string& error) {
    unsigned long list = 0, slot = 0, kind = 0;
    SimCall c;
    unsigned y = 0, mo = 0, d = 0, h = 0, mi = 0, se = 0, th = 0, tm = 0, ts = 0;
    const bool ok = (args.size() == 7 || args.size() == 8) && ArgNumber(args, 1, list) &&
                    list < DeviceModel::kCallLists && ArgNumber(args, 2, slot) &&
                    slot < DeviceModel::kCallListSlots && args[3].size() <= 32 &&
                    std::sscanf(args[4].c_str(), "%u-%u-%u", &y, &mo, &d) == 3 &&
                    std::sscanf(args[5].c_str(), "%u:%u:%u", &h, &mi, &se) == 3 &&
                    std::sscanf(args[6].c_str(), "%u:%u:%u", &th, &tm, &ts) == 3 &&
                    (args.size() == 7 || (ArgNumber(args, 7, kind) && kind <= 255));
    if (!ok) {
        error = "usage: call-entry LIST(0-2) SLOT(0-39) NUMBER YYYY-MM-DD HH:MM:SS H:MM:SS [KIND]";
        return false;
    }
    c.used = true;
    c.number = args[3] == "-" ? std::string() : args[3];
    c.year = uint16_t(y);
    c.month = uint8_t(mo);
    c.day = uint8_t(d);
    c.hour = uint8_t(h);
    c.minute = uint8_t(mi);
    c.second = uint8_t(se);
    c.hours = uint16_t(th);
    c.minutes = uint8_t(tm);
    c.seconds = uint8_t(ts);
    c.kind = uint8_t(kind);
    Device(ctx.state).callLists[list][slot] = c;
    ctx.state.eventFlags |= 0x40;
    return true;
}

// "call-history": one line per entry, "LIST SLOT NUMBER".
bool OnCallHistory(SimContext& ctx, const std::vector<std::string>&, std::vector<std::string>& out, std::string&) {
    const DeviceModel& d = Device(ctx.state);
    for (unsigned list = 0; list < DeviceModel::kCallLists; ++list)
        for (unsigned slot = 0; slot < DeviceModel::kCallListSlots; ++slot)
            if (d.callLists[list][slot].used)
                out.push_back(std::to_string(list) + " " + std::to_string(slot) + " " + d.callLists[list][slot].number);
    return true;
}

}  // namespace

MODEMSIM_COMMAND("call-entry", OnCallEntry,
                 "LIST SLOT NUMBER YYYY-MM-DD HH:MM:SS H:MM:SS [KIND]: an entry of the call history (flag 0x40)");
MODEMSIM_COMMAND("call-history", OnCallHistory, ": the entries of the call history, LIST SLOT NUMBER a line");

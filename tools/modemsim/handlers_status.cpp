// modemsim: control commands around the status answer: raising and clearing its event flags one
// bit at a time, and fixing the device clock. The other status values (signal, data service,
// rates, phone and sub-state, device mode) are set with "set NAME VALUE".
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "control.h"
#include "modem.h"

namespace {

// A flag word given as 0x.. or decimal; only the eight bits the program reads are taken.
bool ParseFlags(const std::string& text, uint32_t* flags, std::string& error)
{
    char* end = nullptr;
    const unsigned long value = std::strtoul(text.c_str(), &end, 0);
    if (text.empty() || end == nullptr || *end != '\0' || value == 0 || value > 0xFF) {
        error = "flags: 0x01 to 0xff";
        return false;
    }
    *flags = static_cast<uint32_t>(value);
    return true;
}

// flag BITS: the bits are set in every status answer until the modem's own handling clears them
// (107 clears 0x02, 108 0x10, 11 0x04, 184 and 31 0x40 ...) or "unflag" does.
bool OnFlag(SimContext& ctx, const std::vector<std::string>& args, std::vector<std::string>&, std::string& error)
{
    uint32_t flags = 0;
    if (args.size() != 2 || !ParseFlags(args[1], &flags, error)) {
        if (error.empty())
            error = "usage: flag BITS";
        return false;
    }
    ctx.state.eventFlags |= flags;
    return true;
}

bool OnUnflag(SimContext& ctx, const std::vector<std::string>& args, std::vector<std::string>&, std::string& error)
{
    uint32_t flags = 0;
    if (args.size() != 2 || !ParseFlags(args[1], &flags, error)) {
        if (error.empty())
            error = "usage: unflag BITS";
        return false;
    }
    ctx.state.eventFlags &= ~flags;
    return true;
}

// clock YYYY-MM-DD HH:MM:SS | clock local
bool OnClock(SimContext& ctx, const std::vector<std::string>& args, std::vector<std::string>&, std::string& error)
{
    ModemState& s = ctx.state;
    if (args.size() == 2 && args[1] == "local") {
        s.clockFixed = false;
        return true;
    }
    unsigned y = 0, mo = 0, d = 0, h = 0, mi = 0, se = 0;
    char tail = 0;
    if (args.size() != 3 || std::sscanf(args[1].c_str(), "%4u-%2u-%2u%c", &y, &mo, &d, &tail) != 3 ||
        std::sscanf(args[2].c_str(), "%2u:%2u:%2u%c", &h, &mi, &se, &tail) != 3 || mo < 1 || mo > 12 || d < 1 ||
        d > 31 || h > 23 || mi > 59 || se > 59) {
        error = "usage: clock YYYY-MM-DD HH:MM:SS | clock local";
        return false;
    }
    s.clockFixed = true;
    s.clockYear = static_cast<uint16_t>(y);
    s.clockMonth = static_cast<uint8_t>(mo);
    s.clockDay = static_cast<uint8_t>(d);
    s.clockHour = static_cast<uint8_t>(h);
    s.clockMinute = static_cast<uint8_t>(mi);
    s.clockSecond = static_cast<uint8_t>(se);
    return true;
}

}  // namespace

MODEMSIM_COMMAND("flag", OnFlag, "BITS: raise event flags in the status answers (0x08 the message-store notice)");
MODEMSIM_COMMAND("unflag", OnUnflag, "BITS: clear event flags");
MODEMSIM_COMMAND("clock", OnClock, "YYYY-MM-DD HH:MM:SS | local: the device clock of the status answers");

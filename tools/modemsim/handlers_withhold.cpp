// modemsim: a modem that takes a request and never answers it ("withhold CODE on|off"), while it
// answers every other request as usual. The request is still counted and kept in the history.
#include <map>
#include <string>

#include "control.h"

namespace {

// The handlers taken away, by code, to be put back.
std::map<uint16_t, HandlerRegistry::Entry>& Withheld()
{
    static std::map<uint16_t, HandlerRegistry::Entry> withheld;
    return withheld;
}

void AnswerNothing(ModemState&, const uint8_t*, size_t, Answers&) {}

bool OnWithhold(SimContext&, const std::vector<std::string>& args, std::vector<std::string>&, std::string& error)
{
    unsigned long code = 0;
    if (!ArgNumber(args, 1, code) || code > 0xFFFF || args.size() != 3 || (args[2] != "on" && args[2] != "off")) {
        error = "usage: withhold CODE on|off";
        return false;
    }
    const uint16_t c = uint16_t(code);
    auto kept = Withheld().find(c);
    if (args[2] == "on") {
        if (kept != Withheld().end())
            return true;
        const HandlerRegistry::Entry* entry = HandlerRegistry::Find(c);
        if (entry == nullptr) {
            error = "no handler for code " + std::to_string(code);
            return false;
        }
        Withheld()[c] = *entry;
        HandlerRegistry::Add(c, &AnswerNothing, "withheld");
        return true;
    }
    if (kept != Withheld().end()) {
        HandlerRegistry::Add(c, kept->second.handler, kept->second.name);
        Withheld().erase(kept);
    }
    return true;
}

}  // namespace

MODEMSIM_COMMAND("withhold", OnWithhold, "CODE on|off: take requests of CODE but never answer them");

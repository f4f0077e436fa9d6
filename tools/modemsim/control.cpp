// modemsim: control commands (see control.h and README.md).
#include "control.h"

#include <cstdlib>
#include <sstream>

namespace {

// Turns one line of text from the control channel into a change of the simulated modem or its
// line, and into reply lines. ExecuteCommandLine splits the line into words, looks the first one
// up in the command table and calls its handler, which checks its arguments before it changes
// anything in the context. Most fault commands only store a value in the modem's faults, which
// dump reports and reset clears. The table is filled by static registrations before any line can
// be looked up.
std::map<std::string, CommandRegistry::Entry>& Commands()
{
    // Built on first use, because registrations in other source files may run before this file's
    // own statics are initialised.
    static std::map<std::string, CommandRegistry::Entry> commands;
    return commands;
}

// Appends one byte for each pair of digits, so "0a1F" gives 10 and 31. An odd length is refused
// before anything is added, but a bad pair further on leaves the earlier bytes in out. Empty text
// succeeds and adds nothing, so callers check the size themselves.
bool ParseHex(const std::string& text, Bytes& out)
{
    if (text.size() % 2 != 0)
        return false;
    for (size_t i = 0; i < text.size(); i += 2) {
        char* end = nullptr;
        const std::string pair = text.substr(i, 2);
        const long v = std::strtol(pair.c_str(), &end, 16);
        if (end == nullptr || *end != '\0')
            return false;
        out.push_back(uint8_t(v));
    }
    return true;
}

bool OnSilence(SimContext& ctx, const std::vector<std::string>& args, std::vector<std::string>&, std::string& error)
{
    // args[0] is the command's own name, so two words mean exactly one argument.
    if (args.size() != 2 || (args[1] != "on" && args[1] != "off")) {
        error = "usage: silence on|off";
        return false;
    }
    ctx.modem.faults.silent = args[1] == "on";
    return true;
}

bool OnSplit(SimContext& ctx, const std::vector<std::string>& args, std::vector<std::string>&, std::string& error)
{
    unsigned long at = 0;
    if (!ArgNumber(args, 1, at)) {
        error = "usage: split BYTE (0 = off)";
        return false;
    }
    ctx.modem.faults.splitAt = at;
    return true;
}

bool OnJunk(SimContext& ctx, const std::vector<std::string>& args, std::vector<std::string>&, std::string& error)
{
    unsigned long count = 0;
    if (!ArgNumber(args, 1, count) || count == 0 || count > 4096) {
        error = "usage: junk COUNT (1..4096)";
        return false;
    }
    ctx.modem.faults.junkBytes = count;
    return true;
}

bool OnBadFcs(SimContext& ctx, const std::vector<std::string>& args, std::vector<std::string>&, std::string& error)
{
    // Without an argument the count stays 1; "badfcs 3" sets 3 and "badfcs 0" takes back what is
    // pending.
    unsigned long count = 1;
    if (args.size() > 1 && !ArgNumber(args, 1, count)) {
        error = "usage: badfcs [COUNT]";
        return false;
    }
    ctx.modem.faults.badFcs = unsigned(count);
    return true;
}

bool OnOversize(SimContext& ctx, const std::vector<std::string>& args, std::vector<std::string>&, std::string& error)
{
    unsigned long count = 1;
    if (args.size() > 1 && !ArgNumber(args, 1, count)) {
        error = "usage: oversize [COUNT]";
        return false;
    }
    ctx.modem.faults.oversize = unsigned(count);
    return true;
}

bool OnDelay(SimContext& ctx, const std::vector<std::string>& args, std::vector<std::string>&, std::string& error)
{
    unsigned long ms = 0;
    // The limit is ten minutes; 0 is accepted and ends the delay.
    if (!ArgNumber(args, 1, ms) || ms > 600000) {
        error = "usage: delay MS";
        return false;
    }
    ctx.modem.faults.delayMs = unsigned(ms);
    return true;
}

bool OnNoise(SimContext& ctx, const std::vector<std::string>& args, std::vector<std::string>&, std::string& error)
{
    unsigned long percent = 0;
    unsigned long seed = 1;
    // The seed is optional, but one that is given must be a number, or the whole command is
    // refused and the old noise stays in force.
    if (!ArgNumber(args, 1, percent) || percent > 100 || (args.size() > 2 && !ArgNumber(args, 2, seed))) {
        error = "usage: noise PERCENT [SEED]";
        return false;
    }
    ctx.modem.faults.noisePercent = unsigned(percent);
    // The test for zero comes after the cut to 32 bits, so the stored state is never 0: "noise 20
    // 0" stores 1.
    ctx.modem.faults.noiseState = uint32_t(seed) != 0 ? uint32_t(seed) : 1;
    return true;
}

bool OnUnplug(SimContext& ctx, const std::vector<std::string>&, std::vector<std::string>&, std::string& error)
{
    // Output still waiting is dropped first, and stays dropped even when the line then fails to
    // unplug.
    ctx.modem.DropOutput();
    return ctx.line.Unplug(error);
}

bool OnPlug(SimContext& ctx, const std::vector<std::string>&, std::vector<std::string>&, std::string& error)
{
    return ctx.line.Plug(error);
}

bool OnSend(SimContext& ctx, const std::vector<std::string>& args, std::vector<std::string>&, std::string& error)
{
    Bytes packet;
    // The bytes must be written as one word without blanks, since blanks separate arguments. Four
    // bytes is the least that is taken.
    if (args.size() != 2 || !ParseHex(args[1], packet) || packet.size() < 4) {
        error = "usage: send HEXBYTES (a whole packet, header included)";
        return false;
    }
    ctx.modem.Push(packet, ctx.nowMs);
    return true;
}

bool OnSet(SimContext& ctx, const std::vector<std::string>& args, std::vector<std::string>&, std::string& error)
{
    // Exactly one word of value is possible here, which is why text settings take blanks as "%20".
    if (args.size() != 3) {
        error = "usage: set NAME VALUE";
        return false;
    }
    auto it = SettingRegistry::All().find(args[1]);
    if (it == SettingRegistry::All().end()) {
        error = "unknown setting " + args[1];
        return false;
    }
    // The setting's own setter judges the value; false from it becomes the error reply.
    if (!it->second.set(ctx.state, args[2])) {
        error = "bad value for " + args[1];
        return false;
    }
    return true;
}

bool OnDump(SimContext& ctx, const std::vector<std::string>&, std::vector<std::string>& reply, std::string&)
{
    for (const std::string& line : ctx.line.Describe())
        reply.push_back(line);
    for (const std::string& line : ctx.modem.DumpCounters())
        reply.push_back(line);
    const ModemFaults& f = ctx.modem.faults;
    reply.push_back("fault.silent " + std::to_string(f.silent ? 1 : 0));
    reply.push_back("fault.split " + std::to_string(f.splitAt));
    reply.push_back("fault.junk " + std::to_string(f.junkBytes));
    reply.push_back("fault.badfcs " + std::to_string(f.badFcs));
    reply.push_back("fault.oversize " + std::to_string(f.oversize));
    reply.push_back("fault.delay " + std::to_string(f.delayMs));
    reply.push_back("fault.noise " + std::to_string(f.noisePercent));
    // Each registered setting is read through its getter, so a new one appears here without a
    // change to this function.
    for (const auto& [name, entry] : SettingRegistry::All())
        reply.push_back("state." + name + " " + entry.get(ctx.state));
    return true;
}

bool OnReset(SimContext& ctx, const std::vector<std::string>&, std::vector<std::string>&, std::string&)
{
    // Fresh defaults replace all faults at once, the noise state included. Values changed with
    // "set" are kept.
    ctx.modem.faults = ModemFaults();
    ctx.modem.ResetCounters();
    return true;
}

bool OnQuit(SimContext& ctx, const std::vector<std::string>&, std::vector<std::string>&, std::string&)
{
    ctx.line.Quit();
    return true;
}

bool OnHelp(SimContext&, const std::vector<std::string>&, std::vector<std::string>& reply, std::string&)
{
    for (const auto& [name, entry] : Commands())
        reply.push_back(name + " " + entry.usage);
    return true;
}

}  // namespace

void CommandRegistry::Add(const char* name, CommandHandler handler, const char* usage)
{
    // A second registration under the same name replaces the first. Only the usage pointer is
    // stored, so the text must outlive the table, as a string literal does.
    Commands()[name] = Entry{handler, usage};
}

const std::map<std::string, CommandRegistry::Entry>& CommandRegistry::All() { return Commands(); }

// A missing or empty argument leaves value untouched; text that fails later has already
// overwritten it, so callers must not use value after false. "12x" fails because the parse stops
// at the x.
bool ArgNumber(const std::vector<std::string>& args, size_t index, unsigned long& value)
{
    if (index >= args.size() || args[index].empty())
        return false;
    char* end = nullptr;
    value = std::strtoul(args[index].c_str(), &end, 10);
    // strtoul accepts a minus sign and wraps the number round, so "-1" would otherwise pass as a
    // huge count.
    return end != nullptr && *end == '\0' && args[index][0] != '-';
}

std::vector<std::string> ExecuteCommandLine(SimContext& ctx, const std::string& line)
{
    std::vector<std::string> args;
    std::istringstream in(line);
    for (std::string word; in >> word;)
        args.push_back(word);
    // A blank line gets no reply at all, not even "ok".
    if (args.empty())
        return {};
    std::vector<std::string> reply;
    auto it = Commands().find(args[0]);
    if (it == Commands().end()) {
        reply.push_back("error: unknown command " + args[0] + " (try help)");
        return reply;
    }
    std::string error;
    // Lines the handler has added stay ahead of the closing status, even when it fails.
    if (it->second.handler(ctx, args, reply, error))
        reply.push_back("ok");
    else
        reply.push_back("error: " + error);
    return reply;
}

// The macro names each registration object after its source line, so two commands can't share one
// line.
MODEMSIM_COMMAND("silence", OnSilence, "on|off: count requests but answer none");
MODEMSIM_COMMAND("split", OnSplit, "BYTE: write each answer frame in two reads, split after BYTE (0 = off)");
MODEMSIM_COMMAND("noise", OnNoise, "PERCENT [SEED]: that share of answers split, delayed, damaged or lost at random");
MODEMSIM_COMMAND("junk", OnJunk, "COUNT: junk bytes before the next answer frame");
MODEMSIM_COMMAND("badfcs", OnBadFcs, "[COUNT]: the next COUNT answers (1) carry a wrong FCS");
MODEMSIM_COMMAND("oversize", OnOversize, "[COUNT]: a frame over 2048 bytes before each of the next COUNT answers");
MODEMSIM_COMMAND("delay", OnDelay, "MS: hold each answer MS milliseconds");
MODEMSIM_COMMAND("unplug", OnUnplug, ": close the line (the COM port disappears)");
MODEMSIM_COMMAND("plug", OnPlug, ": open a new line on the same COM port");
MODEMSIM_COMMAND("send", OnSend, "HEX: an answer packet nobody asked for");
MODEMSIM_COMMAND("set", OnSet, "NAME VALUE: change the modem's state (see dump)");
MODEMSIM_COMMAND("dump", OnDump, ": line, counters, faults and state");
MODEMSIM_COMMAND("reset", OnReset, ": clear counters and faults");
MODEMSIM_COMMAND("quit", OnQuit, ": end the simulator");
MODEMSIM_COMMAND("help", OnHelp, ": list the commands");

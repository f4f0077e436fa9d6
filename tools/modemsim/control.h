// modemsim: the control channel's commands.
//
// One command a line; each gets its reply lines and then a last line "ok" or "error: <why>".
// Commands register themselves by name with MODEMSIM_COMMAND, so that new ones can live in the
// files of the requests they drive.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "modem.h"

// What commands can reach besides the modem itself: the line and the program's life.
class SimLine {
public:
    virtual ~SimLine() = default;
    virtual bool Unplug(std::string& error) = 0;
    virtual bool Plug(std::string& error) = 0;
    virtual void Quit() = 0;
    // "name value" lines describing the line (COM port, plugged).
    virtual std::vector<std::string> Describe() const = 0;
};

struct SimContext {
    ModemState& state;
    Modem& modem;
    SimLine& line;
    uint64_t nowMs;
};

// Runs a command. Returns false with error set when it failed; reply gets its output lines.
using CommandHandler = bool (*)(SimContext& ctx, const std::vector<std::string>& args,
                                std::vector<std::string>& reply, std::string& error);

class CommandRegistry {
public:
    struct Entry {
        CommandHandler handler;
        const char* usage;
    };
    static void Add(const char* name, CommandHandler handler, const char* usage);
    static const std::map<std::string, Entry>& All();
};

struct CommandRegistration {
    CommandRegistration(const char* name, CommandHandler handler, const char* usage)
    {
        CommandRegistry::Add(name, handler, usage);
    }
};

// Registers a command: MODEMSIM_COMMAND("silence", OnSilence, "on|off");
#define MODEMSIM_COMMAND(name, fn, usage) \
    static const CommandRegistration MODEMSIM_CONCAT(modemsimCommand_, __LINE__)((name), (fn), (usage))

// Runs one line; the result ends with "ok" or "error: ...". Empty lines give nothing.
std::vector<std::string> ExecuteCommandLine(SimContext& ctx, const std::string& line);

// Number argument; false when missing or not a number.
bool ArgNumber(const std::vector<std::string>& args, size_t index, unsigned long& value);

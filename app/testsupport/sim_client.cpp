// The test side of a modem simulator (see sim_client.h).
#include "sim_client.h"

#include <cstdlib>
#include <cstring>
#include <sstream>

namespace {

// A Unix path as Wine sees it on its drive for the root folder.
std::string WinePath(const std::string& unixPath)
{
    // A path such as "/tmp/sim" comes out as "Z:\tmp\sim"; the slashes are turned after the drive
    // is put in front, which holds none itself.
    std::string path = "Z:" + unixPath;
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return path;
}

}  // namespace

SimClient::~SimClient()
{
    // Each handle is checked on its own, because a failed Connect can leave just one of the two
    // open.
    if (m_commands != INVALID_HANDLE_VALUE)
        CloseHandle(m_commands);
    if (m_replies != INVALID_HANDLE_VALUE)
        CloseHandle(m_replies);
}

bool SimClient::Connect(std::string* why)
{
    const char* com = std::getenv("LUMO_SIM_COM");
    const char* control = std::getenv("LUMO_SIM_CONTROL");
    // The null tests must come first, as strncmp needs a string; the prefix test makes the jump
    // over three characters below valid.
    if (com == nullptr || control == nullptr || std::strncmp(com, "COM", 3) != 0) {
        if (why)
            *why = "not started by simrun (LUMO_SIM_COM / LUMO_SIM_CONTROL missing)";
        return false;
    }
    // "COM21" gives 21. A name without digits after the prefix gives 0, which is refused below
    // together with unopened handles.
    m_com = std::atoi(com + 3);
    // Commands go out through the control path and replies come back through the same path with
    // ".reply" added. OPEN_EXISTING means that neither is created here, so both must exist before
    // the call.
    m_commands = CreateFileA(WinePath(control).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, 0, nullptr);
    m_replies = CreateFileA(WinePath(std::string(control) + ".reply").c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (m_com <= 0 || m_commands == INVALID_HANDLE_VALUE || m_replies == INVALID_HANDLE_VALUE) {
        if (why)
            *why = std::string("cannot open the simulator's control channel ") + control;
        return false;
    }
    return true;
}

// Sends the line with a newline, then reads reply lines until one is exactly "ok" or begins with
// "error: ". Lines before that end mark go to reply, so after an error it holds whatever came
// first.
bool SimClient::Command(const std::string& line, std::vector<std::string>* reply, std::string* error)
{
    if (reply)
        reply->clear();
    const std::string text = line + "\n";
    DWORD written = 0;
    if (!WriteFile(m_commands, text.data(), DWORD(text.size()), &written, nullptr) || written != text.size()) {
        if (error)
            *error = "control channel closed";
        return false;
    }
    for (;;) {
        // Reads do not follow line borders: one may bring half a line or several. Whole lines are
        // taken from the front of m_pending, and the rest waits there for the next pass or the
        // next command.
        const size_t nl = m_pending.find('\n');
        if (nl != std::string::npos) {
            const std::string got = m_pending.substr(0, nl);
            m_pending.erase(0, nl + 1);
            if (got == "ok")
                return true;
            if (got.rfind("error: ", 0) == 0) {
                // Seven characters is the length of "error: ", so the caller gets the bare reason.
                if (error)
                    *error = got.substr(7);
                return false;
            }
            if (reply)
                reply->push_back(got);
            continue;
        }
        char buf[4096];
        DWORD n = 0;
        // A successful read of zero bytes means the other end has finished, so it ends the wait as
        // a failed read does; looping on would never bring the end mark.
        if (!ReadFile(m_replies, buf, sizeof buf, &n, nullptr) || n == 0) {
            if (error)
                *error = "control channel closed";
            return false;
        }
        m_pending.append(buf, n);
    }
}

std::map<std::string, std::string> SimClient::Dump()
{
    std::map<std::string, std::string> values;
    std::vector<std::string> lines;
    // A failed command gives an empty map, so Received then answers 0 and History an empty list,
    // just as when nothing was received.
    if (!Command("dump", &lines))
        return values;
    for (const std::string& l : lines) {
        // Only the first space separates name from value: "rx.history 30 31" is stored under
        // "rx.history" as "30 31", which History splits further. A line without a space is a name
        // with an empty value.
        const size_t space = l.find(' ');
        if (space == std::string::npos)
            values[l] = "";
        else
            values[l.substr(0, space)] = l.substr(space + 1);
    }
    return values;
}

unsigned SimClient::Received(uint16_t code)
{
    const auto values = Dump();
    auto it = values.find("rx.code." + std::to_string(code));
    return it == values.end() ? 0u : unsigned(std::strtoul(it->second.c_str(), nullptr, 10));
}

std::vector<unsigned> SimClient::History()
{
    std::vector<unsigned> codes;
    const auto values = Dump();
    auto it = values.find("rx.history");
    if (it != values.end()) {
        std::istringstream in(it->second);
        // Extraction stops at the end of the text or at the first piece that is not a number; the
        // codes read until then are kept.
        for (unsigned c; in >> c;)
            codes.push_back(c);
    }
    return codes;
}

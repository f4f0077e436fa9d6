// The test side of a modem simulator started by simrun: its COM port and its control channel.
#pragma once

#include <windows.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class SimClient {
public:
    SimClient() = default;
    ~SimClient();
    SimClient(const SimClient&) = delete;
    SimClient& operator=(const SimClient&) = delete;

    // Reads LUMO_SIM_COM and LUMO_SIM_CONTROL and opens the control channel. False (with a
    // reason) when the program does not run under simrun.
    bool Connect(std::string* why = nullptr);

    int ComNumber() const { return m_com; }
    // "COM21"
    std::string ComName() const { return "COM" + std::to_string(m_com); }

    // Runs one command; false when the simulator reports an error (in *error) or is gone.
    bool Command(const std::string& line, std::vector<std::string>* reply = nullptr, std::string* error = nullptr);
    // The "dump" values by name.
    std::map<std::string, std::string> Dump();
    // How many requests of code the simulator received.
    unsigned Received(uint16_t code);
    // The codes of the last requests received, oldest first.
    std::vector<unsigned> History();

private:
    int m_com = 0;
    HANDLE m_commands = INVALID_HANDLE_VALUE;
    HANDLE m_replies = INVALID_HANDLE_VALUE;
    std::string m_pending;
};

// The simulator fixtures (see sim_fixtures.h).
#include "sim_fixtures.h"

#include <cstdio>
#include <string>

#include "proto_config.h"

namespace testsupport {

::testing::AssertionResult ConnectSim(SimClient &sim)
{
    std::string why;
    if (!sim.Connect(&why))
        return ::testing::AssertionFailure() << why;
    return ::testing::AssertionSuccess();
}

std::function<int(HWND, int)> SimPortLookup(const SimClient &sim)
{
    // The number is copied into the lookup, which therefore does not need sim to live on. Connect
    // must have succeeded before, since ComNumber is 0 until then.
    const int com = sim.ComNumber();
    return [com](HWND, int) { return com; };
}

::testing::AssertionResult ResetCard(SimClient &sim, bool pinLocked)
{
    // The settings go out in this order with "reset" last, so the modem restarts with the card
    // already set. The first refused command ends the set-up and is named in the failure.
    for (const char *line : {pinLocked ? "set pin_lock 1" : "set pin_lock 0", "set pin 1234", "set puk 12345678",
                             "set pin_left 3", "set puk_left 10", "set card_present 1", "set card_rejected 0",
                             "reset"})
        if (!sim.Command(line))
            return ::testing::AssertionFailure() << line;
    const std::string access = std::string("set access_text ") + kDefaultDeviceAccessText;
    if (!sim.Command(access))
        return ::testing::AssertionFailure() << access;
    return ::testing::AssertionSuccess();
}

std::string DialFrameHex(const std::string &number)
{
    std::string hex = "4B 00 1E 00";
    // Room for a space, two hex digits and the closing zero.
    char byte[4];
    std::snprintf(byte, sizeof byte, " %02X", static_cast<unsigned>(number.size()));
    hex += byte;
    // The field is filled up to 32 bytes with zeros: "112" gives " 03 31 31 32" and then " 00" 29
    // times. The cast to unsigned char keeps a byte above 7F at two digits.
    for (size_t i = 0; i < 32; ++i) {
        std::snprintf(byte, sizeof byte, " %02X", i < number.size() ? static_cast<unsigned char>(number[i]) : 0u);
        hex += byte;
    }
    return hex;
}

}  // namespace testsupport

// The simulator fixtures (see sim_fixtures.h).
#include "sim_fixtures.h"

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
    const int com = sim.ComNumber();
    return [com](HWND, int) { return com; };
}

::testing::AssertionResult ResetCard(SimClient &sim, bool pinLocked)
{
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

}  // namespace testsupport

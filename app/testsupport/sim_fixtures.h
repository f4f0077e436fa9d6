// What the tests against a modem simulator set up before each case: the simulator connected, a
// link's port lookup that finds it, and the card the card tests start from.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>

#include "sim_client.h"

namespace testsupport {

// The simulator this program runs under (simrun), connected; the failure says why not.
::testing::AssertionResult ConnectSim(SimClient &sim);

// A link's port lookup that finds the modem at the simulator's COM port.
std::function<int(HWND, int)> SimPortLookup(const SimClient &sim);

// The card every card test starts from: present and accepted, PIN 1234 asked at start-up or not
// (`pinLocked`), PUK 12345678, all tries left, the program's device-access text; the modem reset.
::testing::AssertionResult ResetCard(SimClient &sim, bool pinLocked);

// Request 30 (dial) as the simulator's "call-frames" lists it: the number's length, then the
// number in 32 bytes, in hex.
std::string DialFrameHex(const std::string &number);

}  // namespace testsupport

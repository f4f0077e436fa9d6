// A simulator line with no pseudo-terminal behind it, for tests that drive the modem's handlers
// directly: plugging, unplugging and quitting do nothing.
#pragma once

#include <string>
#include <vector>

#include "control.h"

class NoLine : public SimLine {
public:
    bool Unplug(std::string&) override { return true; }
    bool Plug(std::string&) override { return true; }
    void Quit() override {}
    std::vector<std::string> Describe() const override { return {}; }
};

// Test support: the settings object's host for tests without a main window (no title, no forms,
// group 0 named "General"); tests add what they record.
#pragma once

#include "user_config.h"

class WindowlessHost : public IUserConfigHost {
public:
    bool HasMainWindow() override { return false; }
    void SetTitle(const CString &) override {}
    CString DeviceTextA() override { return ""; }
    void LoadForms() override {}
    void SaveForms() override {}
    CString DefaultGroupName() override { return "General"; }
};

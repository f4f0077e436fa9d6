// CFormSettings: the settings tab form (id 0x8000).
#pragma once

#include "rctabwnd.h"

class CFormSettings : public RCFormView {
    DECLARE_DYNCREATE(CFormSettings)
public:
    static constexpr int kFormId = 0x8000;

    CFormSettings();
    ~CFormSettings() override;
};

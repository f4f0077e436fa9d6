// CFormSettings.
#include "form_settings.h"

#include "resource.h"

// Makes the form creatable by runtime class from its IDD_FORM_SETTINGS template.
IMPLEMENT_DYNCREATE(CFormSettings, RCFormView)

CFormSettings::CFormSettings() : RCFormView(IDD_FORM_SETTINGS) {}

CFormSettings::~CFormSettings() = default;

// The application framework for Windows programs: the portable core plus application, windows,
// message maps, frames, views, dialogs and data exchange, device contexts, controls, message
// boxes and the registry profile.
#pragma once

#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include "afxcore.h"
#include "afx/wnd.h"
#include "afx/winapp.h"
#include "afx/frame.h"
#include "afx/view.h"
#include "afx/gdi.h"
#include "afx/ctrls.h"
#include "afx/dialog.h"
#include "afx/propsheet.h"

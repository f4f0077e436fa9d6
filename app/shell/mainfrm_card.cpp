// The main window's card prompts: the PIN and PUK prompts the device events ask for.
#include "mainfrm.h"

#include "app_user.h"
#include "lock_dialogs.h"
#include "message_box.h"

namespace {

// The lock and card prompts show their message boxes as every box of the program is shown, with
// the language library's button texts.
int ShowPromptMessage(LPCTSTR text, UINT flags) { return ShowMessage(text, flags); }
const bool s_promptMessagesInstalled = (g_pfnPromptMessage = &ShowPromptMessage, true);

}  // namespace

void CMainFrame::VerifyRuimPin()
{
    g_userConfig.VerifyRuimPin();
}

void CMainFrame::VerifyRuimPuk()
{
    g_userConfig.VerifyRuimPuk();
}

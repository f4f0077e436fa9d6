// CAnimCustomButton.
#include "anim_custom_button.h"

#include "app_user.h"
#include "card_state.h"
#include "web_open.h"

// Wraps a child window as a toolbar control whose click opens a configured web address.
IMPLEMENT_DYNCREATE(CAnimCustomButton, CXTPControlCustom)

CAnimCustomButton *CAnimCustomButton::CreateForWindow(CWnd *pWnd)
{
    CAnimCustomButton *control = new CAnimCustomButton;
    control->SetControl(pWnd);
    return control;
}

void CAnimCustomButton::OnExecute()
{
    if (g_cardReady.load() == 0)
        return;
    // The variable carries the key in and the address out, so it is opened only after the lookup
    // succeeds.
    CString address("nvx_home");
    if (!g_userConfig.GetCustomerSiteURL(address))
        return;
    HWND owner = m_hWndControl != nullptr ? ::GetAncestor(m_hWndControl, GA_ROOT) : nullptr;
    OpenWebAddress(owner, address, SW_SHOW);
}

// CAnimCustomButton.
#include "anim_custom_button.h"

#include "card_state.h"
#include "lumo_app.h"
#include "web_open.h"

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
    CLumoApp *app = dynamic_cast<CLumoApp *>(AfxGetApp());
    if (app == nullptr)
        return;
    const CString address = app->GetCustomerSiteURL("nvx_home");
    HWND owner = m_hWndControl != nullptr ? ::GetAncestor(m_hWndControl, GA_ROOT) : nullptr;
    OpenWebAddress(owner, address, SW_SHOW);
}

// CWorkDialog. Built without UNICODE: the framework's text is ANSI.
#include "work_dialog.h"

#include "minimized_icon.h"

// Runs a derived class's work from within dialog initialisation, then cancels the dialog; the
// paint and drag-icon handlers serve it while minimised.
BEGIN_MESSAGE_MAP(CWorkDialog, CDialog)
    ON_WM_PAINT()
    ON_MESSAGE(WM_QUERYDRAGICON, OnQueryDragIcon)
END_MESSAGE_MAP()

CWorkDialog::CWorkDialog(UINT templateId, UINT iconId) : CDialog(templateId)
{
    // LoadIconA returns a shared icon, so nothing here destroys it.
    m_hIcon = LoadIconA(AfxGetResourceHandle(), MAKEINTRESOURCEA(iconId));
}

BOOL CWorkDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    SendMessage(WM_SETICON, ICON_BIG, (LPARAM)m_hIcon);
    SendMessage(WM_SETICON, ICON_SMALL, (LPARAM)m_hIcon);
    DoWork();
    // Unless overridden, OnCancel ends the dialog with IDCANCEL, so DoModal's result tells nothing
    // about how the work went.
    OnCancel();
    return TRUE;
}

void CWorkDialog::OnPaint()
{
    if (!PaintIconWhileMinimized(m_hWnd, m_hIcon))
        CDialog::OnPaint();
}

LRESULT CWorkDialog::OnQueryDragIcon(WPARAM, LPARAM)
{
    return (LRESULT)m_hIcon;
}

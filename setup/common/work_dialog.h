// CWorkDialog: the dialog of a setup program that does its whole work while it is
// initialised and ends before it is shown (egret, heron). Built without UNICODE.
#pragma once

#include "afxwin.h"

class CWorkDialog : public CDialog {
public:
    // The dialog of template `templateId`, with the program's icon `iconId`.
    CWorkDialog(UINT templateId, UINT iconId);

protected:
    // The program's work; the dialog ends when it returns.
    virtual void DoWork() = 0;

    BOOL OnInitDialog() override;
    // Draws the icon centred while the dialog is minimised.
    afx_msg void OnPaint();
    afx_msg LRESULT OnQueryDragIcon(WPARAM, LPARAM);

    HICON m_hIcon;
    DECLARE_MESSAGE_MAP()
};

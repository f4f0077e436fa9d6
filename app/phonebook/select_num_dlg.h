/**
 * @file select_num_dlg.h
 * @brief CSelectNum: asks which number field a card contact's number goes into when it is
 *        copied or moved to the PC or the modem's memory.
 */
#pragma once

#include "afxwin.h"

class CSelectNum : public CDialog {
public:
    enum { IDD = 339 };

    explicit CSelectNum(CWnd* pParent = nullptr);

    int m_selected = 1;  ///< on IDOK: 1 mobile, 2 home, 3 office
    CString m_message;   ///< the question shown

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
};

/** @brief Shows CSelectNum with @p question: 1 mobile, 2 home, 3 office; 0 when cancelled. */
int ChooseNumberField(CWnd* parent, const CString& question);

// The card's PIN prompt (CVerifyPIN) and the PUK prompt that unblocks the PIN (CUnblockPIN).
#pragma once

#include <afxwin.h>

class IUserConfigHost;

/** @brief Asks for the card's PIN; on OK the entry is in m_pin (never empty). */
class CVerifyPIN : public CDialog {
public:
    explicit CVerifyPIN(CWnd *pParent = nullptr);

    CString m_pin;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
};

/**
 * @brief Asks for the PUK and a new PIN (typed twice); on OK it sends the unblock request
 *        through the host itself.
 */
class CUnblockPIN : public CDialog {
public:
    explicit CUnblockPIN(IUserConfigHost *host, CWnd *pParent = nullptr);

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    IUserConfigHost *m_host;
};

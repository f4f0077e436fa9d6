// CMySlider: a slider whose mouse wheel works the other way round: turning the wheel away from
// the user moves it as a plain slider moves when the wheel is turned towards the user.
#pragma once

#include "afxwin.h"

class CMySlider : public CSliderCtrl {
    DECLARE_DYNCREATE(CMySlider)

protected:
    /** @brief Hands the wheel message to the slider with the delta negated; returns its result. */
    afx_msg LRESULT OnMouseWheel(WPARAM wParam, LPARAM lParam);

    DECLARE_MESSAGE_MAP()
};

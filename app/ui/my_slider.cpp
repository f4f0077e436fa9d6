// CMySlider.
#include "my_slider.h"

// Passes the wheel message on to the slider's default handling with the rotation's sign flipped
// and the key flags unchanged.
IMPLEMENT_DYNCREATE(CMySlider, CSliderCtrl)

BEGIN_MESSAGE_MAP(CMySlider, CSliderCtrl)
    ON_MESSAGE(WM_MOUSEWHEEL, OnMouseWheel)
END_MESSAGE_MAP()

LRESULT CMySlider::OnMouseWheel(WPARAM wParam, LPARAM lParam)
{
    const short delta = GET_WHEEL_DELTA_WPARAM(wParam);
    // A delta of 120 goes on as -120.
    const WORD reversed = static_cast<WORD>(-static_cast<int>(delta));
    return DefWindowProc(WM_MOUSEWHEEL, MAKEWPARAM(LOWORD(wParam), reversed), lParam);
}

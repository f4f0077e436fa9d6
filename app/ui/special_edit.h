// CSpecialEdit: an edit control that admits only what its character filter allows, whether typed
// or pasted. A refused keystroke or paste is dropped with a beep and the field keeps its text.
#pragma once

#include "afxwin.h"
#include "format.h"

class CSpecialEdit : public CEdit {
    DECLARE_DYNAMIC(CSpecialEdit)
public:
    CSpecialEdit() = default;
    /** @brief Destroys the control; the filter is left to its owner. */
    ~CSpecialEdit() override = default;

    /** The filter to consult (not owned; null: everything passes). The owner sets it once the
     *  control is bound to its dialog item. */
    IFormat *m_pFormat = nullptr;

    /** @brief How a refusal is told; tests count the beeps. Default: MessageBeep(-1). */
    typedef void (*BeepFn)();
    static BeepFn s_pfnBeep;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    /** @brief A typed character: TRUE when it was taken care of here (and must not reach the edit). */
    BOOL FilterChar(WPARAM wParam);
    /** @brief Whether the text on the clipboard may be pasted. */
    BOOL IsPasteAllowed();
    static void Refuse();
};

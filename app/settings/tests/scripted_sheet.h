// Test support: the settings sheet played by a script inside its own modal loop, as a user
// would (pages shown, buttons clicked, fields typed, OK or Cancel pressed).
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "prompt_operator.h"
#include "settings_sheet.h"

// The sheet with a script: each step runs in its own turn of the sheet's message loop. When the
// steps are done and the sheet is still open, it noted that and is cancelled.
class ScriptedSheet : public CSettings {
public:
    using CSettings::CSettings;

    std::vector<std::function<void()>> steps;
    bool stayedOpen = false;

    BOOL OnInitDialog() override
    {
        CSettings::OnInitDialog();
        s_current = this;
        ::SetTimer(m_hWnd, 1, 20, &Tick);
        return TRUE;
    }

    HWND Page(int index) { return GetPage(index)->m_hWnd; }
    void Show(int index) { SetActivePage(index); }
    void Click(int page, int id) { ::SendMessageA(::GetDlgItem(Page(page), id), BM_CLICK, 0, 0); }
    void Type(int page, int id, const char *text) { ::SetDlgItemTextA(Page(page), id, text); }
    bool Checked(int page, int id) { return ::IsDlgButtonChecked(Page(page), id) == BST_CHECKED; }
    bool Enabled(int page, int id) { return ::IsWindowEnabled(::GetDlgItem(Page(page), id)) != FALSE; }
    void Press(int button) { SendMessage(PSM_PRESSBUTTON, static_cast<WPARAM>(button)); }
    void Picture(const std::string &name)
    {
        if (!SaveWindowShot(m_hWnd, LUMO_SHOT_DIR, name))
            ADD_FAILURE() << "no picture " << name;
    }

private:
    static void CALLBACK Tick(HWND hWnd, UINT, UINT_PTR, DWORD)
    {
        static bool busy = false;
        ScriptedSheet *self = s_current;
        if (busy || self == nullptr || self->m_hWnd != hWnd)
            return;
        busy = true;
        if (self->m_next < self->steps.size()) {
            self->steps[self->m_next++]();
        } else {
            ::KillTimer(hWnd, 1);
            self->stayedOpen = true;
            self->Press(PSBTN_CANCEL);
        }
        busy = false;
    }

    size_t m_next = 0;
    static inline ScriptedSheet *s_current = nullptr;
};


/** The pages in the sheet's order. */
enum SettingsPageIndex { kGeneral, kCall, kMessage, kCard, kLock, kInfo };

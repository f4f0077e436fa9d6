// CAnimCustomButton: the toolbar control that shows the main window's animation and, when the
// user clicks it, opens the operator's home page (once the card is ready).
#pragma once

#include "toolkit/commandbars.h"

class CAnimCustomButton : public CXTPControlCustom {
    DECLARE_DYNCREATE(CAnimCustomButton)
public:
    /**
     * @brief A new control around an existing child window: its handle, size (empty when the handle
     * is not a window) and id are recorded and its messages hooked. The toolbar that takes the
     * control owns it.
     */
    static CAnimCustomButton *CreateForWindow(CWnd *pWnd);

    /**
     * @brief Opens the home page ("nvx_home") with the shell while the card is ready; nothing
     * otherwise. Only a web address is opened: a setting that holds a file, a folder or a command
     * line opens nothing.
     */
    void OnExecute() override;
};

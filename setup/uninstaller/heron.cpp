/*
 * heron - the driver uninstaller.
 *
 * Removes the recorded driver installation through the uninstall interface of the
 * driver-setup library, without a window of its own. Exit code: 0 when nothing was
 * installed or the installation was removed, 1 when it could not be removed.
 *
 * "heron /force" asks for the forced uninstall (QDR_UNINSTALL_FORCE): the way out when
 * the setup folder the installation came from is gone.
 */
#include "afxwin.h"

#include <string.h>

#include "qdrsetup.h"
#include "resource.h"
#include "setup_app.h"
#include "work_dialog.h"

namespace {

const int kExitDone = 0;
const int kExitFailed = 1;

/* Removes the recorded installation while it is initialised. */
class CHeronDlg : public CWorkDialog {
public:
    enum { IDD = IDD_HERON_DIALOG };
    explicit CHeronDlg(bool forced) : CWorkDialog(IDD, IDR_MAINFRAME), m_forced(forced) {}
    bool Failed() const { return m_failed; }

protected:
    void DoWork() override
    {
        QDR_bSetModelInformation(0);
        int drivers = 0;
        if (QDR_bIsInstalled(&drivers))
            m_failed = QDR_Uninstall(m_forced ? 1 | QDR_UNINSTALL_FORCE : 1) == 0;
    }

    bool m_forced;
    bool m_failed = false;
};

/* True when the command line holds the word "/force" (any case). */
bool ForcedByCommandLine(const char *commandLine)
{
    for (const char *p = commandLine; *p; ++p)
        if ((p == commandLine || p[-1] == ' ') && _strnicmp(p, "/force", 6) == 0 && (p[6] == 0 || p[6] == ' '))
            return true;
    return false;
}

/* The application: runs the dialog and ends with it; the exit code tells the result. */
class CHeronApp : public CSetupApp {
public:
    BOOL InitInstance() override
    {
        StartFramework();
        CHeronDlg dialog(ForcedByCommandLine(m_lpCmdLine));
        RunMainDialog(dialog);
        m_exitCode = dialog.Failed() ? kExitFailed : kExitDone;
        return FALSE;
    }
    int ExitInstance() override { return m_exitCode; }

private:
    int m_exitCode = kExitDone;
};

CHeronApp theApp;

} // namespace

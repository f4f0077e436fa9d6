// Reading full phone books through the whole program path, beside the same number of bare round
// trips through the same link.
//
// The books: 200 contacts in the modem's memory (three parts each) and 250 on the card (one
// part each), 850 request/answer round trips, read by the main window's link into g_phoneBook
// through the phone-book form, with its busy state and its list filled at the end. The baseline:
// 850 reads of one slot queued on the same link, answered by the same simulator and handed to the
// same form, which takes nothing from them. Both run one after the other; the figures and their
// ratio are printed together. Run under simrun (it passes the COM port and the control channel):
//
//   build/win64/simrun build/win64/bench/phonebook_bench.exe
#include <windows.h>

#include <cstdio>
#include <string>

#include "afxwin.h"
#include "app_user.h"
#include "book_records.h"
#include "card_state.h"
#include "device_link.h"
#include "form_phonebook.h"
#include "ioman.h"
#include "mainfrm.h"
#include "person.h"
#include "proto_requests.h"
#include "sim_client.h"

namespace {

CWinApp g_app("lumo_phonebook_bench");

double Now()
{
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return double(t.QuadPart) / double(frequency.QuadPart);
}

// The simulator, and how many main-part reads (request 67) it had taken before the baseline.
SimClient *g_sim = nullptr;
unsigned g_readsBefore = 0;

bool PumpUntil(bool (*done)(CFormPhoneBook *, CMainFrame *), CFormPhoneBook *form, CMainFrame *frame, DWORD ms)
{
    const DWORD end = GetTickCount() + ms;
    while (!done(form, frame)) {
        if (static_cast<LONG>(end - GetTickCount()) <= 0)
            return false;
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
    return true;
}

} // namespace

int main()
{
    AfxWinInit(GetModuleHandleA(nullptr), nullptr, GetCommandLineA(), SW_SHOW);
    HINSTANCE lib = LoadLibraryA(LUMO_BIN "\\DEFRES.KVX");
    if (lib == nullptr) {
        std::fprintf(stderr, "phonebook_bench: no language library in %s\n", LUMO_BIN);
        return 1;
    }
    AfxSetResourceHandle(lib);
    INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&icc);
    SimClient sim;
    std::string why;
    if (!sim.Connect(&why)) {
        std::fprintf(stderr, "phonebook_bench: %s (run it under simrun)\n", why.c_str());
        return 1;
    }
    std::vector<std::string> reply;
    if (!sim.Command("book-fill device 200 5") || !sim.Command("book-fill card 250 5"))
        return 1;
    const int com = sim.ComNumber();
    g_ioman.SetPortLookup([com](HWND, int) { return com; });
    g_cardReady.store(1);
    InstallPhoneBookHooks();
    CFormPhoneBook::SetMessageBox([](LPCTSTR, UINT) { return IDOK; });
    CMainFrame::s_pfnMessageHook = [](LPCTSTR, UINT) { return IDOK; };
    CMainFrame *frame = new CMainFrame;
    AfxGetApp()->m_pMainWnd = frame;
    if (!frame->LoadFrame(128, 0x00CF8000) || !frame->StartDeviceLink()) {
        std::fprintf(stderr, "phonebook_bench: the main window or its link did not come up\n");
        return 1;
    }
    CFormPhoneBook *form = dynamic_cast<CFormPhoneBook *>(frame->GetForm(CFormPhoneBook::kFormId));
    if (form == nullptr)
        return 1;
    // Let the start-up answers go by.
    PumpUntil([](CFormPhoneBook *, CMainFrame *) { return false; }, form, frame, 3000);
    g_cardReady.store(1);

    const unsigned trips = 200 * 3 + 250;
    double t0 = Now();
    g_ioman.Protocol().RequestCardBookCapacity();
    g_ioman.Protocol().RequestCardBookMap();
    g_ioman.Protocol().RequestDeviceBookMap();
    const bool read = PumpUntil(
        [](CFormPhoneBook *f, CMainFrame *w) {
            return g_phoneBook.GetCount() >= 450 && !f->IsReading(0) && !f->IsReading(1) && w->m_nBusyCount == 0;
        },
        form, frame, 300000);
    const double books = Now() - t0;

    // Done when the simulator has taken every read and the link has nothing left to send (the
    // last answer is then on its way).
    g_sim = &sim;
    g_readsBefore = sim.Received(67);
    t0 = Now();
    for (unsigned i = 0; i < trips; ++i)
        g_ioman.Protocol().QueueBuiltRequest(book::BuildSlotRequest(kReqBookReadMain, {0, 0}));
    const bool bare = PumpUntil(
        [](CFormPhoneBook *, CMainFrame *) {
            return g_sim->Received(67) >= g_readsBefore + 850 && g_ioman.QueuedCount() == 0;
        },
        form, frame, 300000);
    const double trips850 = Now() - t0;

    std::printf("full books (200 modem + 250 card, %u round trips): %s %.3f s, %.0f round trips/s\n", trips,
                read ? "read in" : "NOT READ after", books, trips / books);
    std::printf("bare round trips of one read (%u):                 %s %.3f s, %.0f round trips/s\n", trips,
                bare ? "done in" : "NOT DONE after", trips850, trips / trips850);
    std::printf("ratio (books / bare): %.2f\n", books / trips850);
    g_ioman.Stop();
    frame->DestroyWindow();
    return read && bare ? 0 : 1;
}

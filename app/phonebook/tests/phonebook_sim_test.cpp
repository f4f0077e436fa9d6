// The phone book against a modem simulator of its own over a real pty: the main window's link
// reads the modem's and the card's books into g_phoneBook through the phone-book form, and the
// contact dialog's writes and the form's deletes leave the simulator's books matching the list.
// Faults of the simulator: refused writes, refused reads, a card taken out half-way, dropped
// answers, a record whose slot field disagrees, answers out of range. Screenshots of each tab
// and of the dialog for each storage are kept as artefacts.
#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "app_user.h"
#include "card_state.h"
#include "device_link.h"
#include "form_phonebook.h"
#include "form_sms.h"
#include "form_voicecall.h"
#include "group_ops.h"
#include "ioman.h"
#include "mainframe_fixture.h"
#include "menu_probe.h"
#include "phonebook_add_dlg.h"
#include "proto_requests.h"
#include "resource.h"
#include "screen_shot.h"
#include "sim_fixtures.h"
#include "ui_watch.h"
#include "voicecall_host.h"

using namespace mainframe_test;

namespace {

CWinApp g_app("lumo_phonebook_sim_test");

const testsupport::TestWindows g_windows(g_app, testsupport::kTestCompany);

class PhoneBookSim : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(LoadLanguageLibrary());
        ASSERT_TRUE(testsupport::ConnectSim(sim));
        g_ioman.SetWatchdogIntervals(1500, 1000);
        g_ioman.SetPortLookup(testsupport::SimPortLookup(sim));
        g_phoneBook.RemoveAll();
        for (CString &name : g_phoneBookGroups.m_groupNames)
            name.Empty();
        g_cardReady.store(1);
        InstallPhoneBookHooks();
        frame = CreateMainFrame();
        ASSERT_NE(nullptr, frame);
        ASSERT_TRUE(frame->StartDeviceLink());
        ASSERT_TRUE(WaitForHandshake(sim));
        form = dynamic_cast<CFormPhoneBook *>(frame->GetForm(CFormPhoneBook::kFormId));
        ASSERT_NE(nullptr, form);
        ASSERT_NE(nullptr, form->m_hWnd);
        // The start-up's connecting state (busy kind 0x2000) ends with the answer to request 4,
        // the last of the start-up queries: let it come and go before the books are read.
        PumpUntil([&] { return frame->m_bConnecting != 0 || frame->m_statusPollRunning.load() != 0; }, 10000);
        if (frame->m_nBusyCount > 0) {
            g_ioman.Protocol().QueueBuiltRequest(MakeHeaderOnly(4));
            ASSERT_TRUE(PumpUntil([&] { return frame->m_nBusyCount == 0; }, 10000));
        }
        g_cardReady.store(1);
        form->UpdateCardTab();
        form->ResetForUser();
        Boxes().clear();
    }
    void TearDown() override
    {
        g_ioman.Stop();
        Pump(50);
        DestroyMainFrame(frame);
        g_cardReady.store(0);
        g_phoneBook.RemoveAll();
    }

    void Sim(const std::string &command)
    {
        std::string error;
        ASSERT_TRUE(sim.Command(command, nullptr, &error)) << command << ": " << error;
    }
    std::vector<std::string> SimBook(const char *book, bool full = false)
    {
        std::vector<std::string> lines;
        std::string error;
        EXPECT_TRUE(sim.Command(std::string("book-list ") + book + (full ? " full" : ""), &lines, &error)) << error;
        return lines;
    }
    // The start-up's phone-book requests: group names, the card's capacity and map, the modem's map.
    // The form's count of the modem's contacts is unknown until that map has come.
    void ReadBooks(bool card = true)
    {
        form->m_deviceCount = -1;
        for (uint8_t g = 1; g <= 19; ++g)
            g_ioman.Protocol().QueueBuiltRequest(MakeReadCardGroupName(g));
        if (card) {
            ASSERT_TRUE(g_ioman.Protocol().RequestCardBookCapacity());
            ASSERT_TRUE(g_ioman.Protocol().RequestCardBookMap());
        }
        ASSERT_TRUE(g_ioman.Protocol().RequestDeviceBookMap());
    }
    // Waits until the modem's map came, both books are read and the busy state is over.
    bool WaitRead(DWORD ms = 60000)
    {
        return PumpUntil(
            [&] {
                return form->m_deviceCount >= 0 && g_ioman.QueuedCount() == 0 &&
                       !form->IsReading(0) && !form->IsReading(1) && frame->m_nBusyCount == 0;
            },
            ms);
    }
    // What the link, the busy state and the form are at, for failure messages.
    std::string State()
    {
        std::string s = "busy " + std::to_string(frame->m_nBusyCount) + " kind " + std::to_string(frame->m_nBusyKind) +
                        ", queued " + std::to_string(g_ioman.QueuedCount()) + ", reading " +
                        std::to_string(form->IsReading(0)) + std::to_string(form->IsReading(1)) + ", received";
        for (uint16_t code : {61, 62, 63, 64, 65, 66, 67, 68, 69, 70})
            s += " " + std::to_string(code) + ":" + std::to_string(sim.Received(code));
        s += ", modem's contacts " + std::to_string(form->m_deviceCount);
        return s;
    }
    int Count(int storage)
    {
        int n = 0;
        for (POSITION pos = g_phoneBook.GetHeadPosition(); pos != nullptr;)
            n += g_phoneBook.GetNext(pos).m_storage == storage ? 1 : 0;
        return n;
    }
    const CPerson *Contact(int storage, int slot)
    {
        const POSITION pos = form->FindContact(storage, slot);
        return pos != nullptr ? &g_phoneBook.GetAt(pos) : nullptr;
    }
    int Rows() { return ListView_GetItemCount(form->ListWnd()); }
    // A contact dialog made modeless, filled as the user would, then saved.
    bool Save(CPhoneBookAddDlg &dlg, const std::map<int, std::string> &fields, int storageRadio = -1)
    {
        if (!dlg.Create(IDD_PB_ADD, frame))
            return false;
        for (const auto &f : fields)
            ::SetDlgItemTextA(dlg.m_hWnd, f.first, f.second.c_str());
        if (storageRadio >= 0)
            ::CheckRadioButton(dlg.m_hWnd, IDC_PB_STORE_PC, IDC_PB_STORE_CARD, IDC_PB_STORE_PC + storageRadio);
        const bool saved = dlg.OnSaveEntry();
        if (dlg.m_hWnd != nullptr)
            dlg.DestroyWindow();
        return saved;
    }
    bool WaitAnswered(uint16_t code, unsigned count)
    {
        return PumpUntil([&] { return sim.Received(code) >= count && g_ioman.QueuedCount() == 0; }, 10000) &&
               PumpUntil([&] { return frame->m_nBusyCount == 0; }, 10000);
    }
    void ShowForm()
    {
        frame->m_bFormsEnabled = 1;
        frame->m_nCurrentFormId = CFormPhoneBook::kFormId;
        frame->SetExtendedSize();
        frame->SetWindowPos(nullptr, 40, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        RCFramework &fw = frame->GetFramework();
        fw.ActivateChain(fw.FindById(CFormPhoneBook::kFormId));
        Pump(100);
    }

    // Dev (0100) on the modem, Pat (mobile 0170, home 0301) on the PC and, when asked, Card (0160)
    // on the card: the books read and the form shown. False when the read did not end.
    bool ShowPatDevAndCard(bool card)
    {
        Sim("book-clear device");
        Sim("book-clear card");
        Sim("book-put device 0 Dev 0100");
        if (card)
            Sim("book-put card 0 Card 0160");
        CPerson pat;
        pat.m_name = "Pat";
        pat.m_mobile = "0170";
        pat.m_home = "0301";
        g_phoneBook.AddTail(pat);
        ReadBooks();
        if (!WaitRead())
            return false;
        ShowForm();
        return true;
    }
    // The row of the contact of that name and storage in the list, or -1.
    int RowOf(const char *name, int storage)
    {
        for (int row = 0; row < Rows(); ++row) {
            const POSITION pos = form->RowContact(row);
            if (pos != nullptr && g_phoneBook.GetAt(pos).m_name == name && g_phoneBook.GetAt(pos).m_storage == storage)
                return row;
        }
        return -1;
    }
    // Only that row selected (or checked), as the user leaves it before opening the menu.
    void Choose(int row, bool check)
    {
        ListView_SetCheckState(form->ListWnd(), -1, FALSE);
        ListView_SetItemState(form->ListWnd(), -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
        if (check) {
            ListView_SetCheckState(form->ListWnd(), row, TRUE);
        } else {
            ListView_SetItemState(form->ListWnd(), row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        }
    }
    // Every request sent and answered, no move waiting for the modem.
    bool Settled()
    {
        return PumpUntil([&] { return g_ioman.QueuedCount() == 0 && frame->m_nBusyCount == 0 && form->PendingMoves() == 0; },
                         10000) &&
               (Pump(300), g_ioman.QueuedCount() == 0 && frame->m_nBusyCount == 0);
    }
    std::vector<std::string> PcNames()
    {
        std::vector<std::string> names;
        for (POSITION pos = g_phoneBook.GetHeadPosition(); pos != nullptr;) {
            const CPerson &p = g_phoneBook.GetNext(pos);
            if (p.m_storage == kStoragePc)
                names.push_back(p.m_name.str());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    std::string Label(HTREEITEM item)
    {
        char text[128] = {};
        TVITEMA tvi = {};
        tvi.mask = TVIF_TEXT;
        tvi.hItem = item;
        tvi.pszText = text;
        tvi.cchTextMax = sizeof text;
        ::SendMessageA(form->TreeWnd(), TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&tvi));
        return text;
    }
    // A label edit of the tree ended by the user: typed text, or Escape (null).
    void EndEdit(const char *text)
    {
        const HWND edit = TreeView_GetEditControl(form->TreeWnd());
        ASSERT_NE(nullptr, edit);
        if (text != nullptr)
            ::SetWindowTextA(edit, text);
        TreeView_EndEditLabelNow(form->TreeWnd(), text == nullptr);
        Pump(100);
    }
    std::string EditText()
    {
        char text[128] = {};
        ::GetWindowTextA(TreeView_GetEditControl(form->TreeWnd()), text, sizeof text);
        return text;
    }
    // The card's name of a group as the simulator keeps it, once the write of the name wanted
    // has reached it (or after 10 s: the name it has then).
    std::string CardGroupName(uint8_t index, const std::string &wanted)
    {
        std::string name = "(no answer)";
        PumpUntil(
            [&] {
                std::vector<std::string> groups;
                if (!sim.Command("book-groups", &groups))
                    return false;
                name.clear();
                const std::string prefix = std::to_string(index) + " ";
                for (const std::string &g : groups)
                    if (g.compare(0, prefix.size(), prefix) == 0)
                        name = g.substr(prefix.size());
                return name == wanted;
            },
            10000);
        return name;
    }

    Seams seams;
    SimClient sim;
    CMainFrame *frame = nullptr;
    CFormPhoneBook *form = nullptr;
};

}  // namespace

TEST_F(PhoneBookSim, FullBooksAreReadWithEveryFieldAndTheirGroups)
{
    Sim("book-fill device 200 5");
    Sim("book-fill card 250 5");
    CPerson pc;
    pc.m_name = "PC Contact";
    pc.m_mobile = "0123";
    g_phoneBook.AddTail(pc);
    ReadBooks();
    ASSERT_TRUE(WaitRead()) << State();
    EXPECT_EQ(200, Count(kStorageDevice));
    EXPECT_EQ(250, Count(kStorageCard));
    EXPECT_EQ(1, Count(kStoragePc));
    EXPECT_EQ(200, form->m_deviceCount);
    EXPECT_EQ(250, form->m_cardCount);
    EXPECT_EQ(250, form->m_cardCapacity);
    EXPECT_EQ(200u, sim.Received(68));
    EXPECT_EQ(200u, sim.Received(69));
    const CPerson *p = Contact(kStorageDevice, 7);
    ASSERT_NE(nullptr, p);
    EXPECT_STREQ("Device 007", p->m_name);
    EXPECT_STREQ("0300000007", p->m_home);
    EXPECT_STREQ("memo of slot 7", p->m_memo);
    EXPECT_EQ(2, p->m_groupIndex);
    EXPECT_STREQ("Group 3", g_phoneBookGroups.m_groupNames[3]);
    EXPECT_EQ(451, Rows()) << "the All tab shows every storage";
    EXPECT_EQ(200, form->FindFreeSlot(0, 0));
    EXPECT_EQ(250, form->FindFreeSlot(1, 0));

    // Each tab with its contacts, for the eye.
    ShowForm();
    for (int storage : {-1, int(kStoragePc), int(kStorageDevice), int(kStorageCard)}) {
        form->SelectTab(form->FindTab(storage));
        Pump(50);
        EXPECT_EQ(storage == -1 ? 451 : storage == 0 ? 1 : storage == 1 ? 200 : 250, Rows()) << storage;
        // Each tab's picture is its storage's, each row's that of its contact's storage.
        const HWND tabs = ::GetDlgItem(form->m_hWnd, IDC_PB_TABS);
        const HWND list = ::GetDlgItem(form->m_hWnd, IDC_PB_LIST);
        TCITEMA tab = {};
        tab.mask = TCIF_IMAGE;
        ASSERT_TRUE(TabCtrl_GetItem(tabs, form->FindTab(storage), &tab));
        EXPECT_EQ(storage + 1, tab.iImage);
        EXPECT_EQ(4, ImageList_GetImageCount(TabCtrl_GetImageList(tabs)));
        EXPECT_EQ(3, ImageList_GetImageCount(ListView_GetImageList(list, LVSIL_SMALL)));
        for (int row : {0, Rows() - 1}) {
            LVITEMA item = {};
            item.mask = LVIF_IMAGE | LVIF_PARAM;
            item.iItem = row;
            ASSERT_TRUE(::SendMessageA(list, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item)));
            EXPECT_EQ(g_phoneBook.GetAt(reinterpret_cast<POSITION>(item.lParam)).m_storage, item.iImage);
        }
        const char *names[] = {"all", "pc", "modem", "card"};
        EXPECT_TRUE(SaveScreenshot(form->m_hWnd, LUMO_SHOT_DIR, std::string("phonebook-tab-") + names[storage + 1]));
    }
}

TEST_F(PhoneBookSim, EmptyBooksQueueNoReadsAndLeaveNoBusyState)
{
    Sim("book-clear device");
    Sim("book-clear card");
    ReadBooks();
    ASSERT_TRUE(WaitRead()) << State();
    EXPECT_EQ(0u, sim.Received(67));
    EXPECT_EQ(0, Count(kStorageDevice) + Count(kStorageCard));
    EXPECT_EQ(0, frame->m_nBusyKind);
    EXPECT_EQ(nullptr, frame->GetProgressDlg());
}

TEST_F(PhoneBookSim, ACardTakenOutHalfWayLeavesWhatWasReadAndTheModemsBook)
{
    Sim("book-fill card 40");
    Sim("book-fill device 20");
    Sim("card-remove-after 10");
    ReadBooks();
    ASSERT_TRUE(WaitRead()) << State();
    EXPECT_EQ(10, Count(kStorageCard));
    EXPECT_EQ(20, Count(kStorageDevice));
    EXPECT_EQ(0, frame->m_nBusyCount);
    EXPECT_EQ(nullptr, Contact(kStorageCard, 39)) << "the refused slot";
    EXPECT_EQ(30, Rows()) << "the list was refilled although the last card slot never came";
}

TEST_F(PhoneBookSim, DroppedAndRefusedReadsAndASkewedSlotField)
{
    Sim("book-fill device 6");
    Sim("book-drop 67 1");          // the first main part is lost: the watchdog writes it again
    Sim("book-fail 68 5 4");        // the numbers part of slot 4 is refused
    Sim("book-skew 50");            // every record names slot + 50
    ReadBooks(false);
    ASSERT_TRUE(WaitRead()) << State();
    EXPECT_EQ(6, Count(kStorageDevice));
    for (int slot = 0; slot < 6; ++slot) {
        const CPerson *p = Contact(kStorageDevice, slot);
        ASSERT_NE(nullptr, p) << slot;
        EXPECT_STREQ(slot == 4 ? "" : ("030000000" + std::to_string(slot)).c_str(), p->m_home) << slot;
        EXPECT_FALSE(p->m_memo.IsEmpty()) << slot;
    }
    EXPECT_EQ(nullptr, Contact(kStorageDevice, 50));
}

TEST_F(PhoneBookSim, AddsEditsAndDeletesLeaveTheSimulatorsBooksMatching)
{
    Sim("book-clear device");
    Sim("book-clear card");
    Sim("book-put device 0 Zero 0100");
    ReadBooks();
    ASSERT_TRUE(WaitRead()) << State();

    // A new modem contact takes the first free slot with every part.
    CPhoneBookAddDlg add;
    add.m_storage = kStorageDevice;
    ASSERT_TRUE(Save(add, {{IDC_PB_NAME, "Ann"}, {IDC_PB_MOBILE, "0171"}, {IDC_PB_HOME, "0302"}, {IDC_PB_MEMO, "m, 1"}},
                     kStorageDevice));
    ASSERT_TRUE(WaitAnswered(66, 1)) << State();
    EXPECT_EQ((std::vector<std::string>{"0 0 Zero | 0100", "1 0 Ann | 0171"}), SimBook("device"));
    EXPECT_EQ(2, form->m_deviceCount);
    std::vector<std::string> full = SimBook("device", true);
    ASSERT_EQ(2u, full.size());
    EXPECT_EQ("1 0 Ann | 0171 |  | 0302 |  |  |  | m, 1", full[1]);

    // A card contact keeps only what the card holds, in the default group.
    CPhoneBookAddDlg card;
    card.m_storage = kStorageCard;
    card.m_groupPreset = 3;
    ASSERT_TRUE(Save(card, {{IDC_PB_NAME, "Cara"}, {IDC_PB_MOBILE, "0160"}, {IDC_PB_HOME, "9"}}, kStorageCard));
    ASSERT_TRUE(WaitAnswered(64, 2));
    EXPECT_EQ(std::vector<std::string>{"0 0 Cara | 0160"}, SimBook("card"));
    ASSERT_NE(nullptr, Contact(kStorageCard, 0));
    EXPECT_STREQ("", Contact(kStorageCard, 0)->m_home);

    // An edit rewrites its own slot.
    CPhoneBookAddDlg edit;
    edit.SetEditContact(form->FindContact(kStorageDevice, 1));
    ASSERT_TRUE(Save(edit, {{IDC_PB_NAME, "Ann B"}}));
    ASSERT_TRUE(WaitAnswered(66, 2));
    EXPECT_EQ((std::vector<std::string>{"0 0 Zero | 0100", "1 0 Ann B | 0171"}), SimBook("device"));
    EXPECT_EQ(2, form->m_deviceCount);

    // A delete of the checked modem contact: the row goes at once, the contact on the answer.
    form->SelectTab(form->FindTab(kStorageDevice));
    for (int row = 0; row < Rows(); ++row)
        if (g_phoneBook.GetAt(form->RowContact(row)).m_slot == 0)
            ListView_SetCheckState(form->ListWnd(), row, TRUE);
    form->OnDelete();
    EXPECT_EQ(1, Rows());
    ASSERT_TRUE(WaitAnswered(70, 1));
    EXPECT_EQ((std::vector<std::string>{"1 0 Ann B | 0171"}), SimBook("device"));
    EXPECT_EQ(nullptr, Contact(kStorageDevice, 0));
    EXPECT_EQ(1, form->m_deviceCount);
    EXPECT_EQ(0, form->FindFreeSlot(0, 0));
}

TEST_F(PhoneBookSim, RefusedWritesUndoTheContactButNeverFreeAnOccupiedSlot)
{
    Sim("book-clear device");
    Sim("book-clear card");
    Sim("book-put device 0 Zero 0100");
    ReadBooks();
    ASSERT_TRUE(WaitRead()) << State();

    // A new contact refused: it leaves the list, its slot is free again.
    Sim("book-fail 64 1");
    CPhoneBookAddDlg add;
    ASSERT_TRUE(Save(add, {{IDC_PB_NAME, "New"}, {IDC_PB_MOBILE, "0172"}}, kStorageDevice));
    ASSERT_TRUE(WaitAnswered(66, 1)) << State();
    ASSERT_TRUE(PumpUntil([&] { return !Boxes().empty(); }, 5000));
    EXPECT_EQ("The modem could not store the contact of slot 1.", Boxes().back());
    EXPECT_EQ(nullptr, Contact(kStorageDevice, 1));
    EXPECT_EQ(1, form->FindFreeSlot(0, 0));
    EXPECT_EQ(std::vector<std::string>{"0 0 Zero | 0100"}, SimBook("device"));

    // A rewrite refused: the slot stays taken and the list shows the modem's contact again.
    Sim("book-fail 64 2 0");
    CPhoneBookAddDlg edit;
    edit.SetEditContact(form->FindContact(kStorageDevice, 0));
    ASSERT_TRUE(Save(edit, {{IDC_PB_NAME, "Renamed"}}));
    ASSERT_TRUE(WaitAnswered(69, 2));
    ASSERT_TRUE(WaitRead()) << State();
    EXPECT_TRUE(form->IsSlotUsed(0, 0));
    EXPECT_NE(0, form->FindFreeSlot(0, 0));
    ASSERT_NE(nullptr, Contact(kStorageDevice, 0));
    EXPECT_STREQ("Zero", Contact(kStorageDevice, 0)->m_name);
    EXPECT_EQ(std::vector<std::string>{"0 0 Zero | 0100"}, SimBook("device"));
}

TEST_F(PhoneBookSim, TabsAreNeverDoubledAndASecondReadKeepsOneContactPerSlot)
{
    Sim("book-fill device 3");
    Sim("book-fill card 2");
    for (int i = 0; i < 2; ++i) {
        form->UpdateCardTab();
        form->AddDeviceTab();
    }
    EXPECT_EQ(4, TabCtrl_GetItemCount(form->TabWnd()));
    EXPECT_EQ(kStorageDevice, form->TabStorage(2));
    EXPECT_EQ(kStorageCard, form->TabStorage(3));
    ReadBooks();
    ASSERT_TRUE(WaitRead()) << State();
    ReadBooks();   // a second card-ready start-up
    ASSERT_TRUE(WaitRead()) << State();
    EXPECT_EQ(3, Count(kStorageDevice));
    EXPECT_EQ(2, Count(kStorageCard));

    // The link goes: the modem's and card's tabs and contacts with it.
    g_ioman.Stop();
    EXPECT_TRUE(PumpUntil([&] { return TabCtrl_GetItemCount(form->TabWnd()) == 2; }, 10000));
    EXPECT_EQ(0, Count(kStorageDevice) + Count(kStorageCard));
}

TEST_F(PhoneBookSim, AnswersOutOfRangeChangeNothing)
{
    Sim("book-fill device 2");
    ReadBooks(false);
    ASSERT_TRUE(WaitRead()) << State();
    // Write and delete answers naming book 5 or slot 300, main parts nobody asked for.
    Sim("send 4b0040000501000000");   // 64: book 5, slot 1
    Sim("send 4b004000002c010000");   // 64: book 0, slot 300
    Sim("send 4b004600002c0100");     // 70: book 0, slot 300
    Sim("send 4b00460005010000");     // 70: book 5, slot 1
    for (const char *slot : {"fa00", "0100", "0500"})
        Sim("send 4b00430000" + std::string(slot) + std::string(2 * 135, '0'));   // 67
    Pump(500);
    EXPECT_EQ(2, form->m_deviceCount);
    EXPECT_EQ(2, Count(kStorageDevice));
    EXPECT_EQ(2, form->FindFreeSlot(0, 0));
}

// The dialog for each storage, and its rules on a real window.
TEST_F(PhoneBookSim, TheDialogForEachStorage)
{
    ReadBooks();
    ASSERT_TRUE(WaitRead()) << State();
    g_phoneBookGroups.m_groupNames[3] = "Golf";
    g_phoneBookGroups.m_groupNames[4] = "Golfers";
    const char *names[] = {"pc", "modem", "card"};
    for (int storage : {kStoragePc, kStorageDevice, kStorageCard}) {
        CPhoneBookAddDlg dlg;
        dlg.m_storage = storage;
        dlg.m_groupPreset = 3;
        dlg.m_name = "Ann Example";
        dlg.m_mobile = "01711234567";
        dlg.m_home = "0301234567";
        ASSERT_TRUE(dlg.Create(IDD_PB_ADD, frame));
        dlg.SetWindowPos(nullptr, 60, 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        dlg.ShowWindow(SW_SHOW);
        const HWND combo = ::GetDlgItem(dlg.m_hWnd, IDC_PB_GROUP);
        char group[64] = {};
        ::GetWindowTextA(combo, group, sizeof group);
        EXPECT_STREQ("Golf", group) << "the preset group, not the first that begins with its name";
        const bool card = storage == kStorageCard;
        EXPECT_EQ(card ? FALSE : TRUE, ::IsWindowEnabled(::GetDlgItem(dlg.m_hWnd, IDC_PB_HOME))) << storage;
        EXPECT_EQ(card ? FALSE : TRUE, ::IsWindowEnabled(combo)) << storage;
        EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(dlg.m_hWnd, IDC_PB_TEXT2))) << "the card keeps its text";
        char caption[32] = {};
        ::GetDlgItemTextA(dlg.m_hWnd, IDC_PB_MOBILE_CAPTION, caption, sizeof caption);
        EXPECT_STREQ(card ? "Number" : "Mobile", caption);
        EXPECT_TRUE(SaveWindowShot(dlg.m_hWnd, LUMO_SHOT_DIR, std::string("phonebook-dialog-") + names[storage]));
        dlg.DestroyWindow();
    }

    // The card's rule on the window: a home number without a mobile number is refused.
    CPhoneBookAddDlg card;
    EXPECT_FALSE(Save(card, {{IDC_PB_NAME, "Stale"}, {IDC_PB_HOME, "0301"}}, kStorageCard));
    ASSERT_FALSE(Boxes().empty());
    EXPECT_EQ("It must have mobile number", Boxes().back());
    EXPECT_EQ(0, Count(kStorageCard) - form->m_cardCount);
}

TEST_F(PhoneBookSim, AnEditOpenWhileTheModemGoesAwayWritesNothing)
{
    Sim("book-fill device 2");
    ReadBooks(false);
    ASSERT_TRUE(WaitRead()) << State();
    CPhoneBookAddDlg edit;
    edit.SetEditContact(form->FindContact(kStorageDevice, 1));
    ASSERT_TRUE(edit.Create(IDD_PB_ADD, frame));
    g_ioman.Stop();
    ASSERT_TRUE(PumpUntil([&] { return Count(kStorageDevice) == 0; }, 10000));
    ::SetDlgItemTextA(edit.m_hWnd, IDC_PB_NAME, "Too late");
    EXPECT_FALSE(edit.OnSaveEntry());
    EXPECT_EQ(0, Count(kStorageDevice));
    ASSERT_FALSE(Boxes().empty());
    EXPECT_EQ("The contact is no longer in the modem; nothing was saved.", Boxes().back());
    if (edit.m_hWnd != nullptr)
        edit.DestroyWindow();
}

// The contact commands on PC contacts: delete with its one question, calls and messages handed
// to the other forms, the search.
TEST_F(PhoneBookSim, ContactCommands)
{
    Sim("book-clear device");
    Sim("book-clear card");
    ReadBooks();
    ASSERT_TRUE(WaitRead());
    struct Seed {
        const char *name, *mobile, *home, *office;
    } seeds[] = {{"Home Only", "", "030-123", ""},
                 {"Mobile Office", "0171-1", "", "0402"},
                 {"", "0555", "", ""},
                 {"Major Jo", "0999", "12558", ""},
                 {"joan", "0888", "", "77"}};
    for (const Seed &s : seeds) {
        CPerson p;
        p.m_name = s.name;
        p.m_mobile = s.mobile;
        p.m_home = s.home;
        p.m_office = s.office;
        g_phoneBook.AddTail(p);
    }
    CFormVoiceCall *voice = dynamic_cast<CFormVoiceCall *>(frame->GetForm(CFormVoiceCall::kFormId));
    CFormSMS *sms = dynamic_cast<CFormSMS *>(frame->GetForm(CMainFrame::kFormSms));
    ASSERT_NE(nullptr, voice);
    ASSERT_NE(nullptr, sms);
    form->SelectTab(form->FindTab(kStoragePc));
    auto rowOf = [&](const char *name) {
        for (int row = 0; row < Rows(); ++row)
            if (g_phoneBook.GetAt(form->RowContact(row)).m_name == name)
                return row;
        return -1;
    };
    auto only = [&](int row) {
        ListView_SetCheckState(form->ListWnd(), -1, FALSE);
        ListView_SetItemState(form->ListWnd(), -1, 0, LVIS_SELECTED);
        ListView_SetItemState(form->ListWnd(), row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    };

    // A contact with one number dials it at once through the Voice Call form, without its
    // dashes; two numbers make a menu. The form dials once the modem told its emergency numbers
    // and is idle, as at the end of the start-up.
    InstallVoiceCallHost();
    frame->m_nEmergencyCount = 1;
    std::snprintf(frame->m_szEmergency[0], sizeof frame->m_szEmergency[0], "112");
    g_ioman.RequestStatusPoll();
    ASSERT_TRUE(PumpUntil([&] { return g_ioman.Protocol().StatusRecord().phoneState == 2; }, 8000));
    ASSERT_TRUE(sim.Command("call-frames clear"));
    only(rowOf("Home Only"));
    form->OnCall();
    EXPECT_EQ(CFormVoiceCall::kFormId, frame->m_nCurrentFormId);
    std::vector<std::string> frames;
    EXPECT_TRUE(PumpUntil([&] {
        frames.clear();
        sim.Command("call-frames", &frames);
        return std::any_of(frames.begin(), frames.end(),
                           [](const std::string &f) { return f.rfind("4B 00 1E 00 06 30 33 30 31 32 33", 0) == 0; });
    }, 5000)) << "request 30 with 030123";
    CFormVoiceCall::SetHost(nullptr);
    only(rowOf("Mobile Office"));
    EXPECT_EQ(CFormPhoneBook::kKindMobile + CFormPhoneBook::kKindOffice, form->BuildCallMenu(nullptr, false));

    // Messages: checked contacts, last row first; a nameless contact gives the bare number.
    ListView_SetCheckState(form->ListWnd(), -1, FALSE);
    ListView_SetCheckState(form->ListWnd(), rowOf(""), TRUE);
    ListView_SetCheckState(form->ListWnd(), rowOf("Mobile Office"), TRUE);
    // The compose form comes up with them in its recipient list.
    form->SendSmsToChecked(CFormPhoneBook::kKindMobile);
    EXPECT_EQ(CMainFrame::kFormSms, frame->m_nCurrentFormId);
    const std::vector<CString> lines = sms->RecipientLines();
    ASSERT_EQ(2u, lines.size());
    std::vector<std::string> got = {lines[0].str(), lines[1].str()};
    std::sort(got.begin(), got.end());
    EXPECT_EQ((std::vector<std::string>{"01711 (Mobile Office)", "0555"}), got);
    form->SelectTab(form->FindTab(kStoragePc));
    ListView_SetCheckState(form->ListWnd(), -1, FALSE);
    ListView_SetCheckState(form->ListWnd(), rowOf("Home Only"), TRUE);
    form->SendSmsToChecked(CFormPhoneBook::kKindOffice);
    EXPECT_EQ(2u, sms->RecipientLines().size()) << "nothing more was handed over";
    ASSERT_FALSE(Boxes().empty());
    EXPECT_EQ("None of the chosen contacts has a number of that kind.", Boxes().back());

    // Search: a case-insensitive prefix of the name; all numbers also inside home and office.
    ::SendDlgItemMessageA(form->m_hWnd, IDC_PB_SEARCH_FIELD, CB_SETCURSEL, 0, 0);
    ::SetDlgItemTextA(form->m_hWnd, IDC_PB_SEARCH_TEXT, "jo");
    form->OnSearch();
    EXPECT_EQ(1, Rows());
    ::SendDlgItemMessageA(form->m_hWnd, IDC_PB_SEARCH_FIELD, CB_SETCURSEL, 1, 0);
    ::SetDlgItemTextA(form->m_hWnd, IDC_PB_SEARCH_TEXT, "55");
    form->OnSearch();
    EXPECT_EQ(1, Rows()) << "12558 holds 55; 0555 does not begin with it";
    ::SetDlgItemTextA(form->m_hWnd, IDC_PB_SEARCH_TEXT, "");
    form->OnSearch();
    EXPECT_EQ(5, Rows());

    // Delete: three checked PC contacts go after one question; Cancel keeps them.
    form->SelectTab(form->FindTab(kStoragePc));
    for (int row = 0; row < 3; ++row)
        ListView_SetCheckState(form->ListWnd(), row, TRUE);
    CMainFrame::s_pfnMessageHook = [](LPCTSTR text, UINT flags) {
        Boxes().push_back(text);
        return (flags & MB_OKCANCEL) ? IDCANCEL : IDOK;
    };
    Boxes().clear();
    form->OnDelete();
    EXPECT_EQ(5, Count(kStoragePc));
    EXPECT_EQ(1u, Boxes().size());
    CMainFrame::s_pfnMessageHook = &AnswerBox;
    Boxes().clear();
    form->OnDelete();
    EXPECT_EQ(2, Count(kStoragePc));
    EXPECT_EQ(2, Rows());
    EXPECT_EQ(1u, Boxes().size());
}

// Copy and move from the list's menu: each command goes to the form as the menu sends it, and
// the simulator's books, the PC's contacts and the list agree afterwards. The card's field
// choice is the real dialog, answered by the user.
TEST_F(PhoneBookSim, CopyAndMoveFromTheListMenuEndInTheSimulatorsBooks)
{
    ASSERT_TRUE(ShowPatDevAndCard(true)) << State();

    using Lines = std::vector<std::string>;
    struct Case {
        const char *what;
        const char *name;
        int storage;         // of the contact the command works on
        bool checked;        // checked (else only selected)
        UINT command;
        int field;           // the field choice's radio button, 0: no choice may be asked
        const char *fail;    // a simulator fault set before the command
        const char *told;    // a message the user must see ("" none)
        Lines device, card, pc;
    } cases[] = {
        {"copy of a PC contact to the card: name and number only, after the question", "Pat", kStoragePc, false,
         ID_PB_COPY_CARD, 0, nullptr, "",
         {"0 0 Dev | 0100"}, {"0 0 Card | 0160", "1 0 Pat | 0170"}, {"Pat"}},
        {"move of a checked card contact to the modem, its number into Office", "Card", kStorageCard, true,
         ID_PB_MOVE_DEVICE, IDC_PB_SELECT_OFFICE, nullptr, "",
         {"0 0 Dev | 0100", "1 0 Card | "}, {"1 0 Pat | 0170"}, {"Pat"}},
        {"move of a modem contact to the PC: the modem deletes it", "Dev", kStorageDevice, false, ID_PB_MOVE_PC, 0,
         nullptr, "", {"1 0 Card | "}, {"1 0 Pat | 0170"}, {"Dev", "Pat"}},
        {"copy of a card contact whose number the PC has", "Pat", kStorageCard, false, ID_PB_COPY_PC, 0, nullptr,
         "Registered number : 0170", {"1 0 Card | "}, {"1 0 Pat | 0170"}, {"Dev", "Pat"}},
        {"a move the modem refuses keeps its PC source", "Dev", kStoragePc, false, ID_PB_MOVE_DEVICE, 0,
         "book-fail 64 1", "The modem could not store the contact of slot 0.", {"1 0 Card | "}, {"1 0 Pat | 0170"},
         {"Dev", "Pat"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.fail != nullptr)
            Sim(c.fail);
        form->SelectTab(0);
        const int row = RowOf(c.name, c.storage);
        ASSERT_GE(row, 0);
        Choose(row, c.checked);
        Boxes().clear();
        int chosen = 0;
        {
            std::unique_ptr<BoxWatcher> watcher;
            if (c.field != 0)
                watcher = std::make_unique<BoxWatcher>(IDOK, 0, 10000, [&](HWND h) {
                    chosen = c.field;
                    ::CheckRadioButton(h, IDC_PB_SELECT_MOBILE, IDC_PB_SELECT_OFFICE, c.field);
                });
            form->SendMessage(WM_COMMAND, c.command, 0);
        }
        EXPECT_EQ(c.field, chosen) << "the field choice was asked exactly when a card contact left the card";
        ASSERT_TRUE(Settled()) << State();
        EXPECT_EQ(c.device, SimBook("device"));
        EXPECT_EQ(c.card, SimBook("card"));
        EXPECT_EQ(c.pc, PcNames());
        if (*c.told != '\0') {
            EXPECT_NE(Boxes().end(), std::find(Boxes().begin(), Boxes().end(), c.told));
        }
        form->SelectTab(0);
        EXPECT_EQ(static_cast<int>(g_phoneBook.GetCount()), Rows()) << "the list shows every contact again";
    }
    // The card's copy lost the home number after the question named it; the moved card number
    // is the modem contact's office number.
    const CPerson *card = Contact(kStorageCard, 1);
    ASSERT_NE(nullptr, card);
    EXPECT_STREQ("", card->m_home);
    const CPerson *moved = Contact(kStorageDevice, 1);
    ASSERT_NE(nullptr, moved);
    EXPECT_STREQ("", moved->m_mobile);
    EXPECT_STREQ("0160", moved->m_office);
    const Lines full = SimBook("device", true);
    ASSERT_EQ(1u, full.size());
    EXPECT_EQ("1 0 Card |  |  |  | 0160 |  |  | ", full[0]);
    EXPECT_EQ(0, form->m_deviceCount - Count(kStorageDevice));
    EXPECT_EQ(0, form->m_cardCount - Count(kStorageCard));
}

// Groups made, renamed and refused through the tree's own label editing; the card gets each name.
TEST_F(PhoneBookSim, GroupsAreMadeAndRenamedInTheTree)
{
    ReadBooks();
    ASSERT_TRUE(WaitRead()) << State();
    ShowForm();
    const HWND tree = form->TreeWnd();
    const unsigned shown = TreeView_GetCount(tree);   // the default group and the card's groups
    const int g = FirstFreeGroup(g_phoneBookGroups);
    ASSERT_GT(g, 0);

    // A new group: the user types its name over the new item's text.
    form->SendMessage(WM_COMMAND, ID_PB_NEW_GROUP, 0);
    EXPECT_EQ("New group", EditText());
    EndEdit("Golf");
    EXPECT_STREQ("Golf", g_phoneBookGroups.m_groupNames[g]);
    EXPECT_EQ("Golf (0)", Label(form->m_groupItems[g]));
    EXPECT_EQ(shown + 1, TreeView_GetCount(tree));
    EXPECT_EQ("Golf", CardGroupName(static_cast<uint8_t>(g), "Golf"));

    // Refused names: a "," (the group file's separator), a name already taken; and a cancel.
    const int next = FirstFreeGroup(g_phoneBookGroups);
    struct Refusal {
        const char *typed;
        const char *told;
    } refusals[] = {{"Golf, Club", "You can't use ',' or a line break in a group name."},
                    {"Golf", "Group name already exist"},
                    {nullptr, nullptr},
                    {"", nullptr}};
    for (const Refusal &r : refusals) {
        SCOPED_TRACE(r.typed != nullptr ? r.typed : "(cancelled)");
        Boxes().clear();
        form->OnNewGroup();
        EndEdit(r.typed);
        EXPECT_TRUE(g_phoneBookGroups.m_groupNames[next].IsEmpty());
        EXPECT_EQ(shown + 1, TreeView_GetCount(tree)) << "the unnamed item went again";
        if (r.told != nullptr) {
            EXPECT_EQ(std::vector<std::string>{r.told}, Boxes());
        } else {
            EXPECT_TRUE(Boxes().empty());
        }
    }

    // Rename in place: the edit starts from the bare name; empty, cancelled, refused keep it.
    TreeView_SelectItem(tree, form->m_groupItems[g]);
    form->SendMessage(WM_COMMAND, ID_PB_RENAME_GROUP, 0);
    EXPECT_EQ("Golf", EditText());
    EndEdit("Tennis Club");
    EXPECT_STREQ("Tennis Club", g_phoneBookGroups.m_groupNames[g]);
    EXPECT_EQ("Tennis Club (0)", Label(form->m_groupItems[g]));
    EXPECT_EQ("Tennis Club", CardGroupName(static_cast<uint8_t>(g), "Tennis Club"));
    for (const char *typed : {"", static_cast<const char *>(nullptr), "Tennis,Club"}) {
        form->OnRenameGroup();
        EndEdit(typed);
        EXPECT_STREQ("Tennis Club", g_phoneBookGroups.m_groupNames[g]);
        EXPECT_EQ("Tennis Club (0)", Label(form->m_groupItems[g]));
    }

    // The default group keeps its name: no edit starts.
    TreeView_SelectItem(tree, form->m_groupItems[0]);
    form->OnRenameGroup();
    EXPECT_EQ(nullptr, TreeView_GetEditControl(tree));
    EXPECT_STREQ("Default", g_phoneBookGroups.m_groupNames[0]);
}

// Rows dragged onto a group of the tree join it (a modem contact on the modem too); the group's
// message takes its members' numbers; a deleted group hands its contacts back to the default one.
TEST_F(PhoneBookSim, ADropOntoAGroupAndTheGroupsMessageAndDelete)
{
    Sim("book-clear device");
    Sim("book-clear card");
    Sim("book-put device 0 Dev 0100");
    Sim("book-put card 0 Card 0160");
    CPerson ann;
    ann.m_name = "Ann";
    ann.m_mobile = "0171-2";
    g_phoneBook.AddTail(ann);
    ReadBooks();
    ASSERT_TRUE(WaitRead()) << State();
    g_phoneBookGroups.m_groupNames[1] = "Golf";
    ShowForm();
    form->SelectTab(0);
    const HWND tree = form->TreeWnd();
    const HWND list = form->ListWnd();
    ASSERT_NE(nullptr, form->m_groupItems[1]);

    // Ann and Dev checked, Card too (the card keeps its contacts in the default group); the drag
    // starts on Ann's row as the list reports it.
    for (const auto &c : {std::make_pair("Ann", int(kStoragePc)), std::make_pair("Dev", int(kStorageDevice)),
                          std::make_pair("Card", int(kStorageCard))})
        ListView_SetCheckState(list, RowOf(c.first, c.second), TRUE);
    const int row = RowOf("Ann", kStoragePc);
    RECT rowRect = {};
    ListView_GetItemRect(list, row, &rowRect, LVIR_BOUNDS);
    NMLISTVIEW begin = {};
    begin.hdr.hwndFrom = list;
    begin.hdr.idFrom = IDC_PB_LIST;
    begin.hdr.code = LVN_BEGINDRAG;
    begin.iItem = row;
    begin.ptAction = {rowRect.left + 60, (rowRect.top + rowRect.bottom) / 2};
    form->SendMessage(WM_NOTIFY, IDC_PB_LIST, reinterpret_cast<LPARAM>(&begin));
    ASSERT_TRUE(form->IsDragging());
    EXPECT_EQ(form->m_hWnd, ::GetCapture());

    // Over the list: no target yet. Over Golf's item: the target, lit.
    auto moveTo = [&](HWND window, POINT client) {
        POINT screen = client;
        ::ClientToScreen(window, &screen);
        ::SetCursorPos(screen.x, screen.y);
        POINT formPt = screen;
        ::ScreenToClient(form->m_hWnd, &formPt);
        form->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(formPt.x, formPt.y));
        Pump(50);
        return formPt;
    };
    moveTo(list, {rowRect.left + 80, rowRect.bottom + 10});
    EXPECT_EQ(nullptr, form->DropTarget());
    RECT itemRect = {};
    TreeView_GetItemRect(tree, form->m_groupItems[1], &itemRect, TRUE);
    const POINT at = moveTo(tree, {itemRect.left + 8, (itemRect.top + itemRect.bottom) / 2});
    EXPECT_EQ(form->m_groupItems[1], form->DropTarget());
    EXPECT_EQ(form->m_groupItems[1], TreeView_GetDropHilight(tree));
    RECT area = {};
    ::GetWindowRect(form->m_hWnd, &area);
    Pump(200);
    EXPECT_TRUE(SaveScreenArea(area, LUMO_SHOT_DIR, "phonebook-drag-onto-group"));
    form->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
    EXPECT_FALSE(form->IsDragging());
    EXPECT_EQ(nullptr, ::GetCapture());

    // Ann and Dev are in Golf, on the modem too; the card contact stayed where it was.
    ASSERT_TRUE(Settled()) << State();
    auto groupOf = [&](const char *name, int storage) {
        return g_phoneBook.GetAt(form->RowContact(RowOf(name, storage))).m_groupIndex;
    };
    form->SelectTab(0);
    EXPECT_EQ(1, groupOf("Ann", kStoragePc));
    EXPECT_EQ(1, groupOf("Dev", kStorageDevice));
    EXPECT_EQ(0, groupOf("Card", kStorageCard));
    EXPECT_EQ(std::vector<std::string>{"0 1 Dev | 0100"}, SimBook("device"));
    EXPECT_EQ("Golf (2)", Label(form->m_groupItems[1]));

    // A drop outside the tree changes nothing.
    Choose(RowOf("Card", kStorageCard), false);
    begin.iItem = RowOf("Card", kStorageCard);
    form->SendMessage(WM_NOTIFY, IDC_PB_LIST, reinterpret_cast<LPARAM>(&begin));
    const POINT away = moveTo(list, {rowRect.left + 80, rowRect.bottom + 10});
    form->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(away.x, away.y));
    EXPECT_FALSE(form->IsDragging());
    EXPECT_EQ(0, groupOf("Card", kStorageCard));

    // The group's message: each member's mobile number, without dashes, with the name.
    std::vector<CString> recipients;
    CFormPhoneBook::SetMessageHandler([&](const std::vector<CString> &e) { recipients = e; });
    TreeView_SelectItem(tree, form->m_groupItems[1]);
    Pump(50);
    HMENU loaded = nullptr;
    HMENU menu = form->LoadGroupMenu(&loaded);
    ASSERT_NE(nullptr, menu);
    EXPECT_EQ(5, ::GetMenuItemCount(menu));
    ::DestroyMenu(loaded);
    form->SendMessage(WM_COMMAND, ID_PB_SMS_GROUP, 0);
    std::vector<std::string> got;
    for (const CString &r : recipients)
        got.push_back(r.str());
    std::sort(got.begin(), got.end());
    EXPECT_EQ((std::vector<std::string>{"0100 (Dev)", "01712 (Ann)"}), got);
    CFormPhoneBook::SetMessageHandler(nullptr);

    // Delete: the default group cannot go; Golf's contacts join it, on the modem too, and the
    // card's name of the group is emptied.
    TreeView_SelectItem(tree, form->m_groupItems[0]);
    Boxes().clear();
    form->SendMessage(WM_COMMAND, ID_PB_DELETE_GROUP, 0);
    EXPECT_EQ(std::vector<std::string>{"The default group cannot be deleted."}, Boxes());
    TreeView_SelectItem(tree, form->m_groupItems[1]);
    const unsigned shown = TreeView_GetCount(tree);
    form->SendMessage(WM_COMMAND, ID_PB_DELETE_GROUP, 0);
    ASSERT_TRUE(Settled()) << State();
    EXPECT_TRUE(g_phoneBookGroups.m_groupNames[1].IsEmpty());
    EXPECT_EQ(shown - 1, TreeView_GetCount(tree));
    EXPECT_EQ("Default (3)", Label(form->m_groupItems[0]));
    EXPECT_EQ(std::vector<std::string>{"0 0 Dev | 0100"}, SimBook("device"));
    EXPECT_EQ("", CardGroupName(1, ""));
}

// The tree's menu on each tab, for the eye and for its items.
TEST_F(PhoneBookSim, TheGroupMenuOnEachTab)
{
    Sim("book-clear device");
    Sim("book-clear card");
    ReadBooks();
    ASSERT_TRUE(WaitRead()) << State();
    g_phoneBookGroups.m_groupNames[1] = "Golf";
    CPerson ann;
    ann.m_name = "Ann";
    ann.m_mobile = "0171";
    ann.m_groupIndex = 1;
    g_phoneBook.AddTail(ann);
    ShowForm();
    form->SelectTab(0);
    const HWND tree = form->TreeWnd();
    struct Expect {
        int storage;
        int group;
        std::vector<UINT> items;   // 0: a separator
    } expects[] = {
        {-1, 1, {ID_PB_NEW_GROUP, ID_PB_RENAME_GROUP, ID_PB_DELETE_GROUP, 0, ID_PB_SMS_GROUP}},
        {-1, 0, {ID_PB_NEW_GROUP, ID_PB_RENAME_GROUP, ID_PB_DELETE_GROUP}},
        {kStorageCard, 0, {}},
    };
    for (const Expect &e : expects) {
        form->SelectTab(form->FindTab(e.storage));
        TreeView_SelectItem(tree, form->m_groupItems[e.group]);
        HMENU loaded = nullptr;
        HMENU menu = form->LoadGroupMenu(&loaded);
        std::vector<UINT> items;
        for (int i = 0; menu != nullptr && i < ::GetMenuItemCount(menu); ++i)
            items.push_back(::GetMenuItemID(menu, i));
        EXPECT_EQ(e.items, items) << e.storage << " " << e.group;
        if (loaded != nullptr)
            ::DestroyMenu(loaded);
    }

    // The menu as the right button opens it over Golf, photographed while it is open.
    form->SelectTab(0);
    TreeView_SelectItem(tree, form->m_groupItems[1]);
    RECT itemRect = {};
    TreeView_GetItemRect(tree, form->m_groupItems[1], &itemRect, TRUE);
    POINT pt = {itemRect.left + 8, itemRect.bottom};
    ::ClientToScreen(tree, &pt);
    const MenuSeen seen = LookAtOpenMenu(
        [&] { form->SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(tree), MAKELPARAM(pt.x, pt.y)); },
        AfxGetResourceHandle(),
        {{ID_PB_NEW_GROUP, IDB_MENU_SAVE_NUMBER}, {ID_PB_RENAME_GROUP, IDB_MENU_EDIT},
         {ID_PB_DELETE_GROUP, IDB_MENU_DELETE}, {ID_PB_SMS_GROUP, IDB_MENU_SEND_SMS}},
        LUMO_SHOT_DIR, "phonebook-group-menu");
    ASSERT_TRUE(seen.opened);
    EXPECT_TRUE(seen.shot);
    EXPECT_EQ((std::vector<UINT>{ID_PB_NEW_GROUP, ID_PB_RENAME_GROUP, ID_PB_DELETE_GROUP, 0, ID_PB_SMS_GROUP}),
              seen.items);
    EXPECT_EQ((std::vector<UINT>{ID_PB_NEW_GROUP, ID_PB_RENAME_GROUP, ID_PB_DELETE_GROUP, ID_PB_SMS_GROUP}),
              seen.pictured) << "each item shows its picture";
}

// The list's menu over a contact of each storage and the Call button's number menu, as the user
// sees them open: every item shows its picture.
TEST_F(PhoneBookSim, TheListAndNumberMenusShowTheirItemsPictures)
{
    ASSERT_TRUE(ShowPatDevAndCard(false)) << State();
    form->SelectTab(0);
    const HWND list = form->ListWnd();
    const std::vector<ExpectedPicture> pictures = {
        {IDC_PB_ADD, IDB_MENU_SAVE_NUMBER},  {IDC_PB_EDIT, IDB_MENU_EDIT},       {IDC_PB_DELETE, IDB_MENU_DELETE},
        {IDC_PB_SMS, IDB_MENU_SEND_SMS},     {ID_PB_COPY_PC, IDB_MENU_PC},       {ID_PB_MOVE_PC, IDB_MENU_PC},
        {ID_PB_COPY_DEVICE, IDB_HDR_MOBILE}, {ID_PB_MOVE_DEVICE, IDB_HDR_MOBILE}, {ID_PB_COPY_CARD, IDB_MENU_CARD},
        {ID_PB_MOVE_CARD, IDB_MENU_CARD},    {ID_PB_CALL_MOBILE, IDB_HDR_MOBILE}, {ID_PB_CALL_HOME, IDB_HDR_HOME},
        {ID_PB_CALL_OFFICE, IDB_HDR_OFFICE}, {ID_PB_SMS_MOBILE, IDB_HDR_MOBILE},  {ID_PB_SMS_HOME, IDB_HDR_HOME},
        {ID_PB_SMS_OFFICE, IDB_HDR_OFFICE}};
    const UINT sub = static_cast<UINT>(-1);
    const struct {
        const char *name;
        int storage;
        std::vector<UINT> items, pictured;
    } cases[] = {
        {"Pat", kStoragePc,
         {IDC_PB_ADD, IDC_PB_EDIT, IDC_PB_DELETE, IDC_PB_SMS, 0, ID_PB_COPY_DEVICE, ID_PB_COPY_CARD, ID_PB_MOVE_DEVICE,
          ID_PB_MOVE_CARD, sub, sub},
         {IDC_PB_ADD, IDC_PB_EDIT, IDC_PB_DELETE, IDC_PB_SMS, ID_PB_COPY_DEVICE, ID_PB_COPY_CARD, ID_PB_MOVE_DEVICE,
          ID_PB_MOVE_CARD, ID_PB_CALL_MOBILE, ID_PB_CALL_HOME, ID_PB_SMS_MOBILE, ID_PB_SMS_HOME}},
        {"Dev", kStorageDevice,
         {IDC_PB_ADD, IDC_PB_EDIT, IDC_PB_DELETE, IDC_PB_SMS, 0, ID_PB_COPY_PC, ID_PB_COPY_CARD, ID_PB_MOVE_PC,
          ID_PB_MOVE_CARD, sub, sub},
         {IDC_PB_ADD, IDC_PB_EDIT, IDC_PB_DELETE, IDC_PB_SMS, ID_PB_COPY_PC, ID_PB_COPY_CARD, ID_PB_MOVE_PC,
          ID_PB_MOVE_CARD, ID_PB_CALL_MOBILE, ID_PB_SMS_MOBILE}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const int row = RowOf(c.name, c.storage);
        ASSERT_GE(row, 0);
        Choose(row, false);
        const POINT pt = ListRowScreenPoint(list, row);
        const MenuSeen seen = LookAtOpenMenu(
            [&] { form->SendMessage(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(list), MAKELPARAM(pt.x, pt.y)); },
            AfxGetResourceHandle(), pictures, LUMO_SHOT_DIR,
            std::string("phonebook-list-menu-") + (c.storage == kStoragePc ? "pc" : "modem"));
        ASSERT_TRUE(seen.opened);
        EXPECT_TRUE(seen.shot);
        EXPECT_EQ(c.items, seen.items);
        EXPECT_EQ(c.pictured, seen.pictured);
    }

    // Pat has two numbers: the Call button offers them in a menu of their own.
    Choose(RowOf("Pat", kStoragePc), false);
    const MenuSeen numbers = LookAtOpenMenu([&] { form->SendMessage(WM_COMMAND, IDC_PB_CALL, 0); },
                                            AfxGetResourceHandle(), pictures, LUMO_SHOT_DIR,
                                            "phonebook-call-number-menu");
    ASSERT_TRUE(numbers.opened);
    EXPECT_TRUE(numbers.shot);
    EXPECT_EQ((std::vector<UINT>{ID_PB_CALL_MOBILE, ID_PB_CALL_HOME}), numbers.items);
    EXPECT_EQ((std::vector<UINT>{ID_PB_CALL_MOBILE, ID_PB_CALL_HOME}), numbers.pictured);
}

// The Information page: the modem's texts, the program's version and the usage gauges.
#include "settings_sheet.h"

#include "resource.h"
#include "settings_figures.h"

// Fills the Information page once, when its window is created. OnInitDialog takes one SettingsInfo
// from the host, writes its texts into the controls and passes its counts through the gauge
// functions to four progress bars. The figures are a snapshot, and nothing here refreshes them
// while the page is open.
CSettings_Info::CSettings_Info(CSettings &sheet) : CSettingsPage(IDD_SETTINGS_INFO, sheet) {}

CString CSettings_Info::ProgramVersion()
{
    unsigned parts[4] = {0, 0, 0, 0};
    char path[MAX_PATH] = {};
    const DWORD n = ::GetModuleFileNameA(nullptr, path, MAX_PATH);
    DWORD ignored = 0;
    // A result equal to MAX_PATH means the path was cut, so it is treated like a failure and the
    // version stays 0.0.0.0.
    const DWORD size = n > 0 && n < MAX_PATH ? ::GetFileVersionInfoSizeA(path, &ignored) : 0;
    if (size > 0) {
        std::vector<char> data(size);
        VS_FIXEDFILEINFO *info = nullptr;
        UINT len = 0;
        if (::GetFileVersionInfoA(path, 0, size, data.data()) &&
            ::VerQueryValueA(data.data(), "\\", reinterpret_cast<void **>(&info), &len) && info != nullptr &&
            len >= sizeof *info) {
            // Each DWORD packs two parts, high word first: 0x00010002 gives 1 and 2. The info
            // pointer points into data, so the parts are copied out before that buffer goes.
            parts[0] = HIWORD(info->dwFileVersionMS);
            parts[1] = LOWORD(info->dwFileVersionMS);
            parts[2] = HIWORD(info->dwFileVersionLS);
            parts[3] = LOWORD(info->dwFileVersionLS);
        }
    }
    CString text;
    text.Format("%u.%u.%u.%u", parts[0], parts[1], parts[2], parts[3]);
    return text;
}

BOOL CSettings_Info::OnInitDialog()
{
    CSettingsPage::OnInitDialog();
    const SettingsInfo info = Host().GetInfo();
    SetDlgItemText(1141, FormatDevicePhoneNumber(info.textD).c_str());
    SetDlgItemText(1142, ProgramVersion());
    SetDlgItemText(1145, info.textA.c_str());
    SetDlgItemText(1143, info.textB.c_str());
    SetDlgItemText(1144, info.textC.c_str());
    CString reply4;
    // Only the low 16 bits are shown: 0x12345 appears as 9029.
    reply4.Format("%u", info.reply4 & 0xFFFFu);
    SetDlgItemText(1147, reply4);

    struct Row {
        CProgressCtrl &bar;
        int barId, counterId;
        UsageGauge gauge;
    } rows[] = {
        {m_bookDevice, 1214, 1216, StorageGauge(info.havePhoneBook, info.deviceBookUsed, 200)},
        {m_bookCard, 1151, 1150, StorageGauge(info.havePhoneBook, info.cardBookUsed, info.cardBookCapacity)},
        {m_inboxDevice, 1215, 1217, InboxGauge(info.haveInbox, info.deviceInbox, 200, info.deviceInboxFreePercent)},
        {m_inboxCard, 1104, 1152,
         InboxGauge(info.haveInbox, info.cardInbox, info.cardInboxCapacity, info.cardInboxFreePercent)},
    };
    for (Row &row : rows) {
        // A bar that already has a window must not be subclassed a second time.
        if (row.bar.m_hWnd == nullptr)
            row.bar.SubclassDlgItem(static_cast<UINT>(row.barId), this);
        // The range comes before the position, because a progress control limits the position to
        // its range.
        row.bar.SetRange(0, 100);
        row.bar.SetPos(row.gauge.position);
        SetDlgItemText(row.counterId, row.gauge.counter.c_str());
    }
    return TRUE;
}

/**
 * @file csv_commands.cpp
 * @brief The phone book's CSV export and import commands.
 */
#include "csv_commands.h"

#include <string>

#include "card_state.h"
#include "field_dlg.h"
#include "file_dialog.h"
#include "groups.h"
#include "person.h"
#include "phonebook_csv.h"
#include "resource.h"

namespace {

// Runs the CSV export and import from the choice of file to the closing message. Both commands
// stop at once when the card is not ready, and a cancelled dialog ends them without a message. An
// import reads and checks the file, has the user map its columns, and only then changes the global
// book and groups. Paths come from a replaceable chooser, held in a function-local static, or from
// the standard dialog when none is set.
CsvPathChooser& PathChooser()
{
    static CsvPathChooser chooser;
    return chooser;
}

CString ResourceText(UINT id, LPCTSTR fallback)
{
    CString text;
    // A string resource that is missing or empty gives way to the built-in text, so filter and
    // header do not depend on the resources.
    if (!text.LoadString(id) || text.IsEmpty())
        text = fallback;
    return text;
}

bool ChoosePath(CWnd* owner, bool save, CString& path)
{
    if (PathChooser())
        return PathChooser()(owner, save, path);
    return AskFilePath(owner != nullptr ? owner->m_hWnd : nullptr, save,
                       ResourceText(IDS_PB_CSV_FILTER, "CSV files (*.csv)|*.csv||"), "csv", path);
}

} // namespace

void SetCsvPathChooser(CsvPathChooser chooser) { PathChooser() = std::move(chooser); }

void ExportPhoneBookCsvCommand(CWnd* owner)
{
    if (!g_cardReady)
        return;
    CString path;
    if (!ChoosePath(owner, true, path))
        return;
    const DataFileResult r =
        ExportPhoneBookCsv(path, g_phoneBook, g_phoneBookGroups, ResourceText(IDS_PB_CSV_HEADER, kDefaultCsvHeader));
    if (!r.Succeeded()) {
        CString text;
        text.Format("The phone book could not be exported to %s.\n%s", path.GetString(), r.message.GetString());
        AfxMessageBox(text, MB_ICONEXCLAMATION);
    }
}

bool ImportPhoneBookCsvCommand(CWnd* owner, const GroupNameWriter& writeGroupName)
{
    if (!g_cardReady)
        return false;
    CString path;
    if (!ChoosePath(owner, false, path))
        return false;
    const PhoneBookCsvFile file = ReadPhoneBookCsv(path, ResourceText(IDS_PB_CSV_HEADER, kDefaultCsvHeader));
    if (file.status != PhoneBookCsvFile::ok) {
        // A failed read without a message ends the command silently.
        if (!file.message.IsEmpty())
            AfxMessageBox(file.message, MB_ICONEXCLAMATION);
        return false;
    }
    CPhoneBookFieldDlg dlg(owner);
    dlg.m_headerLine = file.headerLine.c_str();
    if (dlg.DoModal() != IDOK)
        return false;

    // The first change to the book; every return above this line leaves it as it was.
    const CsvImportResult r =
        ImportPhoneBookCsv(file, dlg.ColumnMap(), g_phoneBook, g_phoneBookGroups, SystemCodePage());
    // The names are read from the group table after the import has filled it; r.newGroups holds
    // only the indexes.
    if (writeGroupName)
        for (int index : r.newGroups)
            writeGroupName(index, g_phoneBookGroups.m_groupNames[index]);
    const CString text = r.UserText();
    if (!text.IsEmpty())
        AfxMessageBox(text, MB_ICONINFORMATION);
    // Reached whenever the import ran, even if some rows were reported as not taken.
    return true;
}

/**
 * @file field_dlg.h
 * @brief CPhoneBookFieldDlg: the CSV import's column mapping. It offers the column names of
 *        the file's header in nine combo boxes, one per contact field, and gives back the
 *        column that feeds each field.
 */
#pragma once

#include "afxwin.h"

#include "phonebook_csv.h"

class CPhoneBookFieldDlg : public CDialog {
public:
    enum { IDD = 160 };

    explicit CPhoneBookFieldDlg(CWnd* pParent = nullptr);

    /** The first line of the file, set before DoModal. */
    CString m_headerLine;
    /**
     * On IDOK, for each field (name, group, mobile, home, office, fourth number, first text,
     * second text, memo): 0 to N - 1 a column of the header's N, N "Not Use", -1 none chosen.
     */
    int m_column[kCsvFieldCount] = {};

    /** @brief The mapping as the import takes it. */
    CsvColumnMap ColumnMap() const;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;

private:
    CComboBox m_comboColumn[kCsvFieldCount];
};

/**
 * @file field_dlg.cpp
 * @brief The CSV import's column-mapping dialog.
 */
#include "field_dlg.h"

#include "resource.h"

namespace {
constexpr int kFirstCombo = IDC_PB_FIELD_NAME; // the nine combos have consecutive ids
constexpr char kNotUse[] = "Not Use";
} // namespace

CPhoneBookFieldDlg::CPhoneBookFieldDlg(CWnd* pParent) : CDialog(IDD, pParent) {}

BOOL CPhoneBookFieldDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    const csvtext::Fields columns = CsvHeaderColumns(std::string(m_headerLine.GetString()));
    const CsvColumnMap opening = DefaultCsvColumnMap(static_cast<int>(columns.size()));
    for (int i = 0; i < kCsvFieldCount; ++i) {
        CComboBox& combo = m_comboColumn[i];
        if (combo.m_hWnd == nullptr)
            combo.SubclassDlgItem(kFirstCombo + i, this);
        combo.ResetContent();
        for (const std::string& name : columns)
            combo.AddString(name.c_str());
        combo.AddString(kNotUse);
        // Field i opens on column i: a file as the export writes it maps field for field.
        combo.SetCurSel(opening.column[i]);
    }
    return TRUE;
}

void CPhoneBookFieldDlg::OnOK()
{
    for (int i = 0; i < kCsvFieldCount; ++i)
        m_column[i] = m_comboColumn[i].GetCurSel();
    CDialog::OnOK();
}

CsvColumnMap CPhoneBookFieldDlg::ColumnMap() const
{
    CsvColumnMap map;
    for (int i = 0; i < kCsvFieldCount; ++i)
        map.column[i] = m_column[i];
    return map;
}

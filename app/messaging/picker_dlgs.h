// The compose form's pickers: CTemplatesDlg (whole phrases), CSpecialCharDlg (punctuation and
// symbols) and CEmoticonDlg. Each is a modeless dialog that inserts its entries into the owner's
// message text (control 1092) and keeps them in a file of the user's folder (picker_files.h).
//
// Ownership: the owner (the compose form) creates a picker once, shows it again on later uses
// and deletes it when it goes itself. Closing a picker (OK, Cancel, Escape, the system menu, or
// the program's dialog clean-up before a prompt) writes its file and hides it: its window and
// object stay, so the owner's pointer never dangles. DestroyPicker ends it for good; a picker whose window Windows
// destroys with its owner saves its file then, and its object stays for the owner to delete.
#pragma once

#include "afxwin.h"

#include <toolkit/listctrl.h>

#include <string>
#include <vector>

#include "picker_files.h"

class CPickerDlg : public CDialog {
    DECLARE_DYNAMIC(CPickerDlg)
public:
    static constexpr UINT kBodyEditId = 1092;   // the owner's message text

    CPickerDlg(UINT nIDTemplate, CWnd *pOwner, picker::Kind kind);
    ~CPickerDlg() override;

    /** @brief Creates the modeless window from the template (hidden; show it with ShowWindow). */
    virtual BOOL Create();
    /** @brief Hides rather than destroys (see the file comment). */
    BOOL DestroyWindow() override;
    /** @brief Saves the file and destroys the window. */
    void DestroyPicker();

    /** @brief The folder the file lies in; empty (the default): the user's folder of the
     *  messaging host; no folder at all: the built-ins, nothing saved. */
    static void SetFolder(const CString &folder);
    static CString Folder();
    /** @brief The file's full path, or empty without a folder. */
    std::string FilePath() const;

    /** @brief The entries in display order. */
    virtual std::vector<std::string> Entries() const = 0;
    /** @brief Writes the entries to the file when they changed; a failure is told. */
    void SaveEntries();
    /** @brief Puts text into the owner's message text in place of its selection (nothing when empty). */
    void InsertText(const CString &text);

protected:
    void OnOK() override;
    void OnCancel() override;
    void PostNcDestroy() override;
    afx_msg LRESULT OnShowWindowMessage(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnDestroyMessage(WPARAM wParam, LPARAM lParam);
    /** @brief The entries the dialog starts with: the file's, or the built-ins (a file that
     *  could not be read is told and moved aside). */
    std::vector<std::string> LoadEntries();

    CWnd *m_pOwner;
    picker::Kind m_kind;
    CDataFileKeeper m_file;
    bool m_onDisk = false;                 // the file holds m_lastSaved
    std::vector<std::string> m_lastSaved;
    bool m_ending = false;
    bool m_saveOnDestroy = true;

    DECLARE_MESSAGE_MAP()

private:
    static CString FolderInUse();
    /** Tells the user of a file that could not be read or written. */
    void Report(const DataFileResult &result) const;
};

/** The list pickers: templates (report view, one column) and emoticons (list view). */
class CListPickerDlg : public CPickerDlg {
public:
    CListPickerDlg(UINT nIDTemplate, CWnd *pOwner, picker::Kind kind, UINT nNewTextId, LPCTSTR newTextFallback);
    ~CListPickerDlg() override;

    std::vector<std::string> Entries() const override;
    CXTListCtrl m_list;

protected:
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    afx_msg LRESULT OnNotifyMessage(WPARAM wParam, LPARAM lParam);
    /** @brief The item the Edit, Delete and Insert commands act on, or -1. */
    virtual int CurrentItem() const;
    virtual void OnItemChanged(const NMLISTVIEW *) {}
    void OnAdd();
    void OnEdit();
    void OnDelete();
    void EditItem(int nItem);
    CString NewText() const;

    UINT m_nNewTextId;
    CString m_newTextFallback;
    CString m_editStartText;

    DECLARE_MESSAGE_MAP()
};

class CTemplatesDlg : public CListPickerDlg {
    DECLARE_DYNAMIC(CTemplatesDlg)
public:
    explicit CTemplatesDlg(CWnd *pOwner);

protected:
    BOOL OnInitDialog() override;
};

class CEmoticonDlg : public CListPickerDlg {
    DECLARE_DYNAMIC(CEmoticonDlg)
public:
    explicit CEmoticonDlg(CWnd *pOwner);
    int m_selected = -1;

protected:
    int CurrentItem() const override;
    void OnItemChanged(const NMLISTVIEW *nm) override;
};

class CSpecialCharDlg : public CPickerDlg {
    DECLARE_DYNAMIC(CSpecialCharDlg)
public:
    explicit CSpecialCharDlg(CWnd *pOwner);
    ~CSpecialCharDlg() override;

    std::vector<std::string> Entries() const override;
    int m_target = 0;     ///< 0: into the message, 1: into the dialog's own edit
    CString m_text;       ///< the dialog's own edit (control 1097)

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange *pDX) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnPick();
    void OnInsert();
};

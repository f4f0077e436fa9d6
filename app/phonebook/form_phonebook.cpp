// CFormPhoneBook.
#include "form_phonebook.h"

#include "form_trace.h"
#include "resource.h"

IMPLEMENT_DYNCREATE(CFormPhoneBook, RCFormView)

CFormPhoneBook::CFormPhoneBook() : RCFormView(IDD_FORM_PHONEBOOK) {}

CFormPhoneBook::~CFormPhoneBook() = default;

void CFormPhoneBook::OnBookSlotMap(int nBook, const BYTE *pMap)
{
    TraceFormCall("CFormPhoneBook::OnBookSlotMap %d %s", nBook,
                  static_cast<LPCTSTR>(HexBytes(pMap, nBook == 0 ? 25 : 32)));
}

void CFormPhoneBook::OnBookEntryMain(int nBook, int nSlot, const BYTE *, int nLength)
{
    TraceFormCall("CFormPhoneBook::OnBookEntryMain %d %d %d", nBook, nSlot, nLength);
}

void CFormPhoneBook::OnBookEntryNumbers(int nBook, int nSlot, const BYTE *, int nLength)
{
    TraceFormCall("CFormPhoneBook::OnBookEntryNumbers %d %d %d", nBook, nSlot, nLength);
}

void CFormPhoneBook::OnBookEntryMemo(int nBook, int nSlot, const BYTE *, int nLength)
{
    TraceFormCall("CFormPhoneBook::OnBookEntryMemo %d %d %d", nBook, nSlot, nLength);
}

void CFormPhoneBook::OnGroupName(int nIndex, LPCTSTR lpszName)
{
    TraceFormCall("CFormPhoneBook::OnGroupName %d %s", nIndex, lpszName);
}

void CFormPhoneBook::OnBookWriteResult(int nStorage, int nSlot, int nFlag, int nStatus)
{
    TraceFormCall("CFormPhoneBook::OnBookWriteResult %d %d %d %d", nStorage, nSlot, nFlag, nStatus);
}

void CFormPhoneBook::OnBookPartWriteResult(int nStorage, int nSlot, int nFlag, int nStatus)
{
    TraceFormCall("CFormPhoneBook::OnBookPartWriteResult %d %d %d %d", nStorage, nSlot, nFlag, nStatus);
}

void CFormPhoneBook::OnBookDeleteResult(int nStorage, int nSlot, int nFlag, int nStatus)
{
    TraceFormCall("CFormPhoneBook::OnBookDeleteResult %d %d %d %d", nStorage, nSlot, nFlag, nStatus);
}

void CFormPhoneBook::AddDeviceTab() { TraceFormCall("CFormPhoneBook::AddDeviceTab"); }

void CFormPhoneBook::RemoveDeviceTabs() { TraceFormCall("CFormPhoneBook::RemoveDeviceTabs"); }

void CFormPhoneBook::UpdateCardTab() { TraceFormCall("CFormPhoneBook::UpdateCardTab"); }

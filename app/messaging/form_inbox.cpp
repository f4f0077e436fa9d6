// CFormInbox.
#include "form_inbox.h"

#include "form_trace.h"
#include "resource.h"

IMPLEMENT_DYNCREATE(CFormInbox, CFormView)

CFormInbox::CFormInbox() : CFormView(IDD_FORM_INBOX) {}

CFormInbox::~CFormInbox() = default;

void CFormInbox::OnDeviceSlotMap(int nBox, const BYTE *pBitmap)
{
    TraceFormCall("CFormInbox::OnDeviceSlotMap %d %s", nBox, static_cast<LPCTSTR>(HexBytes(pBitmap, 25)));
}

void CFormInbox::OnCardSlotMap(int nBox, const BYTE *pBitmap)
{
    TraceFormCall("CFormInbox::OnCardSlotMap %d %s", nBox, static_cast<LPCTSTR>(HexBytes(pBitmap, 10)));
}

void CFormInbox::OnBoxCount(int nStorage, int nBox, int nCount)
{
    TraceFormCall("CFormInbox::OnBoxCount %d %d %d", nStorage, nBox, nCount);
}

void CFormInbox::OnNewMessageList(const BYTE *pSlots, int nCount)
{
    TraceFormCall("CFormInbox::OnNewMessageList %d %s", nCount,
                  static_cast<LPCTSTR>(HexBytes(pSlots, nCount > 0 ? static_cast<size_t>(nCount) : 0)));
}

void CFormInbox::OnMessageHeader(int nStorage, int nBox, int nSlot, int nReadFlag, const BYTE *pRecord)
{
    TraceFormCall("CFormInbox::OnMessageHeader %d %d %d %d %u", nStorage, nBox, nSlot, nReadFlag,
                  pRecord != nullptr ? pRecord[0] : 0u);
}

void CFormInbox::OnMessageBody(int nStorage, int nBox, int nSlot, const BYTE *pText)
{
    TraceFormCall("CFormInbox::OnMessageBody %d %d %d %u", nStorage, nBox, nSlot, pText != nullptr ? pText[0] : 0u);
}

void CFormInbox::OnVoiceMailNotice(int nCount, const BYTE *pStamp, const BYTE *pNumber, int nNumberLength,
                                   const BYTE *)
{
    TraceFormCall("CFormInbox::OnVoiceMailNotice %d %s %.*s", nCount, static_cast<LPCTSTR>(HexBytes(pStamp, 8)),
                  nNumberLength < 0 ? 0 : (nNumberLength > 32 ? 32 : nNumberLength),
                  reinterpret_cast<const char *>(pNumber));
}

void CFormInbox::OnSaveResult(const BYTE *pPacket)
{
    TraceFormCall("CFormInbox::OnSaveResult %u", pPacket != nullptr ? pPacket[2] : 0u);
}

void CFormInbox::OnDeleteResult(const BYTE *pPacket)
{
    TraceFormCall("CFormInbox::OnDeleteResult %u", pPacket != nullptr ? pPacket[2] : 0u);
}

void CFormInbox::FillList(int nTab) { TraceFormCall("CFormInbox::FillList %d", nTab); }

void CFormInbox::ResetSlots() { TraceFormCall("CFormInbox::ResetSlots"); }

int CFormInbox::GetCurrentTab() const
{
    HWND tab = m_hWnd != nullptr ? ::GetDlgItem(m_hWnd, kTabControlId) : nullptr;
    if (tab == nullptr)
        return 0;
    LRESULT sel = ::SendMessageA(tab, TCM_GETCURSEL, 0, 0);
    return sel < 0 ? 0 : static_cast<int>(sel);
}

// CMainFrame: the notification popups (an incoming or waiting call, new messages, new voice
// mail), stacked above the notification area, and what a click on them does. Their items come
// from popup_layout.*.
#include "app_user.h"
#include "call_log.h"
#include "device_protocol.h"
#include "event_message.h"
#include "mainfrm.h"
#include "popup_layout.h"
#include "resource.h"

namespace {

CString LibraryText(UINT id)
{
    CString text;
    if (!text.LoadString(id))
        text.Empty();
    return text;
}

}  // namespace

CString CMainFrame::LibraryFormat(UINT nID, int nValue)
{
    // No other format is taken from the library.
    CString text = LibraryText(nID);
    const int at = text.Find("%d");
    if (at >= 0) {
        CString number;
        number.Format("%d", nValue);
        text = text.Left(at) + number + text.Mid(at + 2);
    }
    return text;
}

void CMainFrame::StartTrayAlert()
{
    PostMessage(g_wmLumoCmd, kEvTrayIcon, 1);
    m_trayIcon.StartAnimation(500);
    SetTimer(kTimerTrayAlert, kTrayAlertMs);
}

CXTPPopupControl *CMainFrame::ShowPopup(const std::vector<PopupItemLayout> &items)
{
    CXTPPopupControl *popup = new CXTPPopupControl;
    popup->SetPopupSize(SIZE{kPopupWidth, kPopupHeight});
    popup->SetTransparency(kPopupAlpha);
    popup->SetShowDelay(kPopupShowMs);
    popup->SetAnimateDelay(kPopupAnimateMs);
    popup->SetPopupAnimation(xtpPopupAnimationFade);   // a slide where there are no layered windows
    popup->AllowMove(TRUE);
    for (const PopupItemLayout &layout : items) {
        const RECT rc = {layout.rect.left, layout.rect.top, layout.rect.right, layout.rect.bottom};
        CXTPPopupItem *item = nullptr;
        switch (layout.kind) {
        case PopupItemKind::Background:
        case PopupItemKind::Panel:
            item = new CXTPPopupItem(&rc, nullptr, layout.backColor, layout.borderColor);
            break;
        case PopupItemKind::Title:
            item = new CXTPPopupItem(&rc, layout.text.c_str());
            item->SetBold(TRUE);
            item->SetTextAlignment(DT_LEFT | DT_VCENTER | DT_SINGLELINE);
            item->SetTextColor(layout.textColor);
            break;
        case PopupItemKind::CloseButton:
            item = new CXTPPopupItem(&rc);
            item->SetIcons(static_cast<HBITMAP>(::LoadImageA(AfxGetResourceHandle(),
                                                             MAKEINTRESOURCEA(IDB_POPUP_CLOSE), IMAGE_BITMAP, 0,
                                                             0, LR_CREATEDIBSECTION)));
            break;
        case PopupItemKind::Text:
            item = new CXTPPopupItem(&rc, layout.text.c_str());
            item->SetTextColor(layout.textColor);
            item->SetTextAlignment(DT_CENTER | DT_WORDBREAK);
            item->SetHyperLink(FALSE);
            break;
        }
        item->SetID(layout.id);
        popup->AddItem(item);
        if (layout.kind == PopupItemKind::Text)
            item->CalculateHeight();
    }
    m_currentPopup = popup;
    PlacePopup(popup->GetPopupSize());
    if (!popup->Show(this)) {
        m_currentPopup = nullptr;
        delete popup;
        return nullptr;
    }
    m_popupList.AddTail(popup);
    return popup;
}

void CMainFrame::PlacePopup(SIZE size)
{
    if (m_currentPopup == nullptr)
        return;
    std::vector<PopupRect> open;
    for (POSITION pos = m_popupList.GetHeadPosition(); pos != nullptr;) {
        const CXTPPopupControl *p = static_cast<CXTPPopupControl *>(m_popupList.GetNext(pos));
        const RECT r = p->GetPopupRect();
        open.push_back({r.left, r.top, r.right, r.bottom});
    }
    const POINT anchor = m_currentPopup->GetPopupPos();
    m_currentPopup->SetPopupPos(POINT{anchor.x, StackPopup(anchor.x, anchor.y, size.cx, size.cy, open)});
}

void CMainFrame::OnIncomingCall(LPCTSTR lpszNumber)
{
    const BYTE options = g_userConfig.m_call.Option;
    if (options & 0x01)
        StartTrayAlert();
    if ((options & 0x02) == 0)
        return;

    // The caller, named from the phone book by the call log's rule.
    const CString number = lpszNumber != nullptr ? lpszNumber : "";
    CString name;
    std::string description;
    if (!number.IsEmpty()) {
        int kind = -1;
        name = LookupCallerName(number, &kind);
        description = CallerDescription(name.GetString(), kind);
    }
    const CString state = g_callWaiting.load() ? CString("Call waiting...") : LibraryText(IDS_STATUS_RINGING);
    ShowPopup(CallPopupItems(state.GetString(), description, number.GetString(),
                             LibraryText(IDS_POPUP_CALL_TITLE).GetString()));
}

void CMainFrame::OnSmsReceived(int nTotal, int nNormal, int nInteractive, int nUrgent, int nEmergency, int nPage)
{
    const CString total = LibraryFormat(IDS_POPUP_SMS_TOTAL, nTotal);
    const BYTE options = g_userConfig.m_sms.Option;
    if (options & 0x01)
        StartTrayAlert();
    if ((options & 0x02) == 0)
        return;
    const SmsCounts counts = {nTotal, nNormal, nInteractive, nUrgent, nEmergency, nPage};
    ShowPopup(SmsPopupItems(counts, total.GetString(), LibraryText(IDS_POPUP_SMS_PLAIN).GetString(),
                            LibraryText(IDS_POPUP_SMS_TITLE).GetString()));
}

void CMainFrame::OnVoiceMailReceived(int nCount)
{
    const CString count = LibraryFormat(IDS_POPUP_VM_COUNT, nCount);
    const BYTE options = g_userConfig.m_sms.Option;
    if (options & 0x01)
        StartTrayAlert();
    if ((options & 0x02) == 0)
        return;
    ShowPopup(VoiceMailPopupItems(count.GetString(), LibraryText(IDS_POPUP_VM_NOTICE).GetString(),
                                  LibraryText(IDS_POPUP_VM_TITLE).GetString()));
}

void CMainFrame::CloseNewMessagePopup()
{
    // The message popup of an earlier batch (its panel is item 1, id 14).
    for (POSITION pos = m_popupList.GetHeadPosition(); pos != nullptr;) {
        CXTPPopupControl *p = static_cast<CXTPPopupControl *>(m_popupList.GetNext(pos));
        CXTPPopupItem *panel = p->GetItem(1);
        if (panel != nullptr && panel->GetID() == popup_ids::kSmsPanel) {
            p->Close();
            return;
        }
    }
}

CXTPPopupControl *CMainFrame::FirstCallPopup()
{
    for (POSITION pos = m_popupList.GetHeadPosition(); pos != nullptr;) {
        CXTPPopupControl *p = static_cast<CXTPPopupControl *>(m_popupList.GetNext(pos));
        CXTPPopupItem *panel = p->GetItem(1);
        if (panel != nullptr && panel->GetID() < 10)
            return p;
    }
    return nullptr;
}

BOOL CMainFrame::PopupLockGate()
{
    if (g_userConfig.m_skipLockPromptOnce) {
        g_userConfig.m_skipLockPromptOnce = 0;
        return FALSE;
    }
    const BYTE lock = g_userConfig.m_lock.Option;
    if (lock & 0x01)
        return g_userConfig.CheckLockCode(CUserConfig::kLockAll, this) ? TRUE : FALSE;
    if (lock & 0x20)
        return g_userConfig.CheckLockCode(CUserConfig::kLockMessages, this) ? TRUE : FALSE;
    return TRUE;
}

LRESULT CMainFrame::OnPopupNotify(WPARAM wParam, LPARAM lParam)
{
    if (wParam == xtpPopupItemClick) {
        CXTPPopupItem *item = reinterpret_cast<CXTPPopupItem *>(lParam);
        CXTPPopupControl *popup = item != nullptr ? item->GetPopup() : nullptr;
        // A click queued before its popup closed (its delete is queued behind it) does nothing.
        if (popup == nullptr || m_popupList.Find(popup) == nullptr)
            return 1;
        const int id = item->GetID();
        // The kind of popup is its panel's: an item with id 0 (title, background) belongs to
        // whichever popup holds it, so a click on a message popup's title never answers a call.
        const CXTPPopupItem *panel = popup->GetItem(1);
        const int kind = panel != nullptr ? panel->GetID() : id;
        const bool close = id == popup_ids::kCallClose || id == popup_ids::kSmsClose || id == popup_ids::kVoiceClose;
        if (!close) {
            if (kind < 10) {
                PostMessage(g_wmLumoCmd, kEvBringForward, 1);
            } else {
                if (m_nCurrentFormId != kFormSms && m_nCurrentFormId != kFormInbox) {
                    // One lock prompt at a time: a click on another popup meanwhile does nothing.
                    if (m_gatedPopup != nullptr)
                        return 1;
                    // The prompt runs a message loop of its own, in which this popup may close.
                    m_gatedPopup = popup;
                    m_gatedPopupClosed = false;
                    const BOOL allowed = PopupLockGate();
                    m_gatedPopup = nullptr;
                    if (m_gatedPopupClosed)
                        PostMessage(kWmDeletePopup, 0, reinterpret_cast<LPARAM>(popup));
                    if (!allowed)
                        return 1;
                }
                PostMessage(g_wmLumoCmd, kEvBringForward, kind < 20 ? 2 : 3);
            }
        }
        popup->Close();   // nothing more when it closed under the prompt
        return 1;
    }
    if (wParam == xtpPopupStateChanged) {
        CXTPPopupControl *popup = reinterpret_cast<CXTPPopupControl *>(lParam);
        if (popup == nullptr || popup->GetPopupState() != xtpPopupStateClosed)
            return 1;
        if (POSITION pos = m_popupList.Find(popup))
            m_popupList.RemoveAt(pos);
        m_currentPopup = nullptr;
        if (popup == m_gatedPopup) {
            m_gatedPopupClosed = true;   // deleted when its click's prompt has returned
            return 1;
        }
        // The popup is still inside its own handler: delete it once that has returned.
        PostMessage(kWmDeletePopup, 0, lParam);
        return 1;
    }
    return 1;
}

LRESULT CMainFrame::OnDeletePopup(WPARAM, LPARAM lParam)
{
    delete reinterpret_cast<CXTPPopupControl *>(lParam);
    return 0;
}

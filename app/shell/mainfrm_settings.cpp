// The main window's settings command: the settings sheet, and what the sheet asks of the program.
#include "app_user.h"
#include "card_state.h"
#include "device_protocol.h"
#include "form_inbox.h"
#include "form_phonebook.h"
#include "ioman.h"
#include "mainfrm.h"
#include "resource.h"
#include "settings_sheet.h"
#include "sound.h"

namespace {

// The sheet's view of the program: the device link and the main window.
class CSheetHost : public ISettingsHost {
public:
    explicit CSheetHost(CMainFrame &frame) : m_frame(frame) {}

    void QueueRequest(const std::vector<uint8_t> &packet) override
    {
        m_frame.Link().Protocol().QueueBuiltRequest(packet);
    }
    void StorePinChange(const char *currentPin, const char *newPin) override
    {
        m_frame.Link().Protocol().StorePins(currentPin, newPin);
        m_frame.Link().Protocol().SetPinChangePending(true);
    }
    SettingsInfo GetInfo() override
    {
        SettingsInfo info;
        CDeviceProtocol &protocol = m_frame.Link().Protocol();
        info.textA = protocol.DeviceTextValue(DeviceText::A);
        info.textB = protocol.DeviceTextValue(DeviceText::B);
        info.textC = protocol.DeviceTextValue(DeviceText::C);
        info.textD = protocol.DeviceTextValue(DeviceText::D);
        info.reply4 = protocol.Reply4Value();
        // The books' counts as the phone book's synchronisation (CPhoneBookSync, a base of the
        // form) keeps them from the modem's answers.
        if (const auto *book = dynamic_cast<CFormPhoneBook *>(m_frame.GetForm(CFormPhoneBook::kFormId))) {
            info.havePhoneBook = true;
            info.deviceBookUsed = book->m_deviceCount;
            info.cardBookUsed = book->m_cardCount;
            info.cardBookCapacity = book->m_cardCapacity;
        }
        // The inboxes as the Inbox form filed them.
        if (const auto *inbox = dynamic_cast<CFormInbox *>(m_frame.GetForm(CFormInbox::kFormId))) {
            info.haveInbox = true;
            info.deviceInbox = inbox->GetDeviceInboxCount();
            info.deviceInboxFreePercent = inbox->GetDeviceInboxFreePercent();
            info.cardInbox = inbox->GetCardInboxCount();
            info.cardInboxCapacity = inbox->m_boxCapacity[0];
            info.cardInboxFreePercent = inbox->GetCardInboxFreePercent();
        }
        return info;
    }
    void OnUserChanged() override { m_frame.PostMessage(g_wmLumoCmd, 16, 0); }

    void StopSounds(bool reset) override
    {
        m_frame.StopAlertSounds();
        if (reset)
            m_frame.Sound().Reset();
    }
    int PlayTune(UINT resourceId) override { return m_frame.Sound().PlayMidiResource(resourceId, 0, 0); }
    bool PlayWave(const CString &path) override
    {
        return SoundApi::s_pfnPlaySound(path, nullptr, SND_ASYNC | SND_FILENAME | SND_NODEFAULT) != FALSE;
    }
    bool PlayMp3(const CString &path) override
    {
        if (!m_frame.PlayMp3(path))
            return false;
        MCI_PLAY_PARMS play = {};
        play.dwCallback = reinterpret_cast<DWORD_PTR>(m_frame.m_hWnd);
        SoundApi::s_pfnSendCommand(m_frame.Mp3DeviceId(), MCI_PLAY, MCI_NOTIFY, reinterpret_cast<DWORD_PTR>(&play));
        return true;
    }
    int PlayFile(const CString &path) override { return m_frame.Sound().Play(path, 0); }

private:
    CMainFrame &m_frame;
};

}  // namespace

void CMainFrame::OnSettings()
{
    if (!g_userConfig.CheckLockCode(CUserConfig::kLockAll, this)) {
        m_bOpenCardPage = 0;
        return;
    }
    CString caption;
    caption.LoadString(IDS_SETTINGS_CAPTION);
    CSheetHost host(*this);
    // The flag that asks for the Card page is used once.
    const bool cardPage = m_bOpenCardPage != 0;
    m_bOpenCardPage = 0;
    CSettings sheet(caption, this, g_userConfig, host, cardPage);
    if (sheet.DoModal() == IDOK)
        OnSettingsAccepted();
    m_bOpenCardPage = 0;
}

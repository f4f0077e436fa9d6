// What the message forms need of the program around them (installed by the shell before the
// main window is made): the device link's request ring, the user's SMS settings and folder, the
// way to the compose page, and what the inbox's commands reach (the compose form, the Voice Call
// form, the phone book's add dialog, message boxes). Without a host nothing is queued and the
// defaults apply.
#pragma once

#include "afxwin.h"

#include <cstdint>
#include <vector>

#include "sms_reception.h"

class IMessagingHost {
public:
    virtual ~IMessagingHost() = default;
    /** Queues a request with the busy state its code calls for; false when the link is down. */
    virtual bool QueueRequest(const std::vector<uint8_t> &packet) = 0;
    /** The current user's SMS settings. */
    virtual SmsReceptionSettings SmsSettings() = 0;
    /** The current user's data folder (no trailing separator; empty before a login). */
    virtual CString UserFolder() = 0;

    /** The device link is up. */
    virtual bool IsLinkUp() = 0;
    /** A data call runs (a voice call cannot be placed). */
    virtual bool InDataCall() = 0;
    /**
     * Fills the compose page with these recipient lines and this text and brings it to the
     * front, the focus after the text's end when asked; false (nothing done) without a compose
     * page.
     */
    virtual bool FillCompose(const std::vector<CString> &recipients, const CString &body, bool focusBody) = 0;
    /** Sends what the compose page holds. */
    virtual void SendCompose() = 0;
    /** Brings the message forms to the front (the compose form when its tab 0 is selected). */
    virtual void ShowComposeForm() = 0;
    /** Opens the phone book's add dialog for a new contact with this mobile number. */
    virtual void SaveNumber(const CString &number) = 0;
    /** A message box of the program; the button pressed. */
    virtual int Message(LPCTSTR text, UINT flags) = 0;

    // The news of what reception filed (see ISmsReceptionHost): the program's popups.
    virtual void NewMessageFiled() {}
    virtual void NewMessagesCounted(int /*total*/, int /*normal*/, int /*interactive*/, int /*urgent*/,
                                    int /*emergency*/, int /*page*/) {}
    virtual void VoiceMailArrived(int /*count*/) {}
};

void SetMessagingHost(IMessagingHost *host);
IMessagingHost *MessagingHost();

// What the message forms need of the program around them (installed by the shell before the
// main window is made): the device link's request ring, the user's SMS settings and folder, and
// the way to the compose page. Without a host nothing is queued and the defaults apply.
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
    /** The inbox's tab 0 was chosen: show the compose page. */
    virtual void ShowComposePage() = 0;
};

void SetMessagingHost(IMessagingHost *host);
IMessagingHost *MessagingHost();

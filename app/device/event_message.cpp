/*
 * Registers the event message once, even when threads race here first.
 */
#include "event_message.h"

#include "proto_codes.h"

UINT LumoCmdMessage()
{
    static const UINT message = RegisterWindowMessageA(kDeviceEventMessageName);
    return message;
}

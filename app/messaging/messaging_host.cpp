// The message forms' host.
#include "messaging_host.h"

namespace {
IMessagingHost *g_host = nullptr;
}

void SetMessagingHost(IMessagingHost *host) { g_host = host; }

IMessagingHost *MessagingHost() { return g_host; }

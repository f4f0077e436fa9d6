// The program's one device link.
#include "device_link.h"

CIOMan g_ioman;

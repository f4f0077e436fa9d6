// The program's one device link (the I/O manager with its request builders).
#pragma once

#include "ioman.h"

extern CIOMan g_ioman;

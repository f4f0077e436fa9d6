// The program's one device link (the I/O manager; its device protocol is g_ioman.Protocol()).
#pragma once

#include "ioman.h"

extern CIOMan g_ioman;

// The portable part of the application framework: objects and runtime classes, strings,
// exceptions, files, archives and collections. No <windows.h>.
#pragma once

#include "afx/types.h"
#include "afx/object.h"
#include "afx/cstring.h"
#include "afx/exception.h"
#include "afx/file.h"
#include "afx/archive.h"
#include "afx/collections.h"

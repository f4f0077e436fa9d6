// The version of lumo.exe, for its version resource (lumo.rc), which the Information page of the
// settings shows. The two lines name the same version.
#pragma once

#define LUMO_VERSION 1, 0, 0, 0
#define LUMO_VERSION_TEXT "1.0.0.0"

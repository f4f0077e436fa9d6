// Resource ids of heron.
#pragma once

#define IDR_MAINFRAME       128
#define IDD_HERON_DIALOG    102

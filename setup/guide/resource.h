// Resource ids of finch.
#pragma once

// Numbers for the dialog, its pictures and its buttons; the names differ for one pair, as
// IDB_READER is the strip of the IDC_EXPLORER button.
#define IDR_MAINFRAME           128
#define IDD_FINCH_DIALOG        102
#define IDB_BACKGROUND          146
#define IDB_INSTALL             147
#define IDB_EXIT                148
#define IDB_USER_MANUAL         149
#define IDB_QUICK_GUIDE         150
#define IDB_READER              151

#define IDC_INSTALL             1000
#define IDC_USER_MANUAL         1001
#define IDC_EXIT                1005
#define IDC_QUICK_GUIDE         1006
#define IDC_EXPLORER            1007

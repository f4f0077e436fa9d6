// Resource ids of plover.
#pragma once

// Numbers shared with the dialog code: CAboutDlg and CPloverDlg repeat 100 and 102 as literals, so
// change both together.
#define IDD_ABOUTBOX            100
#define IDS_ABOUTBOX            101
#define IDD_PLOVER_DIALOG       102
#define IDR_MAINFRAME           128

// Low four bits stay clear because HandleMessage masks them off.
#define IDM_ABOUTBOX            0x0010

#define IDC_FINISH              1000
#define IDC_INSTALL             1001
// From here to 1014 the ids must stay without gaps, as they index the labels.
#define IDC_TITLE               1002
#define IDC_PROMISE             1003
#define IDC_BULLET_INSTALL      1004
#define IDC_NOTE                1005
#define IDC_CONFIGURED          1006
#define IDC_OFFER_INSTALL       1007
#define IDC_OFFER_NAME          1008
#define IDC_OFFER_SIZE          1009
#define IDC_INSTALL_NAME        1010
#define IDC_INSTALL_CLICK       1011
#define IDC_INSTALL_BUTTON      1012
#define IDC_BULLET_CONTINUE     1013
#define IDC_CONTINUE_BUTTON     1014

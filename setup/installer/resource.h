// Resource ids of egret.
#pragma once

#define IDR_MAINFRAME       128
#define IDD_EGRET_DIALOG    102

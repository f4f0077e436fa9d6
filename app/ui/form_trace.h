// A record of what the device events ask of the forms: when a recorder is installed (tests do),
// each handler call is handed to it as one text line, e.g. "CFormInbox::FillList 1". Without a
// recorder nothing is formatted.
#pragma once

#include <cstddef>

#include "afxwin.h"

using FormCallRecorder = void (*)(void *pContext, const char *lpszLine);

/** @brief Installs the recorder (null removes it). */
void SetFormCallRecorder(FormCallRecorder pfnRecorder, void *pContext);
/** @brief Whether a recorder is installed. */
bool IsFormCallTraced();
/** @brief Hands one formatted line to the recorder, if any. */
void TraceFormCall(LPCTSTR lpszFormat, ...) AFX_PRINTF(1, 2);
/** @brief The bytes as hexadecimal digits, two per byte ("0a1f"). */
CString HexBytes(const void *pData, size_t nBytes);

// Basic types of the application framework.
//
// The framework's portable part builds without <windows.h>. On Windows the typedefs below repeat
// the platform's own definitions exactly, so <windows.h> may be included before or after them.
#pragma once

#include <cstddef>
#include <cstdint>

#ifdef _WIN32
#include <tchar.h>
typedef unsigned long DWORD;
typedef long LONG;
#else
typedef std::uint32_t DWORD;
typedef std::int32_t LONG;
#ifndef _T
#define _T(x) x
#endif
#endif

#if defined(_WIN64)
typedef long long INT_PTR;
typedef unsigned long long UINT_PTR;
typedef unsigned long long DWORD_PTR;
#elif defined(_WIN32)
typedef int INT_PTR;
typedef unsigned int UINT_PTR;
typedef unsigned long DWORD_PTR;
#else
typedef std::intptr_t INT_PTR;
typedef std::uintptr_t UINT_PTR;
typedef std::uintptr_t DWORD_PTR;
#endif

typedef int BOOL;
typedef unsigned char BYTE;
typedef unsigned short WORD;
typedef unsigned int UINT;
typedef long long LONGLONG;
typedef unsigned long long ULONGLONG;
typedef char CHAR;
typedef char TCHAR;
typedef char *LPSTR;
typedef const char *LPCSTR;
typedef char *LPTSTR;
typedef const char *LPCTSTR;

#ifndef FALSE
#define FALSE 0
#endif
#ifndef TRUE
#define TRUE 1
#endif

// A place in a list: opaque to callers, a node pointer inside the list.
struct AfxListPosition;
typedef AfxListPosition *POSITION;

// Marks a printf-style format argument (counting the implicit this of a member as 1) so the
// compiler checks what is passed, above all a CString passed where "%s" wants a char pointer.
#if defined(__GNUC__) || defined(__clang__)
#if defined(__MINGW32__)
#define AFX_PRINTF(f, a) __attribute__((format(gnu_printf, f, a)))
#else
#define AFX_PRINTF(f, a) __attribute__((format(printf, f, a)))
#endif
#else
#define AFX_PRINTF(f, a)
#endif

// The language resource library: the resource-only library beside the program that holds its
// dialogs, strings, bitmaps and icons, chosen by the system's language.
#pragma once

#include "afxwin.h"

/**
 * @brief Loads the library for the system's language, or DEFRES.KVX, and makes it the resource
 * module.
 *
 * *phLibrary holds the library loaded before (or null); it is freed when another is taken. Without
 * any library the message "LoadLibrary failed!" is shown and the result is false.
 */
bool LoadResourceLibrary(HINSTANCE *phLibrary);

/** @brief The same for a given program folder and primary language (the low 10 bits of a LANGID). */
bool LoadResourceLibraryFrom(HINSTANCE *phLibrary, const CString &programFolder, WORD primaryLanguage);

/** @brief The language of a library's first translation entry; false when it has none. */
bool GetLibraryLanguage(LPCTSTR path, WORD *pLanguage);

/** @brief The folder of the program file, without a trailing backslash. */
CString GetProgramFolder();

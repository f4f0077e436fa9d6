// Choosing and loading the language resource library.
#include "res_library.h"

#include "message_box.h"

// Picks a resource library in the program's folder by the language in its version information,
// with a fixed file name as the fallback. LoadResourceLibrary supplies folder and language, and
// LoadResourceLibraryFrom has GetLibraryLanguage check each candidate before loading it. The
// switch comes last, so a failure leaves the resource handle and the caller's library as they
// were.
CString GetProgramFolder()
{
    char path[MAX_PATH + 1] = {};
    DWORD n = ::GetModuleFileNameA(nullptr, path, MAX_PATH);
    CString folder(path, static_cast<int>(n));
    int slash = folder.ReverseFind('\\');
    return slash >= 0 ? folder.Left(slash) : CString();
}

bool GetLibraryLanguage(LPCTSTR path, WORD *pLanguage)
{
    DWORD ignored = 0;
    DWORD size = ::GetFileVersionInfoSizeA(path, &ignored);
    if (size == 0)
        return false;
    CByteArray info;
    info.SetSize(size);
    if (!::GetFileVersionInfoA(path, 0, size, info.GetData()))
        return false;
    WORD *translation = nullptr;
    UINT bytes = 0;
    // The pointer leads into the info buffer, so the language is copied out before the array goes.
    // An entry is two WORDs, language and code page; fewer than 4 bytes is no entry.
    if (!::VerQueryValueA(info.GetData(), "\\VarFileInfo\\Translation",
                          reinterpret_cast<void **>(&translation), &bytes) ||
        translation == nullptr || bytes < 2 * sizeof(WORD))
        return false;
    *pLanguage = translation[0];
    return true;
}

bool LoadResourceLibraryFrom(HINSTANCE *phLibrary, const CString &programFolder, WORD primaryLanguage)
{
    HINSTANCE taken = nullptr;

    // A library whose first translation has the system's primary language, in the order the
    // folder lists them; the first that loads is taken.
    WIN32_FIND_DATAA found;
    HANDLE hFind = ::FindFirstFileA(programFolder + "\\???RES.KVX", &found);
    if (hFind != INVALID_HANDLE_VALUE) {
        do {
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                continue;
            CString path = programFolder + "\\" + found.cFileName;
            WORD language = 0;
            // Only the low ten bits count, so sublanguages match: 0x0409 and 0x0809 both give
            // 0x009. Here continue still goes through the loop condition, which fetches the next
            // file.
            if (!GetLibraryLanguage(path, &language) || (language & 0x3FF) != (primaryLanguage & 0x3FF))
                continue;
            taken = ::LoadLibraryA(path);
        } while (taken == nullptr && ::FindNextFileA(hFind, &found));
        ::FindClose(hFind);
    }

    if (taken == nullptr) {
        if (*phLibrary != nullptr)
            return false;   // keep the library already in use
        taken = ::LoadLibraryA(programFolder + "\\DEFRES.KVX");
        if (taken == nullptr) {
            ShowMessage("LoadLibrary failed!", MB_OK);
            return false;
        }
    }

    // The handle moves to the new library before the old one is freed, so it never names an
    // unloaded module. If both are the same module, the new load's reference keeps it in memory.
    AfxSetResourceHandle(taken);
    if (*phLibrary != nullptr)
        ::FreeLibrary(*phLibrary);
    *phLibrary = taken;
    return true;
}

bool LoadResourceLibrary(HINSTANCE *phLibrary)
{
    WORD primary = static_cast<WORD>(::GetSystemDefaultLCID() & 0x3FF);
    return LoadResourceLibraryFrom(phLibrary, GetProgramFolder(), primary);
}

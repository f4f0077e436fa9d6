// The alert sounds' player (see sound.h).
#include "sound.h"

#include "app_user.h"

// Plays alert files by their extension, waves through PlaySound and the other accepted kinds
// through MCI under one alias, stopping the previous sound first. PlayMidiResource writes a
// built-in tune to a file and hands it to Play. An existing file is reused whatever tune number is
// asked for, so Reset must run before a newly chosen tune can be heard.
SoundApi::PlaySoundFn SoundApi::s_pfnPlaySound = ::PlaySoundA;
SoundApi::SendStringFn SoundApi::s_pfnSendString = ::mciSendStringA;
SoundApi::SendCommandFn SoundApi::s_pfnSendCommand = ::mciSendCommandA;

namespace {

bool IsFile(const CString &path)
{
    const DWORD attributes = ::GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

void Purge() { SoundApi::s_pfnPlaySound(nullptr, nullptr, SND_PURGE); }
MCIERROR Mci(LPCSTR command, HWND notify = nullptr) { return SoundApi::s_pfnSendString(command, nullptr, 0, notify); }

}  // namespace

CString cSound::TuneFolder() { return g_userConfig.m_userFolder; }

HWND cSound::NotifyWindow()
{
    CWnd *main = AfxGetMainWnd();
    return main != nullptr ? main->m_hWnd : nullptr;
}

int cSound::Play(LPCTSTR lpszPath, int notify)
{
    const CString path = lpszPath != nullptr ? lpszPath : "";
    if (path.IsEmpty() || !IsFile(path))
        return kNotFound;
    // The last dot counts, so "ring.old.MID" gives ".mid" once lowered. A dot only in a folder
    // name leaves a text with a backslash, which matches no known extension.
    const int dot = path.ReverseFind('.');
    if (dot < 0)
        return kBadExtension;
    CString ext = path.Mid(dot);
    ext.MakeLower();
    if (ext == ".wav") {
        Purge();
        // Keeps a running tune from sounding under the wave. The result is ignored, since the
        // alias need not be open.
        Mci("stop MidiDemo");
        return SoundApi::s_pfnPlaySound(path, nullptr, SND_ASYNC | SND_FILENAME) ? 0 : kWaveFailed;
    }
    if (ext != ".mp3" && ext != ".mid" && ext != ".midi" && ext != ".rmi")
        return kBadExtension;
    Purge();
    Mci("stop MidiDemo");
    // Frees the alias; opening it again while it is in use would fail.
    Mci("close all");
    CString open;
    open.Format("open \"%s\" type sequencer alias MidiDemo", path.GetString());
    if (const MCIERROR error = Mci(open))
        return static_cast<int>(error);
    // With notify, MCI posts a message to the main window at the tune's end; Play itself does not
    // wait for that.
    const MCIERROR error = notify ? Mci("play MidiDemo from 0 notify", NotifyWindow()) : Mci("play MidiDemo from 0");
    // Translated because 2 already means kNotFound to the caller.
    if (error == 2)
        return kNoMidiDevice;
    return static_cast<int>(error);
}

int cSound::PlayMidiResource(UINT nResId, int messageFile, int notify)
{
    const CString path = TuneFolder() + (messageFile ? "\\smssnd.mid" : "\\callsnd.mid");
    if (!IsFile(path)) {
        // The bytes found here belong to the loaded module and need no freeing.
        HINSTANCE module = AfxGetResourceHandle();
        HRSRC found = ::FindResourceA(module, MAKEINTRESOURCEA(nResId), "MIDI");
        HGLOBAL loaded = found != nullptr ? ::LoadResource(module, found) : nullptr;
        const void *bytes = loaded != nullptr ? ::LockResource(loaded) : nullptr;
        if (bytes == nullptr)
            return 0;
        const DWORD size = ::SizeofResource(module, found);
        HANDLE file = ::CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return -1;
        DWORD written = 0;
        const BOOL ok = ::WriteFile(file, bytes, size, &written, nullptr) && written == size;
        ::CloseHandle(file);
        // A tune cut short is not kept: the next alert writes it again.
        if (!ok) {
            ::DeleteFileA(path);
            return -1;
        }
    }
    return Play(path, notify);
}

void cSound::Reset()
{
    Purge();
    Mci("stop MidiDemo");
    // The sequencer may hold the tune file open, so it is closed before the files are deleted.
    Mci("close MidiDemo");
    const CString folder = TuneFolder();
    ::DeleteFileA(folder + "\\callsnd.mid");
    ::DeleteFileA(folder + "\\smssnd.mid");
}

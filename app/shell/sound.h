// The alert sounds' player: wave files through PlaySound, MIDI tunes through the MCI sequencer
// under the alias "MidiDemo", and the built-in tunes (MIDI resources of the language library)
// written once into files of the user's folder and played from there. The main window holds
// the one player; the Call settings page's ring preview plays through it (ISettingsHost).
//
// Every call into winmm goes through SoundApi, which tests replace with a recorder. A machine
// without an audio device makes these calls fail or do nothing; the alerts ignore their results,
// so that no box appears and nothing waits.
#pragma once

#include <windows.h>
#include <mmsystem.h>

#include "afxwin.h"

struct SoundApi {
    using PlaySoundFn = BOOL(WINAPI *)(LPCSTR pszSound, HMODULE hmod, DWORD fdwSound);
    using SendStringFn = MCIERROR(WINAPI *)(LPCSTR lpstrCommand, LPSTR lpstrReturn, UINT uReturnLength,
                                            HWND hwndCallback);
    using SendCommandFn = MCIERROR(WINAPI *)(MCIDEVICEID IDDevice, UINT uMsg, DWORD_PTR fdwCommand,
                                             DWORD_PTR dwParam);
    static PlaySoundFn s_pfnPlaySound;
    static SendStringFn s_pfnSendString;
    static SendCommandFn s_pfnSendCommand;
};

class cSound {
public:
    // Results of Play besides 0 (playing) and the MCI errors.
    static constexpr int kNotFound = 2;             // no such file, or a folder
    static constexpr int kBadExtension = 50123;     // none, or not .wav .mp3 .mid .midi .rmi
    static constexpr int kWaveFailed = 50124;
    static constexpr int kNoMidiDevice = 343;
    // Built-in tunes: ring tunes 212-221 (ring index 1-10), the message chime 221.
    static constexpr UINT kFirstRingTune = 212;
    static constexpr UINT kMessageTune = 221;

    virtual ~cSound() = default;

    /** @brief Plays a sound file; with @p notify a MIDI tune tells the main window at its end
     *  (which plays it again). 0 when it plays, else a result above. */
    int Play(LPCTSTR lpszPath, int notify);
    /** @brief Plays built-in tune @p nResId from "smssnd.mid" (@p messageFile) or "callsnd.mid"
     *  in the user's folder, writing the file from the library first when it is missing. The
     *  result of Play; 0 when the tune is missing, -1 when the file cannot be written. */
    int PlayMidiResource(UINT nResId, int messageFile, int notify);
    /** @brief Stops the tune and deletes both tune files, so that the next alert writes the tune
     *  then chosen. */
    void Reset();

    /** @brief The user's folder the tune files go to (the settings' by default). */
    static CString TuneFolder();
    /** @brief The window told at a MIDI tune's end (the main window by default). */
    static HWND NotifyWindow();
};

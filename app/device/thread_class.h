// ThreadClass: a small thread wrapper whose thread entry calls three virtual operations in order.
#pragma once

#include <windows.h>

class ThreadClass {
public:
    ThreadClass();
    ThreadClass(const ThreadClass&) = delete;
    ThreadClass& operator=(const ThreadClass&) = delete;

    virtual ~ThreadClass();
    // Called on the new thread first, then Run, then OnEnd. Empty here.
    virtual void OnBegin();
    virtual void OnEnd();
    virtual void Run();

    // Thread entry: OnBegin, Run and OnEnd on the object given as parameter; returns 0.
    static DWORD WINAPI ThreadProc(LPVOID object);

    HANDLE GetThreadHandle() const { return m_hThread; }
    DWORD GetThreadId() const { return m_dwThreadId; }

protected:
    // Creates the thread on ThreadProc and this object; keeps its handle and id. Returns false
    // when no thread could be created.
    bool BeginThread();
    // Closes the handle of a thread that has ended (or that is let go).
    void CloseThreadHandle();

    HANDLE m_hThread;       // the thread, null before the first start
    int m_bStarted;         // 1 once a thread has been created
    DWORD m_dwThreadId;     // id returned when the thread was created
};

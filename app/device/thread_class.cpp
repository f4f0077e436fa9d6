// ThreadClass: thread wrapper (see thread_class.h).
#include "thread_class.h"

ThreadClass::ThreadClass() : m_hThread(nullptr), m_bStarted(0), m_dwThreadId(0) {}

ThreadClass::~ThreadClass() {}

void ThreadClass::OnBegin() {}

void ThreadClass::OnEnd() {}

void ThreadClass::Run() {}

DWORD WINAPI ThreadClass::ThreadProc(LPVOID object)
{
    ThreadClass* self = static_cast<ThreadClass*>(object);
    self->OnBegin();
    self->Run();
    self->OnEnd();
    return 0;
}

bool ThreadClass::BeginThread()
{
    // Created suspended so that handle and id are in place before the thread runs.
    DWORD id = 0;
    HANDLE thread = CreateThread(nullptr, 0, &ThreadClass::ThreadProc, this, CREATE_SUSPENDED, &id);
    if (thread == nullptr)
        return false;
    m_hThread = thread;
    m_dwThreadId = id;
    m_bStarted = 1;
    ResumeThread(thread);
    return true;
}

void ThreadClass::CloseThreadHandle()
{
    if (m_hThread != nullptr) {
        CloseHandle(m_hThread);
        m_hThread = nullptr;
    }
}

// The stand-in learns here of every thread's end, on that thread, before the thread
// counts as ended: a thread must have shut down its dispatcher queue by then.
#include "dispatcher_queue.h"

#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_THREAD_DETACH) wgc::standin::DispatcherQueue::ThreadEnding();
    return TRUE;
}

#pragma once

// Names the calling thread (at most 15 characters show) so that top, perf and gdb
// tell the program's threads apart.

#include <pthread.h>

namespace tivrel {

inline void NameThisThread(const char* name) {
    pthread_setname_np(pthread_self(), name);
}

} // namespace tivrel

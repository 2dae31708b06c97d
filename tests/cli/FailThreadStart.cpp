// Preloaded by the command-line tests (LD_PRELOAD): pthread_create fails
// with EAGAIN, as in a process out of threads or address space, for every
// thread created while a function whose symbol name holds
// $VEXA_FAIL_THREAD_FROM is on the creating thread's stack.

#include <dlfcn.h>
#include <execinfo.h>
#include <pthread.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

extern "C" int pthread_create(pthread_t *thread, const pthread_attr_t *attributes, void *(*start)(void *),
                              void *argument)
{
    using Create = int (*)(pthread_t *, const pthread_attr_t *, void *(*)(void *), void *);
    static const auto real = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
    const char *from = std::getenv("VEXA_FAIL_THREAD_FROM");
    if (from && *from) {
        void *frames[64];
        const int count = backtrace(frames, 64);
        for (int i = 0; i < count; ++i) {
            Dl_info info;
            if (dladdr(frames[i], &info) && info.dli_sname && std::strstr(info.dli_sname, from))
                return EAGAIN;
        }
    }
    return real(thread, attributes, start, argument);
}

// Preloaded by the command-line tests (LD_PRELOAD): pthread_create fails
// with EAGAIN, as in a process out of threads or address space,
// - for every thread created while a function whose symbol name holds
//   $VEXA_FAIL_THREAD_FROM is on the creating thread's stack;
// - for the creations of the process numbered in $VEXA_FAIL_THREAD_CREATIONS,
//   counted from 1: "4" the fourth only, "4-" the fourth and every later
//   one, "4-6" the fourth to the sixth.

#include <dlfcn.h>
#include <execinfo.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

std::atomic<long> g_creations{0};

bool numberedToFail(long creation)
{
    const char *spec = std::getenv("VEXA_FAIL_THREAD_CREATIONS");
    if (!spec || !*spec)
        return false;
    char *end = nullptr;
    const long first = std::strtol(spec, &end, 10);
    if (end == spec || first < 1)
        return false;
    long last = first;
    if (*end == '-') {
        const char *rest = end + 1;
        last = *rest ? std::strtol(rest, nullptr, 10) : -1;
    }
    return creation >= first && (last < 0 || creation <= last);
}

bool calledFromNamedFunction()
{
    const char *from = std::getenv("VEXA_FAIL_THREAD_FROM");
    if (!from || !*from)
        return false;
    void *frames[64];
    const int count = backtrace(frames, 64);
    for (int i = 0; i < count; ++i) {
        Dl_info info;
        if (dladdr(frames[i], &info) && info.dli_sname && std::strstr(info.dli_sname, from))
            return true;
    }
    return false;
}

} // namespace

extern "C" int pthread_create(pthread_t *thread, const pthread_attr_t *attributes, void *(*start)(void *),
                              void *argument)
{
    using Create = int (*)(pthread_t *, const pthread_attr_t *, void *(*)(void *), void *);
    static const auto real = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
    const long creation = ++g_creations;
    if (numberedToFail(creation) || calledFromNamedFunction())
        return EAGAIN;
    return real(thread, attributes, start, argument);
}

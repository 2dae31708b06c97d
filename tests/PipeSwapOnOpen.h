#pragma once

// Swaps a file for a named pipe at the moment it is opened, after every
// check its opener made: the test executable wraps the C library's open.
// An open of the pipe that would wait for a writer is recorded and fails
// with EAGAIN instead of blocking, so a test shows it rather than hanging.
// Include in one source file of a test executable only.
#include <QByteArray>
#include <QFile>
#include <QString>

#include <cerrno>
#include <cstdarg>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace PipeSwapOnOpen {

struct State
{
    QByteArray armed; // the path swapped at its next open
    bool waited = false;
};

inline State &state()
{
    static State s;
    return s;
}

// The next open of the path finds a pipe there.
inline void arm(const QString &path)
{
    state().armed = QFile::encodeName(path);
    state().waited = false;
}

// Whether an open of the swapped pipe would have waited for a writer.
inline bool waited()
{
    return state().waited;
}

using OpenFunction = int (*)(const char *, int, ...);

inline int wrapped(const char *path, int flags, mode_t mode)
{
    static const auto real = reinterpret_cast<OpenFunction>(dlsym(RTLD_NEXT, "open64"));
    State &s = state();
    if (path && !s.armed.isEmpty() && s.armed == path) {
        s.armed.clear();
        struct stat st;
        if (::lstat(path, &st) != 0 || !S_ISFIFO(st.st_mode)) {
            ::unlink(path);
            ::mkfifo(path, 0600);
        }
        if (!(flags & O_NONBLOCK) && (flags & O_ACCMODE) == O_RDONLY) {
            s.waited = true;
            errno = EAGAIN;
            return -1;
        }
    }
    return real(path, flags, mode);
}

} // namespace PipeSwapOnOpen

// Qt opens through open64, the program's own code through open: one
// function under both names.
extern "C" int open64(const char *path, int flags, ...)
{
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list arguments;
        va_start(arguments, flags);
        mode = mode_t(va_arg(arguments, int));
        va_end(arguments);
    }
    return PipeSwapOnOpen::wrapped(path, flags, mode);
}

extern "C" int open(const char *path, int flags, ...) __attribute__((alias("open64")));

#pragma once

// Makes a file grow while it is read, as one that a writer keeps appending
// to: the test executable wraps the C library's open and read, and every
// read of the armed file appends a chunk to it until it has grown by the
// armed total. Counts the bytes the reader was handed. Include in one
// source file of a test executable only.
#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdarg>

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

namespace GrowOnRead {

struct State
{
    QByteArray path;    // the file that grows
    QByteArray chunk;   // appended at each read of it
    qint64 growBy = 0;  // what is still to be appended
    int fd = -1;        // the reader's descriptor of it
    qint64 handed = 0;  // bytes the reader's reads returned
};

inline State &state()
{
    static State s;
    return s;
}

inline void arm(const QString &path, const QByteArray &chunk, qint64 growBy)
{
    State &s = state();
    s.path = QFile::encodeName(path);
    s.chunk = chunk;
    s.growBy = growBy;
    s.fd = -1;
    s.handed = 0;
}

inline qint64 handed()
{
    return state().handed;
}

inline void disarm()
{
    state().path.clear();
    state().fd = -1;
}

} // namespace GrowOnRead

extern "C" int open64(const char *path, int flags, ...)
{
    using Open = int (*)(const char *, int, ...);
    static const auto real = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "open64"));
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list arguments;
        va_start(arguments, flags);
        mode = static_cast<mode_t>(va_arg(arguments, int));
        va_end(arguments);
    }
    const int fd = real(path, flags, mode);
    GrowOnRead::State &s = GrowOnRead::state();
    if (fd >= 0 && !s.path.isEmpty() && s.path == path && (flags & O_ACCMODE) == O_RDONLY)
        s.fd = fd;
    return fd;
}

// Qt opens through open64, the program's own code through open.
extern "C" int open(const char *path, int flags, ...) __attribute__((alias("open64")));

extern "C" ssize_t read(int fd, void *buffer, size_t size)
{
    using Read = ssize_t (*)(int, void *, size_t);
    static const auto real = reinterpret_cast<Read>(dlsym(RTLD_NEXT, "read"));
    GrowOnRead::State &s = GrowOnRead::state();
    if (fd < 0 || fd != s.fd)
        return real(fd, buffer, size);
    // The writer is always ahead of the reader.
    if (s.growBy > 0) {
        using Open = int (*)(const char *, int, ...);
        static const auto realOpen = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "open64"));
        const int out = realOpen(s.path.constData(), O_WRONLY | O_APPEND);
        if (out >= 0) {
            const qint64 length = qMin<qint64>(s.growBy, s.chunk.size());
            if (::write(out, s.chunk.constData(), size_t(length)) == length)
                s.growBy -= length;
            ::close(out);
        }
    }
    const ssize_t count = real(fd, buffer, size);
    if (count > 0)
        s.handed += count;
    return count;
}

#pragma once

#include "FTDIBackend.h"

#include <QByteArray>
#include <QList>
#include <QtAlgorithms>

#include <cstring>

// The open handles of an FTDI backend, each the address of an `Open` record
// the backend made (deleting a record closes its device), and the checks and
// text copies of the listing calls. Not locked: the backend holds its own
// lock around every call.
template <typename Open>
class FTDIHandleTable
{
public:
    FTDIHandleTable() = default;
    ~FTDIHandleTable() { qDeleteAll(m_open); }
    FTDIHandleTable(const FTDIHandleTable &) = delete;
    FTDIHandleTable &operator=(const FTDIHandleTable &) = delete;

    // A listing call asks for the number of devices only.
    static bool isCountRequest(const int *count, quint32 flags)
    {
        return count && (flags & FTDIBackend::LIST_NUMBER_ONLY);
    }

    // Copies `text` into a caller's buffer of `size` bytes as a NUL-terminated
    // text, cut to fit; a null buffer is left alone.
    static void copyText(char *buffer, int size, const QByteArray &text)
    {
        if (!buffer)
            return;
        const int n = qMin(int(text.size()), size - 1);
        std::memcpy(buffer, text.constData(), size_t(n));
        buffer[n] = '\0';
    }

    void add(Open *open) { m_open.append(open); }

    Open *find(FTDIBackend::Handle handle) const
    {
        for (Open *open : std::as_const(m_open)) {
            if (open == handle)
                return open;
        }
        return nullptr;
    }

    // Deletes the record of `handle`, which closes it; false when the handle
    // is none of ours.
    bool close(FTDIBackend::Handle handle)
    {
        for (int i = 0; i < m_open.size(); ++i) {
            if (m_open.at(i) == handle) {
                delete m_open.takeAt(i);
                return true;
            }
        }
        return false;
    }

    // Closes every handle, as a backend does at its end.
    void closeAll()
    {
        qDeleteAll(m_open);
        m_open.clear();
    }

    const QList<Open *> &all() const { return m_open; }

private:
    QList<Open *> m_open;
};

/*
 * Reads and resets the process's own memory figures through Linux's /proc, and trims the
 * allocator.
 */
#include "process_memory.h"

#include <QByteArray>
#include <QFile>

#include <stdexcept>
#include <string>

#include <malloc.h>

qint64 status_kib(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        throw std::runtime_error("cannot read /proc/self/status");
    const QByteArray wanted(field);
    // Reads until an empty result because files in /proc report no size. The field must include
    // its colon: "VmRSS:   1234 kB" leaves "1234 kB" after the cut, and so 1234.
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine())
        if (line.startsWith(wanted))
            return line.mid(wanted.size()).trimmed().split(' ').value(0).toLongLong();
    throw std::runtime_error(std::string("no ") + field + " in /proc/self/status");
}

void reset_peak_memory()
{
    QFile clear_refs(QStringLiteral("/proc/self/clear_refs"));
    // Flushed here so that a refusal by the kernel shows up as an error at once.
    if (!clear_refs.open(QIODevice::WriteOnly) || clear_refs.write("5") != 1 || !clear_refs.flush())
        throw std::runtime_error("cannot reset the peak resident size");
}

void release_free_memory()
{
    ::malloc_trim(0);
}

#pragma once

#include <QFile>
#include <QString>
#include <cstdio>

// What benchmarks print: one "BENCH" line each, in a fixed key=value form that the README quotes.
namespace BenchReport {

// A field of /proc/self/status in KiB (VmRSS, VmHWM), 0 when unreadable.
inline qint64 statusKiB(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

inline void line(const QString& fields)
{
    std::printf("BENCH %s\n", qPrintable(fields));
    std::fflush(stdout);
}

} // namespace BenchReport

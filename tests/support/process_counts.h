#pragma once
// Figures of this process that a lifecycle test compares across repetitions:
// its threads, its open files and its resident memory; and whether another
// process has ended.

#include <QDir>
#include <QFile>
#include <QString>

#include <unistd.h>

namespace quorvel::test {

inline int entriesIn(const char *directory)
{
    return int(QDir(QString::fromLatin1(directory)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size());
}

inline int threadCount() { return entriesIn("/proc/self/task"); }
inline int openFileCount() { return entriesIn("/proc/self/fd"); }

// Resident set size in bytes (the second figure of /proc/self/statm, in pages).
inline qint64 residentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * ::sysconf(_SC_PAGESIZE) : -1;
}

// A process that has ended (a zombie counts as ended).
inline bool processGone(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return true;
    return status.readAll().contains("State:\tZ");
}

} // namespace quorvel::test

#pragma once
// CPU time this process has used so far (user and system), in seconds: in
// all, and by thread name.

#include <QDir>
#include <QFile>
#include <QString>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace quorvel::bench {

inline double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// CPU seconds of this process's threads by thread name (/proc/self/task).
inline std::map<std::string, double> threadCpuSeconds()
{
    std::map<std::string, double> byName;
    const double tick = double(sysconf(_SC_CLK_TCK));
    for (const QString &task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(task));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        const int open = text.indexOf('('), close = text.lastIndexOf(')');
        if (open < 0 || close < open)
            continue;
        // The fields after the name: state is the first; utime and stime the 12th and 13th.
        const QList<QByteArray> fields = text.mid(close + 2).split(' ');
        if (fields.size() < 13)
            continue;
        // Numbered threads of one kind ("x264enc:src", "nicesrc3"...) count together.
        std::string name = text.mid(open + 1, close - open - 1).toStdString();
        while (!name.empty() && std::isdigit(static_cast<unsigned char>(name.back())))
            name.pop_back();
        byName[name] += (fields[11].toDouble() + fields[12].toDouble()) / tick;
    }
    return byName;
}

// The threads that used the most CPU since `before` (threadCpuSeconds()),
// `seconds` ago, busiest first: core-s/s and name.
inline std::vector<std::pair<double, std::string>> busiestThreads(const std::map<std::string, double> &before,
                                                                  double seconds, std::size_t count = 8)
{
    std::vector<std::pair<double, std::string>> shares;
    for (const auto &[name, total] : threadCpuSeconds()) {
        const auto earlier = before.find(name);
        const double used = total - (earlier == before.end() ? 0.0 : earlier->second);
        if (used > 0 && seconds > 0)
            shares.emplace_back(used / seconds, name);
    }
    std::sort(shares.rbegin(), shares.rend());
    shares.resize(std::min(shares.size(), count));
    return shares;
}

} // namespace quorvel::bench

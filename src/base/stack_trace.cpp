#include "base/stack_trace.h"

#include <QStringList>

#include <execinfo.h>

#include <cstdlib>

namespace quorvel {

QString currentStackTrace(int skipFrames)
{
    void *frames[64];
    const int count = backtrace(frames, 64);
    char **symbols = backtrace_symbols(frames, count);
    if (!symbols)
        return {};
    QStringList lines;
    for (int i = skipFrames; i < count; ++i)
        lines << QStringLiteral("#%1 %2").arg(i - skipFrames).arg(QString::fromLocal8Bit(symbols[i]));
    std::free(symbols);
    return lines.join(u'\n');
}

} // namespace quorvel

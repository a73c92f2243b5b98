#pragma once
// The calling thread's stack as text, one frame a line, for log records and
// crash reports.

#include <QString>

namespace quorvel {

QString currentStackTrace(int skipFrames = 1);

} // namespace quorvel

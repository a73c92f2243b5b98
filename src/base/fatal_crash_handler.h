#pragma once
// Crash reports that outlive the process. A fatal signal (SIGSEGV, SIGABRT,
// SIGBUS, SIGFPE, SIGILL) ends the program before any report queued in
// memory could go out, so the handler writes what it knows to a file in the
// crash-report folder, with async-signal-safe calls only (no allocation, no
// lock, no stdio), and then re-raises the signal so the process ends as it
// would have. The next start turns each file into a report and sends it
// (telemetry/pending_crash_reports.h).
//
// Everything the handler writes is prepared beforehand: the report's fixed
// parts (handed in by the crash-report client whenever they change), the
// last log lines (kept, masked, in a fixed ring as they are logged) and the
// error of a std::terminate. Only the signal, the time and the stack (from
// libunwind, whose local unwinding is safe in a signal handler) are taken at
// the crash.
//
// The file, one item a line:
//   quorvel-crash 1
//   fixed <the report's fixed parts as one line of JSON>
//   signal <number> <name>
//   time <seconds since 1970, UTC>
//   error <the uncaught error's text>          (after std::terminate only)
//   frame <address in hex> <function>+0x<offset>   (function "?" if unknown)
//   log <log line>                               (oldest first)
//   end

#include <QByteArray>
#include <QString>

namespace quorvel {

// The crash files' extension, and the one of a file still being written.
inline constexpr char kFatalCrashFileSuffix[] = ".crash";
inline constexpr char kFatalCrashPartSuffix[] = ".part";

// Installs the handlers and the log sink that keeps the last lines (INFO and
// above, masked), once per process. Files go to `folder`, which is made when
// missing; a later call only points the handler at its folder. Returns false
// (and changes nothing) when the folder cannot be made.
bool installFatalCrashHandler(const QString &folder);
bool fatalCrashHandlerInstalled();

// The report's fixed parts, one line of JSON (no line feed in it).
void setFatalCrashFixedParts(const QByteArray &json);

// The uncaught error that is about to end the process (std::terminate);
// the report written for the coming SIGABRT carries it.
void noteFatalError(const QString &error);

} // namespace quorvel

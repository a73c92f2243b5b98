/*
 * Writes a text report when a fatal signal strikes, then lets the process die of that signal.
 * Ordinary code prepares everything that needs allocation, locks or Qt beforehand: the folder, the
 * fixed parts, the last error and a ring of recent log lines lie ready as bytes in static buffers.
 * The handler only reads those buffers through atomics, walks the stack and writes with plain
 * system calls. installFatalCrashHandler() sets the folder first and hooks the signals after it,
 * so a report has a place to go from the first signal on.
 */
#include "base/fatal_crash_handler.h"

#include "base/log_buffer.h"
#include "base/logging.h"
#include "base/masking.h"

#include <QDir>
#include <QFile>

#define UNW_LOCAL_ONLY
#include <libunwind.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <mutex>

#include <fcntl.h>
#include <unistd.h>

namespace quorvel {
namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
constexpr int kLogLines = 40;
constexpr int kLogLineBytes = 480;
constexpr int kFixedBytes = 4096;
constexpr int kErrorBytes = 2048;
constexpr int kPathBytes = 1024;
constexpr int kMaxFrames = 64;
constexpr int kNameBytes = 256;
// Room for the handler when the crash is a stack overflow.
constexpr std::size_t kAltStackBytes = 64 * 1024;

// A text prepared outside the handler: the handler reads `length` bytes
// after seeing `length` set; a torn line is the worst a race can give.
template <int Capacity>
struct PreparedText {
    char text[Capacity] = {};
    std::atomic<int> length{0};

    // The length is zero while the bytes change and is stored last, so a reader never counts bytes
    // not yet written. Text beyond Capacity is cut off. Carriage returns vanish, so "a\r\nb"
    // becomes "a | b". Callers hold g_prepareMutex, as two writers at once would mix their texts.
    void set(const QByteArray &bytes)
    {
        length.store(0);
        int n = 0;
        for (const char c : bytes) {
            // One item a line: line feeds inside become " | ".
            const char *piece = (c == '\n') ? " | " : (c == '\r' ? "" : nullptr);
            if (!piece) {
                if (n + 1 > Capacity)
                    break;
                text[n++] = c;
                continue;
            }
            for (; *piece && n < Capacity; ++piece)
                text[n++] = *piece;
        }
        length.store(n);
    }
};

std::atomic<bool> g_installed{false};
std::atomic_flag g_handling = ATOMIC_FLAG_INIT;

std::mutex g_prepareMutex; // between the threads that prepare texts
// Two of each text that can change: one written while the handler may read
// the other.
PreparedText<kFixedBytes> g_fixed[2];
// -1 means no fixed parts were set yet, and the report then leaves out its "fixed" line.
std::atomic<int> g_fixedCurrent{-1};
// The 64 bytes held back from the path buffer are for the seconds, the process id, the hyphen and
// the suffix.
PreparedText<kPathBytes - 64> g_folder[2]; // with its trailing '/'
std::atomic<int> g_folderCurrent{0};
PreparedText<kErrorBytes> g_error;
PreparedText<kLogLineBytes> g_logRing[kLogLines];
// Counts on past kLogLines; the slot of a line is its number modulo kLogLines.
std::atomic<unsigned> g_logCount{0}; // lines recorded so far

const char *signalName(int signal)
{
    switch (signal) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGABRT:
        return "SIGABRT";
    case SIGBUS:
        return "SIGBUS";
    case SIGFPE:
        return "SIGFPE";
    case SIGILL:
        return "SIGILL";
    default:
        return "SIGNAL";
    }
}

// --- Async-signal-safe output -------------------------------------------------

int textLength(const char *text)
{
    int n = 0;
    while (text[n])
        ++n;
    return n;
}

// Unbuffered output over write(), with no allocation and no stdio, because a signal may strike
// while the heap or a stdio lock is in use.
class SignalSafeWriter
{
public:
    explicit SignalSafeWriter(int fd) : m_fd(fd) {}

    void bytes(const char *data, int length)
    {
        // write() may take only part of the data or be interrupted, so the loop goes on with the
        // rest. On any other error the remaining bytes are dropped, as the handler has nobody to
        // report to.
        while (length > 0) {
            const ssize_t written = ::write(m_fd, data, std::size_t(length));
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                return;
            data += written;
            length -= int(written);
        }
    }
    void text(const char *value) { bytes(value, textLength(value)); }
    void number(unsigned long long value, int base = 10)
    {
        char digits[32];
        int n = 0;
        // Digits come out lowest first and are reversed below: 26 in base 16 gives 'a', '1' and is
        // written as "1a". The do-while makes zero print as "0".
        do {
            const int digit = int(value % unsigned(base));
            digits[n++] = char(digit < 10 ? '0' + digit : 'a' + digit - 10);
            value /= unsigned(base);
        } while (value && n < int(sizeof digits));
        char out[32];
        for (int i = 0; i < n; ++i)
            out[i] = digits[n - 1 - i];
        bytes(out, n);
    }

private:
    int m_fd;
};

// Builds "<folder><seconds>-<pid><suffix>" into `out` without allocating.
void crashFilePath(char *out, std::time_t seconds, const char *suffix)
{
    // `out` must hold kPathBytes; each append stops one byte short of that, which leaves room for
    // the closing NUL.
    int n = 0;
    const auto append = [&](const char *text) {
        while (*text && n < kPathBytes - 1)
            out[n++] = *text++;
    };
    const auto appendNumber = [&](unsigned long long value) {
        char digits[24];
        int count = 0;
        do {
            digits[count++] = char('0' + value % 10);
            value /= 10;
        } while (value);
        while (count && n < kPathBytes - 1)
            out[n++] = digits[--count];
    };
    const auto &folder = g_folder[g_folderCurrent.load()];
    for (int i = 0, length = folder.length.load(); i < length && n < kPathBytes - 1; ++i)
        out[n++] = folder.text[i];
    appendNumber(static_cast<unsigned long long>(seconds));
    append("-");
    appendNumber(static_cast<unsigned long long>(getpid()));
    append(suffix);
    out[n] = '\0';
}

// Walks the stack twice: first to find the signal frame, then to print from there. Each printed
// frame is one line such as "frame 0x1a2b name+0x10", or "frame 0x1a2b ?" when no name is found.
void writeStack(SignalSafeWriter &out)
{
    unw_context_t context;
    unw_cursor_t cursor;
    if (unw_getcontext(&context) != 0 || unw_init_local(&cursor, &context) != 0)
        return;
    // The handler's own frames and the signal trampoline are skipped: the
    // stack starts where the signal struck. Without a signal frame (none
    // found), every frame is kept.
    bool pastSignalFrame = false;
    unw_cursor_t start = cursor;
    // The search has its own limit, so a damaged stack whose frames form a loop cannot keep the
    // handler here.
    for (int i = 0; i < kMaxFrames * 2; ++i) {
        if (unw_is_signal_frame(&cursor) > 0) {
            // The report's stack starts at the signal frame, where the
            // interrupted code's frames begin.
            pastSignalFrame = true;
            start = cursor;
            break;
        }
        if (unw_step(&cursor) <= 0)
            break;
    }
    if (!pastSignalFrame)
        unw_init_local(&start, &context);
    cursor = start;
    char name[kNameBytes];
    for (int frame = 0; frame < kMaxFrames; ++frame) {
        unw_word_t ip = 0;
        // An instruction pointer of zero marks the end of the usable stack.
        if (unw_get_reg(&cursor, UNW_REG_IP, &ip) != 0 || ip == 0)
            break;
        unw_word_t offset = 0;
        out.text("frame 0x");
        out.number(ip, 16);
        if (unw_get_proc_name(&cursor, name, sizeof name, &offset) == 0) {
            name[sizeof name - 1] = '\0';
            out.text(" ");
            out.text(name);
            out.text("+0x");
            out.number(offset, 16);
        } else {
            out.text(" ?");
        }
        out.text("\n");
        if (unw_step(&cursor) <= 0)
            break;
    }
}

// One item a line, each starting with its kind, and "end" last, so a report cut short can be told
// from a whole one.
void writeCrashFile(int signal)
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    char part[kPathBytes];
    char done[kPathBytes];
    // Both names come from the same clock reading and differ only in the suffix. The report grows
    // under the first name and is renamed after fsync, so a file with the final suffix was written
    // to its end.
    crashFilePath(part, now.tv_sec, kFatalCrashPartSuffix);
    crashFilePath(done, now.tv_sec, kFatalCrashFileSuffix);
    const int fd = ::open(part, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    SignalSafeWriter out(fd);
    out.text("quorvel-crash 1\n");
    const int fixed = g_fixedCurrent.load();
    if (fixed >= 0) {
        out.text("fixed ");
        out.bytes(g_fixed[fixed].text, g_fixed[fixed].length.load());
        out.text("\n");
    }
    out.text("signal ");
    out.number(unsigned(signal));
    out.text(" ");
    out.text(signalName(signal));
    out.text("\ntime ");
    out.number(static_cast<unsigned long long>(now.tv_sec));
    out.text("\n");
    if (const int length = g_error.length.load()) {
        out.text("error ");
        out.bytes(g_error.text, length);
        out.text("\n");
    }
    writeStack(out);
    const unsigned count = g_logCount.load();
    const unsigned first = count > unsigned(kLogLines) ? count - kLogLines : 0;
    for (unsigned i = first; i < count; ++i) {
        const auto &line = g_logRing[i % kLogLines];
        out.text("log ");
        out.bytes(line.text, line.length.load());
        out.text("\n");
    }
    out.text("end\n");
    ::fsync(fd);
    ::close(fd);
    ::rename(part, done);
}

void onFatalSignal(int signal, siginfo_t *, void *)
{
    // Only the first fatal signal writes a report. Another one raised while the report is being
    // written finds the flag set and goes straight to the default action, so the handler cannot
    // recurse.
    if (!g_handling.test_and_set())
        writeCrashFile(signal);
    // Ends the process as the signal would have: the default action, with
    // the signal no longer blocked by this handler.
    ::signal(signal, SIG_DFL);
    // The kernel blocks the signal while its handler runs; without unblocking, the raise below
    // would stay pending until the handler returns. The default action is already in place, so the
    // raise does not enter this handler again.
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, signal);
    pthread_sigmask(SIG_UNBLOCK, &unblock, nullptr);
    ::raise(signal);
}

template <int Capacity>
void setPrepared(PreparedText<Capacity> (&texts)[2], std::atomic<int> &current, const QByteArray &value)
{
    std::lock_guard lock(g_prepareMutex);
    // Writes the copy not in use and then switches, so a handler that starts meanwhile still finds
    // the previous text whole. From -1 the first text goes to copy 0.
    const int next = current.load() == 0 ? 1 : 0;
    texts[next].set(value);
    current.store(next);
}

} // namespace

// Can be called again to change the folder: later calls stop after storing the path, since a
// second pass would add the log sink twice and record every line double. False means the folder
// could not be made or its path is too long, and nothing has changed then.
bool installFatalCrashHandler(const QString &folder)
{
    if (!QDir().mkpath(folder))
        return false;
    const QByteArray path = QFile::encodeName(QDir(folder).absolutePath()) + '/';
    // A longer path would be cut by PreparedText, and the file name would no longer fit behind it.
    if (path.size() >= kPathBytes - 64)
        return false;
    setPrepared(g_folder, g_folderCurrent, path);
    if (g_installed.load())
        return true;

    // The first unwind loads and caches what libunwind needs, so the one in
    // the handler does no lazy set-up.
    {
        unw_context_t context;
        unw_cursor_t cursor;
        char name[kNameBytes];
        unw_word_t offset = 0;
        if (unw_getcontext(&context) == 0 && unw_init_local(&cursor, &context) == 0) {
            unw_get_proc_name(&cursor, name, sizeof name, &offset);
            unw_step(&cursor);
        }
    }

    // Never freed, because a signal can need it until the process ends. sigaltstack() applies to
    // the calling thread only.
    static char *altStack = new char[kAltStackBytes];
    stack_t stack{};
    stack.ss_sp = altStack;
    stack.ss_size = kAltStackBytes;
    sigaltstack(&stack, nullptr);

    struct sigaction action{};
    action.sa_sigaction = onFatalSignal;
    // SA_ONSTACK makes the handler run on the alternate stack; after an overflow the normal one
    // has no room left for it.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (const int signal : kFatalSignals)
        sigaction(signal, &action, nullptr);

    addLogSink([](const LogRecord &record) {
        if (record.level < LogLevel::Info)
            return;
        // Formatting and masking happen here because the handler can do neither; secrets are
        // masked before the line reaches the ring.
        const QByteArray line = maskChannelSecrets(formatLogRecord(record)).toUtf8();
        std::lock_guard lock(g_prepareMutex);
        const unsigned index = g_logCount.load();
        g_logRing[index % kLogLines].set(line);
        // Raised only after the slot is filled, so a newly counted line is complete.
        g_logCount.store(index + 1);
    });
    g_installed.store(true);
    return true;
}

bool fatalCrashHandlerInstalled() { return g_installed.load(); }

void setFatalCrashFixedParts(const QByteArray &json) { setPrepared(g_fixed, g_fixedCurrent, json); }

// Keeps only the latest error, masked like the log lines; a later crash report carries it as its
// "error" line.
void noteFatalError(const QString &error)
{
    std::lock_guard lock(g_prepareMutex);
    g_error.set(maskChannelSecrets(error).toUtf8());
}

} // namespace quorvel

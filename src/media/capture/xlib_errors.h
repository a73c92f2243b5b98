#pragma once
// The program's own Xlib error handling. Xlib's default handler ends the
// process on any protocol error, which a captured window that is closed or
// minimised raises in the middle of a grab. Ours logs the error instead.

namespace quorvel {

// Called by the handler: counts the error on this thread's trap, if any.
int recordTrappedXError(int code);

// Makes Xlib thread-safe and installs the logging error handler. Idempotent;
// must run before any capture starts (the capture and source-list code call it
// themselves, and start-up may call it earlier).
void installXlibErrorHandler();

// While one of these lives on a thread, X errors raised on that thread are
// expected (a window may vanish at any moment): they are counted here and
// logged at FINE instead of WARNING. Call XSync before reading the count.
class XErrorTrap
{
public:
    XErrorTrap();
    ~XErrorTrap();
    XErrorTrap(const XErrorTrap &) = delete;
    XErrorTrap &operator=(const XErrorTrap &) = delete;

    int errorCount() const { return m_errors; }
    int lastErrorCode() const { return m_lastCode; }

private:
    friend int recordTrappedXError(int code);
    XErrorTrap *m_previous = nullptr;
    int m_errors = 0;
    int m_lastCode = 0;
};

} // namespace quorvel

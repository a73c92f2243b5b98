#pragma once
// The reference receiver as its own process in the receiver's network
// namespace: what it prints is collected line by line, so a test can read its
// display code and the frames it saw.

#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace quorvel::test {

class NetnsPair;

class ReceiverProcess
{
public:
    // Runs `program arguments` in the receiver's namespace of `net`.
    ReceiverProcess(NetnsPair &net, const QString &program, const QStringList &arguments);
    ~ReceiverProcess();
    ReceiverProcess(const ReceiverProcess &) = delete;
    ReceiverProcess &operator=(const ReceiverProcess &) = delete;

    // Waits for "Display code: ..." and gives the code, or "" when the
    // receiver did not come up.
    QString waitForDisplayCode(int timeoutMs = 15000);
    // Waits for a printed line holding every one of the parts.
    bool waitForLine(const QStringList &parts, int timeoutMs = 15000);
    bool hasLine(const QStringList &parts) const;
    // Ends the receiver at once, as a crash or a power cut would (SIGKILL).
    void kill();
    // A command on the receiver's standard input.
    void command(const QString &line);

    QStringList lines() const { return m_lines; }
    QString output() const { return m_lines.join(QLatin1Char('\n')); }

private:
    void readOutput();

    QProcess m_process;
    QStringList m_lines;
    QByteArray m_partial;
};

} // namespace quorvel::test

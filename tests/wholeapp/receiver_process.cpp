/*
 * Runs a receiver program in its own network namespace and turns its merged output into whole
 * lines that tests can search. Output reaches the line list through readOutput, called by the
 * readyRead signal and by the polling in waitForLine. The searches look at lines already collected
 * too, so a line printed before the wait still counts.
 */
#include "receiver_process.h"

#include "netns_fixture.h"
#include "test_support.h"

namespace quorvel::test {

ReceiverProcess::ReceiverProcess(NetnsPair &net, const QString &program, const QStringList &arguments)
{
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    QObject::connect(&m_process, &QProcess::readyRead, [this] { readOutput(); });
    // A child starts in the namespace of the thread that forks it.
    net.inReceiverNamespace([&] {
        m_process.start(program, arguments);
        m_process.waitForStarted(10000);
    });
}

ReceiverProcess::~ReceiverProcess()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    // Ending goes from gentle to hard: end of input, SIGTERM, up to 5 seconds of grace, then
    // SIGKILL.
    m_process.closeWriteChannel();
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

void ReceiverProcess::readOutput()
{
    m_partial += m_process.readAll();
    // A chunk may stop mid-line: "ab\ncd" stores "ab" and keeps "cd" for the next read. Decoding
    // whole lines also keeps split UTF-8 characters intact.
    qsizetype end;
    while ((end = m_partial.indexOf('\n')) >= 0) {
        m_lines << QString::fromUtf8(m_partial.left(end));
        m_partial.remove(0, end + 1);
    }
}

bool ReceiverProcess::hasLine(const QStringList &parts) const
{
    return std::any_of(m_lines.begin(), m_lines.end(), [&](const QString &line) {
        return std::all_of(parts.begin(), parts.end(), [&](const QString &part) { return line.contains(part); });
    });
}

bool ReceiverProcess::waitForLine(const QStringList &parts, int timeoutMs)
{
    // The wait also stops when the process has ended, so the second hasLine decides the result.
    return waitFor(
        [&] {
            readOutput();
            return hasLine(parts) || m_process.state() == QProcess::NotRunning;
        },
        timeoutMs)
        && hasLine(parts);
}

QString ReceiverProcess::waitForDisplayCode(int timeoutMs)
{
    const QString prefix = QStringLiteral("Display code: ");
    if (!waitForLine({prefix}, timeoutMs))
        return {};
    for (const QString &line : std::as_const(m_lines)) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed();
    }
    return {};
}

void ReceiverProcess::kill()
{
    m_process.kill();
    m_process.waitForFinished(5000);
}

void ReceiverProcess::command(const QString &line)
{
    m_process.write((line + QLatin1Char('\n')).toUtf8());
    m_process.waitForBytesWritten(2000);
}

} // namespace quorvel::test

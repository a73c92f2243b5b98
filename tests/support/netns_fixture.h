#pragma once
// Two network namespaces joined by a veth pair (scripts/netns): the receiver
// side 10.77.0.2, the sender side 10.77.0.1 (plus 192.168.77.1), no default
// route. The test's main thread moves between them with setns(): a socket
// belongs to the namespace its thread was in when it was made, so servers
// are started "in rx" and everything else runs "in tx". Needs root; without
// it, skipReason() says why.
//
// NetnsTest is the base fixture of the suites that run in the namespaces.

#include "test_support.h"

#include <QProcess>
#include <QString>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

namespace quorvel::test {

class NetnsPair
{
public:
    enum Side { host, tx, rx };

    NetnsPair()
    {
        if (geteuid() != 0) {
            m_skip = QStringLiteral("needs root to make network namespaces (ip netns)");
            return;
        }
        m_name = QStringLiteral("qv%1").arg(getpid() % 1000000);
        run({QStringLiteral("down"), m_name}); // left over from an aborted run
        if (run({QStringLiteral("up"), m_name}) != 0) {
            m_skip = QStringLiteral("scripts/netns up failed: ") + m_output;
            return;
        }
        m_fds[host] = open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
        m_fds[tx] = open(("/var/run/netns/" + m_name + "-tx").toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC);
        m_fds[rx] = open(("/var/run/netns/" + m_name + "-rx").toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC);
        if (m_fds[host] < 0 || m_fds[tx] < 0 || m_fds[rx] < 0)
            m_skip = QStringLiteral("cannot open the namespaces");
    }

    ~NetnsPair()
    {
        enter(host);
        for (int fd : m_fds) {
            if (fd >= 0)
                close(fd);
        }
        if (!m_name.isEmpty())
            run({QStringLiteral("down"), m_name});
    }

    NetnsPair(const NetnsPair &) = delete;
    NetnsPair &operator=(const NetnsPair &) = delete;

    QString skipReason() const { return m_skip; }
    // The namespace of a side ("<name>-tx", "<name>-rx") and its end of the
    // veth pair ("<name>t", "<name>r"), for tools such as tc.
    QString namespaceName(Side side) const
    {
        return m_name + (side == tx ? QStringLiteral("-tx") : QStringLiteral("-rx"));
    }
    QString vethName(Side side) const { return m_name + (side == tx ? QStringLiteral("t") : QStringLiteral("r")); }
    bool enter(Side side) { return m_fds[side] >= 0 && setns(m_fds[side], CLONE_NEWNET) == 0; }
    // Runs `make` in the receiver's namespace (servers, the receiver's
    // process) and comes back to the sender's; false when either move failed.
    bool inReceiverNamespace(const std::function<void()> &make)
    {
        const bool entered = enter(rx);
        if (entered)
            make();
        return enter(tx) && entered;
    }

private:
    int run(const QStringList &args)
    {
        QProcess process;
        process.start(sourcePath(QStringLiteral("scripts/netns")), args);
        process.waitForFinished(20000);
        m_output = QString::fromLocal8Bit(process.readAllStandardError());
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    QString m_name;
    QString m_skip;
    QString m_output;
    int m_fds[3] = {-1, -1, -1};
};

// One pair for the whole suite, made before the suite's first test: a suite
// that starts engine threads makes them only after this, so every thread it
// makes is in the sender's namespace, as is the test's thread. Without root
// each test is skipped with the reason. A suite that needs more first (an
// engine's start) overrides SetUpTestSuite and calls this one after it; its
// SetUp calls this one first and returns when the test is skipped.
class NetnsTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_net = std::make_unique<NetnsPair>();
        if (s_net->skipReason().isEmpty())
            s_net->enter(NetnsPair::tx);
    }

    static void TearDownTestSuite() { s_net.reset(); }

    void SetUp() override
    {
        if (!net().skipReason().isEmpty())
            GTEST_SKIP() << net().skipReason().toStdString();
        ASSERT_TRUE(net().enter(NetnsPair::tx));
    }

    // True when SetUp skipped or failed: the derived SetUp stops there.
    bool setUpStopped() const { return IsSkipped() || HasFatalFailure(); }

    static NetnsPair &net() { return *s_net; }

private:
    static inline std::unique_ptr<NetnsPair> s_net;
};

} // namespace quorvel::test

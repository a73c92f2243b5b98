// App links: which links connect, and the hand-over of a link from a second
// process start to the running instance, kept from other local users.
#include "app/app_link.h"

#include "log_capture.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUuid>

#include <sys/stat.h>
#include <unistd.h>

namespace quorvel {
namespace {

// Sets (or, with an empty value, unsets) an environment variable for its life.
class ScopedEnv
{
public:
    // The initialisers read the old state before the body changes the variable. Members are
    // initialised in the order they are declared, so m_had and m_old must stay plain reads of the
    // environment as it was on entry.
    ScopedEnv(const char *name, const QString &value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        // An empty value removes the variable, so this class cannot set one to the empty string.
        if (value.isEmpty())
            qunsetenv(name);
        else
            qputenv(name, QFile::encodeName(value));
    }
    ~ScopedEnv()
    {
        // m_had tells a variable that was set but empty from one that was not set at all, so the
        // latter is removed again instead of coming back empty.
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass string
    // literals.
    const char *m_name;
    bool m_had;
    QByteArray m_old;
};

struct stat statOf(const QString &path)
{
    // Zeroed first because the result of lstat is not checked: if the call fails, st_mode stays 0
    // and a later S_ISDIR test fails. lstat does not follow a symbolic link, so a link standing in
    // for a folder shows up as a link.
    struct stat info {};
    ::lstat(QFile::encodeName(path).constData(), &info);
    return info;
}

// The same id is written out as text in the expected log lines and in the setpriv arguments below;
// change them together.
constexpr uid_t kNobody = 65534;

TEST(MainPageAppLink, QuickConnectTable)
{
    // The code and password are compared only in rows with acted set. The quick_connect value must
    // split at "@" into exactly three parts: "12345678@1234" has two and "12345678@1234@x@y" has
    // four, so both are refused. "12345678%401234%40" decodes to "12345678@1234@", whose third
    // part is empty but still counts.
    struct Case {
        const char *link;
        bool acted;
        const char *code;
        const char *password;
    } cases[] = {
        {"quorvel://connect?quick_connect=12345678@1234@x", true, "12345678", "1234"},
        {"quorvel://connect?quick_connect=12345678%401234%40", true, "12345678", "1234"},
        {"quorvel://connect?other=1&quick_connect=1234567@0000@abc", true, "1234567", "0000"},
        // Not validated here: the controller refuses such codes.
        {"quorvel://connect?quick_connect=@1234@x", true, "", "1234"},
        {"quorvel://connect?quick_connect=12ab5678@1234@x", true, "12ab5678", "1234"},
        {"quorvel://connect?quick_connect=12345678@1234", false, "", ""},
        {"quorvel://connect?quick_connect=12345678@1234@x@y", false, "", ""},
        {"quorvel://connect?quick_connect=12345678", false, "", ""},
        {"quorvel://connect?display_code=12345678@1234@x", false, "", ""},
        {"quorvel://connect", false, "", ""},
    };
    for (const Case &c : cases) {
        QString why;
        const auto parsed = parseQuickConnect(QUrl(QString::fromLatin1(c.link)), &why);
        // This has to be an ASSERT: it leaves the test on a mismatch, before the branches below
        // rely on the row's expectation.
        ASSERT_EQ(parsed.has_value(), c.acted) << c.link;
        if (parsed) {
            EXPECT_EQ(parsed->displayCode, QString::fromLatin1(c.code)) << c.link;
            EXPECT_EQ(parsed->password, QString::fromLatin1(c.password)) << c.link;
        } else {
            EXPECT_FALSE(why.isEmpty()) << c.link;
            // The same refused link must also give an empty result through the shared source's
            // quickConnect.
            EXPECT_TRUE(AppLinkSource::instance().quickConnect(QString::fromLatin1(c.link)).isEmpty());
        }
    }
}

TEST(MainPageAppLink, ArgumentsAndTheLinkKeptForTheFirstListener)
{
    // The link is found behind other options and is known by its scheme; the host here is just
    // "c". The next check has the same query under https and finds nothing.
    EXPECT_EQ(appLinkFromArguments({"--profiles", "x.json", "quorvel://c?quick_connect=1@2@3"}),
              QStringLiteral("quorvel://c?quick_connect=1@2@3"));
    EXPECT_FALSE(appLinkFromArguments({"https://example.com/?quick_connect=1@2@3"}));
    EXPECT_FALSE(appLinkFromArguments({"multi_window", "3", "{}"}));

    AppLinkSource source(nullptr);
    // The spy must be attached before subscribe(), which emits the kept link during the call
    // itself.
    QSignalSpy received(&source, &AppLinkSource::linkReceived);
    source.deliver(QStringLiteral("quorvel://c?quick_connect=1@2@3"));
    source.deliver(QStringLiteral("quorvel://c?quick_connect=4@5@6"));
    EXPECT_EQ(received.size(), 0);
    source.subscribe();
    ASSERT_EQ(received.size(), 1); // the latest only
    EXPECT_EQ(received.at(0).at(0).toString(), u"quorvel://c?quick_connect=4@5@6");
    // Subscribing again must not repeat the link: it was handed over once, so the count stays at
    // 1.
    source.unsubscribe();
    source.subscribe();
    EXPECT_EQ(received.size(), 1);
}

TEST(MainPageAppLink, SecondStartHandsItsLinkToTheRunningInstance)
{
    // A fresh id in each run keeps the socket name from clashing with a parallel run or a leftover
    // socket.
    const QString name = QStringLiteral("quorvel-test-links-") + QUuid::createUuid().toString(QUuid::Id128);
    AppLinkSource source(nullptr);
    // Without a subscriber the source would hold the link back and the spy would see nothing.
    source.subscribe();
    QSignalSpy received(&source, &AppLinkSource::linkReceived);
    AppLinkServer server(source);
    ASSERT_TRUE(server.listen(name));

    // A second start runs in another process; here the forwarder's blocking
    // socket runs on a thread so that the server's loop can answer.
    const QString link = QStringLiteral("quorvel://connect?quick_connect=12345678@1234@x");
    bool forwarded = false;
    // The lambda captures locals by reference, so the thread must have finished before they go out
    // of scope.
    std::unique_ptr<QThread> sender(QThread::create(
        [&] { forwarded = AppLinkServer::forwardToRunningInstance(name, link); }));
    sender->start();
    // Both conditions are needed: the signal can arrive before the sender returns, and forwarded
    // may be read only once the thread that writes it has ended.
    ASSERT_TRUE(test::waitFor([&] { return received.size() == 1 && sender->isFinished(); }));
    EXPECT_TRUE(forwarded);
    EXPECT_EQ(received.at(0).at(0).toString(), link);

    // A line that is not one of our links is dropped.
    std::unique_ptr<QThread> other(QThread::create(
        [&] { AppLinkServer::forwardToRunningInstance(name, QStringLiteral("https://x.example/?quick_connect=1@2@3")); }));
    other->start();
    ASSERT_TRUE(test::waitFor([&] { return other->isFinished(); }));
    // Lets events still queued for the server run, so that a link wrongly let through would be
    // counted by the next check.
    QCoreApplication::processEvents();
    EXPECT_EQ(received.size(), 1);

    // No instance under a name: nothing to hand over to.
    EXPECT_FALSE(AppLinkServer::forwardToRunningInstance(name + QStringLiteral("-none"), link, 200));
}

TEST(MainPageAppLink, TheSocketLiesInAFolderOnlyThisUserCanEnter)
{
    // The name carries the effective user id, for example quorvel-sender-1000 for user 1000, so
    // each user gets a separate folder under a shared temporary one.
    const QString own = QStringLiteral("quorvel-sender-%1").arg(::geteuid());
    struct Case {
        const char *name;
        // Prepares the temporary folder; gives $XDG_RUNTIME_DIR (empty: unset).
        std::function<QString(const QDir &tmp)> prepare;
        // The folder expected, below the temporary one; empty: none.
        QString expected;
    };
    // An unsuitable runtime folder leads to the fallback folder, whereas an unsuitable fallback
    // folder leads to no folder at all.
    const std::vector<Case> cases = {
        {"runtime folder", [](const QDir &tmp) {
             tmp.mkdir(QStringLiteral("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
             return tmp.filePath(QStringLiteral("run"));
         }, QStringLiteral("run")},
        {"no runtime folder: one of our own", [](const QDir &) { return QString(); }, own},
        {"runtime folder open to others", [](const QDir &tmp) {
             tmp.mkdir(QStringLiteral("run"));
             // Qt uses one hex digit each for owner, current user, group and others, so 0x7755
             // becomes mode 0755: others can read and enter the folder, which is enough to pass it
             // over.
             QFile::setPermissions(tmp.filePath(QStringLiteral("run")), QFile::Permissions(0x7755));
             return tmp.filePath(QStringLiteral("run"));
         }, own},
        {"our folder made open to others", [own](const QDir &tmp) {
             tmp.mkdir(own);
             // An existing folder with open permissions is refused, not tightened to 0700.
             QFile::setPermissions(tmp.filePath(own), QFile::Permissions(0x7777));
             return QString();
         }, QString()},
        {"our folder a link to a private one", [own](const QDir &tmp) {
             // The target is itself private, so the link is the only reason left to refuse it.
             tmp.mkdir(QStringLiteral("elsewhere"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
             QFile::link(tmp.filePath(QStringLiteral("elsewhere")), tmp.filePath(own));
             return QString();
         }, QString()},
        {"our folder a file", [own](const QDir &tmp) {
             QFile file(tmp.filePath(own));
             file.open(QIODevice::WriteOnly);
             return QString();
         }, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir tmp;
        const QString runtime = c.prepare(QDir(tmp.path()));
        // Declared after tmp, so the environment is restored before the temporary folder is
        // deleted.
        ScopedEnv tmpdir("TMPDIR", tmp.path());
        ScopedEnv xdg("XDG_RUNTIME_DIR", runtime);
        test::LogCapture logs;
        const QString folder = appLinkSocketFolder();
        if (c.expected.isEmpty()) {
            EXPECT_EQ(folder, QString());
            EXPECT_EQ(AppLinkServer::defaultServerName(), QString());
            // One warning comes from the direct call and one from defaultServerName(), which looks
            // the folder up again.
            EXPECT_EQ(logs.count(LogLevel::Warning, QStringLiteral("App links: the socket folder cannot be used")),
                      2);
            continue;
        }
        EXPECT_EQ(folder, QDir(tmp.path()).filePath(c.expected));
        EXPECT_EQ(AppLinkServer::defaultServerName(), QDir(folder).filePath(QStringLiteral("quorvel-sender-links")));
        const struct stat info = statOf(folder);
        EXPECT_TRUE(S_ISDIR(info.st_mode));
        EXPECT_EQ(info.st_uid, ::geteuid());
        // The mask drops the file type bits and leaves the permissions, which must be exactly
        // owner-only.
        EXPECT_EQ(info.st_mode & 0777, 0700u);
    }

    // A folder of that name that another user made first is not used.
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to make a folder of another user";
    QTemporaryDir tmp;
    // Made with mode 0700, so that after the chown the foreign owner is the only ground for
    // refusal.
    ASSERT_TRUE(QDir(tmp.path()).mkdir(own, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    ASSERT_EQ(::chown(QFile::encodeName(QDir(tmp.path()).filePath(own)).constData(), kNobody, kNobody), 0);
    ScopedEnv tmpdir("TMPDIR", tmp.path());
    ScopedEnv xdg("XDG_RUNTIME_DIR", QString());
    test::LogCapture logs;
    EXPECT_EQ(appLinkSocketFolder(), QString());
    EXPECT_EQ(logs.count(QStringLiteral("owned by user 65534")), 1) << logs.lines().join('\n').toStdString();
}

// Another local user on either end of the socket: a listener that took the
// name gets no link (the password included), and a link sent to our instance
// is dropped. The folder would keep such users out; here it is opened to them
// on purpose, so that the check of the peer's user id is what stops them.
TEST(MainPageAppLink, AnotherUsersPeerIsRefusedOnBothEnds)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run the other end as another user (setpriv)";
    QTemporaryDir open;
    // QTemporaryDir creates its folder for the owner alone; unopened, it would stop the other user
    // before any socket is reached.
    QFile::setPermissions(open.path(), QFile::Permissions(0x7777));
    // The password is a distinctive string so that the last check can search the log for it.
    const QString link = QStringLiteral("quorvel://connect?quick_connect=12345678@pw4321@x");
    // Runs the helper program with user and group 65534 and without root's supplementary groups,
    // which would otherwise carry over.
    auto asNobody = [](QProcess &process, const QStringList &arguments) {
        process.start(QStringLiteral("setpriv"),
                      QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                  QStringLiteral("--clear-groups"), QStringLiteral(QUORVEL_APP_LINK_PEER)} +
                          arguments);
    };
    test::LogCapture logs;

    // Their link to our instance.
    AppLinkSource source(nullptr);
    // Subscribed so that a link that got through would show up as a signal instead of being held
    // back.
    source.subscribe();
    QSignalSpy received(&source, &AppLinkSource::linkReceived);
    AppLinkServer server(source);
    const QString ours = QDir(open.path()).filePath(QStringLiteral("ours"));
    ASSERT_TRUE(server.listen(ours));
    // Must follow listen(), which creates the socket file; connecting to it needs write permission
    // on Linux.
    QFile::setPermissions(ours, QFile::Permissions(0x7777));
    QProcess sender;
    asNobody(sender, {QStringLiteral("send"), ours, link});
    // The server lives in this thread, so its events must keep running while the helper is busy.
    // The helper waits up to 5000 ms in each of three steps, hence 15000.
    ASSERT_TRUE(test::waitFor([&] { return sender.state() == QProcess::NotRunning; }, 15000));
    // The helper returns 1 if it never connected, so 0 shows that the missing signal below comes
    // from a refusal and not from a failed connection.
    EXPECT_EQ(sender.exitCode(), 0) << sender.readAllStandardError().constData(); // it got in
    QTest::qWait(100);
    EXPECT_EQ(received.size(), 0);
    EXPECT_EQ(logs.count(LogLevel::Warning,
                         QStringLiteral("App link refused: the sender runs as user 65534, not as user 0")),
              1);

    // Their listener under a name we use.
    const QString theirs = QDir(open.path()).filePath(QStringLiteral("theirs"));
    QProcess listener;
    asNobody(listener, {QStringLiteral("listen"), theirs});
    // The helper prints "listening" only after its socket is open to everyone, so the calls below
    // cannot come too early.
    ASSERT_TRUE(listener.waitForReadyRead(15000)) << listener.readAllStandardError().constData();
    ASSERT_EQ(listener.readLine().trimmed(), "listening");
    EXPECT_FALSE(AppLinkServer::isInstanceRunning(theirs));
    EXPECT_FALSE(AppLinkServer::forwardToRunningInstance(theirs, link));
    // Half a second without output: the helper prints a line for each link it receives.
    EXPECT_FALSE(listener.waitForReadyRead(500));
    listener.kill();
    listener.waitForFinished();
    EXPECT_FALSE(listener.readAllStandardOutput().contains("link"));
    // One refusal from isInstanceRunning() and one from forwardToRunningInstance(): each checks
    // the peer's user id for itself.
    EXPECT_EQ(logs.count(LogLevel::Warning,
                         QStringLiteral("App link refused: the running instance runs as user 65534, not as user 0")),
              2);
    // The capture spans both halves, so neither refusal may have logged the password.
    EXPECT_EQ(logs.count(QStringLiteral("pw4321")), 0);
}

} // namespace
} // namespace quorvel

// App links: which links connect, and the hand-over of a link from a second
// process start to the running instance.
#include "app/app_link.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QUuid>

namespace quorvel {
namespace {

TEST(MainPageAppLink, QuickConnectTable)
{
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
        ASSERT_EQ(parsed.has_value(), c.acted) << c.link;
        if (parsed) {
            EXPECT_EQ(parsed->displayCode, QString::fromLatin1(c.code)) << c.link;
            EXPECT_EQ(parsed->password, QString::fromLatin1(c.password)) << c.link;
        } else {
            EXPECT_FALSE(why.isEmpty()) << c.link;
            EXPECT_TRUE(AppLinkSource::instance().quickConnect(QString::fromLatin1(c.link)).isEmpty());
        }
    }
}

TEST(MainPageAppLink, ArgumentsAndTheLinkKeptForTheFirstListener)
{
    EXPECT_EQ(appLinkFromArguments({"--profiles", "x.json", "quorvel://c?quick_connect=1@2@3"}),
              QStringLiteral("quorvel://c?quick_connect=1@2@3"));
    EXPECT_FALSE(appLinkFromArguments({"https://example.com/?quick_connect=1@2@3"}));
    EXPECT_FALSE(appLinkFromArguments({"multi_window", "3", "{}"}));

    AppLinkSource source(nullptr);
    QSignalSpy received(&source, &AppLinkSource::linkReceived);
    source.deliver(QStringLiteral("quorvel://c?quick_connect=1@2@3"));
    source.deliver(QStringLiteral("quorvel://c?quick_connect=4@5@6"));
    EXPECT_EQ(received.size(), 0);
    source.subscribe();
    ASSERT_EQ(received.size(), 1); // the latest only
    EXPECT_EQ(received.at(0).at(0).toString(), u"quorvel://c?quick_connect=4@5@6");
    source.unsubscribe();
    source.subscribe();
    EXPECT_EQ(received.size(), 1);
}

TEST(MainPageAppLink, SecondStartHandsItsLinkToTheRunningInstance)
{
    const QString name = QStringLiteral("quorvel-test-links-") + QUuid::createUuid().toString(QUuid::Id128);
    AppLinkSource source(nullptr);
    source.subscribe();
    QSignalSpy received(&source, &AppLinkSource::linkReceived);
    AppLinkServer server(source);
    ASSERT_TRUE(server.listen(name));

    // A second start runs in another process; here the forwarder's blocking
    // socket runs on a thread so that the server's loop can answer.
    const QString link = QStringLiteral("quorvel://connect?quick_connect=12345678@1234@x");
    bool forwarded = false;
    std::unique_ptr<QThread> sender(QThread::create(
        [&] { forwarded = AppLinkServer::forwardToRunningInstance(name, link); }));
    sender->start();
    ASSERT_TRUE(test::waitFor([&] { return received.size() == 1 && sender->isFinished(); }));
    EXPECT_TRUE(forwarded);
    EXPECT_EQ(received.at(0).at(0).toString(), link);

    // A line that is not one of our links is dropped.
    std::unique_ptr<QThread> other(QThread::create(
        [&] { AppLinkServer::forwardToRunningInstance(name, QStringLiteral("https://x.example/?quick_connect=1@2@3")); }));
    other->start();
    ASSERT_TRUE(test::waitFor([&] { return other->isFinished(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(received.size(), 1);

    // No instance under a name: nothing to hand over to.
    EXPECT_FALSE(AppLinkServer::forwardToRunningInstance(name + QStringLiteral("-none"), link, 200));
}

} // namespace
} // namespace quorvel

#include "app/display_code_store.h"
#include "qt_printers.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace quorvel;

namespace {

class DisplayCodeStoreTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(store.openDatabase(documents.path())); }

    QStringList codes()
    {
        const auto all = store.loadAll();
        EXPECT_TRUE(all.has_value());
        return all.value_or(QStringList{"<none>"});
    }

    QTemporaryDir documents;
    DisplayCodeStore store{nullptr};
};

} // namespace

TEST_F(DisplayCodeStoreTest, KeepsEachCodeOnceInTheOrderLastRemembered)
{
    EXPECT_EQ(QFileInfo(store.databaseFile()).absolutePath(),
              QDir(documents.path()).filePath("display_code_db"));
    EXPECT_EQ(codes(), QStringList{});
    for (const char *code : {"123", "456", "123", "789"})
        ASSERT_TRUE(store.remember(QString::fromLatin1(code)));
    EXPECT_EQ(codes(), (QStringList{"456", "123", "789"}));

    // Survives a restart.
    DisplayCodeStore reopened(nullptr);
    ASSERT_TRUE(reopened.openDatabase(documents.path()));
    EXPECT_EQ(reopened.loadAll(), (QStringList{"456", "123", "789"}));
}

TEST_F(DisplayCodeStoreTest, RemovesOnlyTheNamedCode)
{
    ASSERT_TRUE(store.remove("999")); // empty box stays empty
    EXPECT_EQ(codes(), QStringList{});
    for (const char *code : {"1", "2", "3"})
        ASSERT_TRUE(store.remember(QString::fromLatin1(code)));
    ASSERT_TRUE(store.remove("999"));
    EXPECT_EQ(codes(), (QStringList{"1", "2", "3"}));
    ASSERT_TRUE(store.remove("2"));
    EXPECT_EQ(codes(), (QStringList{"1", "3"}));
    EXPECT_EQ(store.loadAllCodes().toStringList(), (QStringList{"1", "3"}));
}

TEST(DisplayCodeStoreErrors, NoBoxWithoutADatabase)
{
    QTemporaryDir dir;
    DisplayCodeStore store(nullptr);
    EXPECT_FALSE(store.loadAll().has_value());
    EXPECT_FALSE(store.remember("1"));
    EXPECT_TRUE(store.loadAllCodes().isNull());

    QFile blocker(dir.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_FALSE(store.openDatabase(dir.filePath("file")));
    EXPECT_FALSE(store.loadAll().has_value());
}

// A process killed inside a change must leave the previous list as it was.
TEST_F(DisplayCodeStoreTest, AProcessKilledMidChangeLeavesThePreviousList)
{
    const QStringList before{"111", "222", "333"};
    for (const auto &code : before)
        ASSERT_TRUE(store.remember(code));

    for (const QStringList &change :
         {QStringList{"remove", "222"}, QStringList{"remember", "111"}, QStringList{"remember", "444"}}) {
        QProcess child;
        child.start(QStringLiteral(QUORVEL_STORE_CHILD), QStringList{documents.path()} + change);
        ASSERT_TRUE(child.waitForStarted());
        ASSERT_TRUE(child.waitForReadyRead(10000)) << child.readAllStandardError().constData();
        ASSERT_EQ(child.readAllStandardOutput().trimmed(), "inside");
        child.kill(); // SIGKILL while the transaction is open
        ASSERT_TRUE(child.waitForFinished());
        EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);

        DisplayCodeStore reopened(nullptr);
        ASSERT_TRUE(reopened.openDatabase(documents.path()));
        EXPECT_EQ(reopened.loadAll(), before) << change.join(' ').toStdString();
    }
    // The store stays usable afterwards.
    ASSERT_TRUE(store.remember("444"));
    EXPECT_EQ(codes(), (QStringList{"111", "222", "333", "444"}));
}

#include "base/display_code_store.h"
#include "log_capture.h"
#include "qt_printers.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <map>

using namespace quorvel;

namespace {

const QString kDamaged = QStringLiteral(
    "DisplayCodeStore: the database was damaged; it is moved aside and the saved-codes list starts empty");

QByteArray randomBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &byte : bytes)
        byte = char(QRandomGenerator::global()->bounded(256));
    return bytes;
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QStringList corruptFolders(const QString &documents)
{
    return QDir(documents).entryList({QStringLiteral("display_code_db.corrupt-*")}, QDir::Dirs);
}

// Fills a database with codes over several pages, then overwrites every page
// after the first (the header and the table's definition) with random bytes,
// and counts a change in the header as another writer would, so that a
// connection open on it reads it afresh. Opening it and reading its schema
// still succeed; reading the codes does not. Gives the damaged bytes.
QByteArray damageAfterFirstPage(const QString &documents, const QString &file)
{
    {
        DisplayCodeStore earlier(nullptr);
        EXPECT_TRUE(earlier.openDatabase(documents));
        for (int i = 0; i < 20; ++i)
            EXPECT_TRUE(earlier.remember(QString::number(i).repeated(300)));
    }
    QByteArray bytes = readFile(file);
    const int pageSize = (uchar(bytes.at(16)) << 8) | uchar(bytes.at(17));
    EXPECT_GE(bytes.size(), 3 * pageSize);
    bytes.replace(pageSize, bytes.size() - pageSize, randomBytes(bytes.size() - pageSize));
    bytes[27] = char(bytes.at(27) + 1); // the file change counter's low byte
    EXPECT_TRUE(writeFile(file, bytes));
    return bytes;
}

// The one damaged database moved aside, kept as it was.
void expectMovedAside(const QString &documents, const QByteArray &damaged)
{
    const QStringList aside = corruptFolders(documents);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_TRUE(aside[0].contains(QRegularExpression(QStringLiteral("^display_code_db\\.corrupt-\\d{8}T\\d{6}Z$"))))
        << aside[0].toStdString();
    const QString kept = QDir(documents).filePath(aside[0] + QStringLiteral("/display_code.sqlite"));
    if (damaged.isEmpty())
        EXPECT_TRUE(QFileInfo(kept).isDir());
    else
        EXPECT_EQ(readFile(kept), damaged);
}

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
    EXPECT_EQ(reopened.codes()->codes(), (QStringList{"789", "123", "456"}));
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
}

TEST(DisplayCodeStoreErrors, NoBoxWithoutADatabase)
{
    DisplayCodeStore store(nullptr);
    EXPECT_FALSE(store.loadAll().has_value());
    EXPECT_FALSE(store.remember("1"));
    EXPECT_EQ(store.codes()->rowCount(), 0);
}

// A database SQLite cannot use as one is moved aside at start, with its
// folder, and the store starts a new one: the list is empty and works, and one
// WARNING says why.
TEST(DisplayCodeStoreErrors, ADamagedDatabaseIsMovedAsideAndANewOneStarts)
{
    struct Case {
        const char *name;
        // Damages the database file; gives what is to be kept aside.
        std::function<QByteArray(const QString &documents, const QString &file)> damage;
    };
    const std::vector<Case> cases = {
        {"random bytes",
         [](const QString &, const QString &file) {
             const QByteArray bytes = randomBytes(64 * 1024);
             EXPECT_TRUE(writeFile(file, bytes));
             return bytes;
         }},
        {"damaged after its first page", damageAfterFirstPage},
        {"a folder in its place",
         [](const QString &, const QString &file) {
             EXPECT_TRUE(QDir().mkpath(file + QStringLiteral("/inside")));
             return QByteArray();
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir documents;
        const QString file = documents.filePath(QStringLiteral("display_code_db/display_code.sqlite"));
        ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
        const QByteArray damaged = c.damage(documents.path(), file);

        test::LogCapture logs;
        DisplayCodeStore store(nullptr);
        QSignalSpy setAside(&store, &DisplayCodeStore::savedCodesSetAside);
        ASSERT_TRUE(store.openDatabase(documents.path()));
        ASSERT_TRUE(store.openBox());
        EXPECT_EQ(store.databaseFile(), file);
        EXPECT_EQ(store.loadAll(), QStringList{});
        EXPECT_EQ(logs.count(LogLevel::Warning, kDamaged), 1) << logs.lines().join('\n').toStdString();
        EXPECT_EQ(logs.messages(LogLevel::Warning).size(), 1) << logs.lines().join('\n').toStdString();
        ASSERT_NO_FATAL_FAILURE(expectMovedAside(documents.path(), damaged));
        // The person is told once, with the place (the window asks when it opens).
        const QString aside = documents.filePath(corruptFolders(documents.path()).value(0));
        ASSERT_EQ(setAside.size(), 1);
        EXPECT_EQ(setAside[0][0].toString(), aside);
        EXPECT_EQ(store.setAsideFolder(), aside);

        // The new database saves.
        ASSERT_TRUE(store.remember("42"));
        DisplayCodeStore reopened(nullptr);
        ASSERT_TRUE(reopened.openDatabase(documents.path()));
        EXPECT_EQ(reopened.loadAll(), QStringList{"42"});
        EXPECT_EQ(corruptFolders(documents.path()).size(), 1);
    }
}

// Damage that comes after the store opened the database shows on the next
// read or write: the database is moved aside then, the list empties, and a
// change that met the damage is made in the new one.
TEST(DisplayCodeStoreErrors, DamageFoundByALaterReadOrWriteIsRecovered)
{
    for (const bool write : {false, true}) {
        SCOPED_TRACE(write ? "write" : "read");
        QTemporaryDir documents;
        DisplayCodeStore store(nullptr);
        ASSERT_TRUE(store.openDatabase(documents.path()));
        ASSERT_TRUE(store.remember("5"));
        ASSERT_EQ(store.codes()->codes(), QStringList{"5"});
        const QByteArray damaged = damageAfterFirstPage(documents.path(), store.databaseFile());

        test::LogCapture logs;
        QSignalSpy changed(&store, &DisplayCodeStore::savedCodesChanged);
        QSignalSpy setAside(&store, &DisplayCodeStore::savedCodesSetAside);
        if (write) {
            ASSERT_TRUE(store.remember("77"));
            EXPECT_EQ(store.loadAll(), QStringList{"77"});
            EXPECT_EQ(store.codes()->codes(), QStringList{"77"});
        } else {
            EXPECT_EQ(store.loadAll(), QStringList{});
            EXPECT_EQ(store.codes()->codes(), QStringList{});
        }
        EXPECT_GE(changed.size(), 1);
        EXPECT_EQ(logs.count(LogLevel::Warning, kDamaged), 1) << logs.lines().join('\n').toStdString();
        EXPECT_EQ(logs.messages(LogLevel::Warning).size(), 1) << logs.lines().join('\n').toStdString();
        ASSERT_NO_FATAL_FAILURE(expectMovedAside(documents.path(), damaged));
        ASSERT_EQ(setAside.size(), 1);
        EXPECT_EQ(setAside[0][0].toString(), documents.filePath(corruptFolders(documents.path()).value(0)));

        DisplayCodeStore reopened(nullptr);
        ASSERT_TRUE(reopened.openDatabase(documents.path()));
        EXPECT_EQ(reopened.loadAll(), write ? QStringList{"77"} : QStringList{});
        EXPECT_EQ(reopened.setAsideFolder(), "");
    }
}

// A database another process holds locked past SQLite's wait is no damage:
// it is left as it is, and this run keeps its codes in memory.
TEST_F(DisplayCodeStoreTest, ADatabaseLockedElsewhereIsLeftAlone)
{
    ASSERT_TRUE(store.remember("7"));
    {
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("locker"));
        other.setDatabaseName(store.databaseFile());
        ASSERT_TRUE(other.open());
        ASSERT_TRUE(QSqlQuery(other).exec(QStringLiteral("BEGIN EXCLUSIVE")));

        test::LogCapture logs;
        DisplayCodeStore blocked(nullptr);
        ASSERT_TRUE(blocked.openDatabase(documents.path())); // after SQLite's 5 s wait
        EXPECT_EQ(blocked.databaseFile(), QString());
        EXPECT_EQ(logs.count(LogLevel::Warning, QStringLiteral("DisplayCodeStore: the database cannot be used")), 1)
            << logs.lines().join('\n').toStdString();
        EXPECT_EQ(blocked.loadAll(), QStringList{});
        QSqlQuery(other).exec(QStringLiteral("ROLLBACK"));
        other.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("locker"));
    EXPECT_EQ(corruptFolders(documents.path()), QStringList{});
    EXPECT_EQ(codes(), QStringList{"7"});
}

// "Documents" being a file: nothing can be saved, so the codes of this run are
// kept in memory; the list works and the WARNING says they are not saved.
TEST(DisplayCodeStoreErrors, DocumentsBeingAFileKeepsTheCodesInMemory)
{
    QTemporaryDir dir;
    const QString documents = dir.filePath(QStringLiteral("Documents"));
    ASSERT_TRUE(writeFile(documents, "not a folder"));

    test::LogCapture logs;
    DisplayCodeStore store(nullptr);
    ASSERT_TRUE(store.openDatabase(documents));
    ASSERT_TRUE(store.openBox());
    EXPECT_EQ(store.databaseFile(), QString());
    EXPECT_EQ(logs.count(LogLevel::Warning, QStringLiteral("DisplayCodeStore: no folder for the database; codes are "
                                                           "kept until the program ends, not saved")),
              1)
        << logs.lines().join('\n').toStdString();
    EXPECT_EQ(store.loadAll(), QStringList{});
    ASSERT_TRUE(store.remember("1"));
    ASSERT_TRUE(store.remember("2"));
    ASSERT_TRUE(store.remove("1"));
    EXPECT_EQ(store.loadAll(), QStringList{"2"});
    EXPECT_EQ(store.codes()->codes(), QStringList{"2"});

    EXPECT_EQ(readFile(documents), "not a folder");
    DisplayCodeStore next(nullptr);
    ASSERT_TRUE(next.openDatabase(documents));
    EXPECT_EQ(next.loadAll(), QStringList{});
}

// The list QML shows: newest first, one row change for each remembered or
// removed code, so an open list keeps its place.
TEST_F(DisplayCodeStoreTest, TheListModelFollowsRememberAndRemove)
{
    DisplayCodeListModel &model = *store.codes();
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(model.roleNames().value(DisplayCodeListModel::CodeRole), "code");
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QSignalSpy count(&model, &DisplayCodeListModel::countChanged);
    const std::map<QString, QSignalSpy *> spies{
        {"inserted", &inserted}, {"moved", &moved}, {"removed", &removed}};

    auto rows = [&model] {
        QStringList out;
        for (int row = 0; row < model.rowCount(); ++row)
            out << model.index(row).data(DisplayCodeListModel::CodeRole).toString();
        return out;
    };
    struct Step {
        bool remember;
        const char *code;
        QStringList rows;
        const char *signal; // "inserted", "moved", "removed" or "" for none
        int row = 0;        // where the row was inserted, moved from or removed
    };
    const Step steps[] = {
        {true, "111", {"111"}, "inserted"},
        {true, "222", {"222", "111"}, "inserted"},
        {true, "333", {"333", "222", "111"}, "inserted"},
        {true, "111", {"111", "333", "222"}, "moved", 2},
        {true, "111", {"111", "333", "222"}, ""},
        {false, "333", {"111", "222"}, "removed", 1},
        {false, "999", {"111", "222"}, ""},
        {false, "222", {"111"}, "removed", 1},
    };
    for (const Step &step : steps) {
        const QString code = QString::fromLatin1(step.code);
        SCOPED_TRACE((step.remember ? "remember " : "remove ") + code.toStdString());
        for (const auto &[name, spy] : spies)
            spy->clear();
        count.clear();
        ASSERT_TRUE(step.remember ? store.remember(code) : store.remove(code));
        EXPECT_EQ(rows(), step.rows);
        EXPECT_EQ(model.codes(), step.rows);
        const QString signal = QString::fromLatin1(step.signal);
        for (const auto &[name, spy] : spies)
            EXPECT_EQ(spy->size(), name == signal ? 1 : 0) << name.toStdString();
        if (!signal.isEmpty()) {
            EXPECT_EQ(spies.at(signal)->at(0).at(1).toInt(), step.row);
        }
        EXPECT_EQ(count.size(), signal == "inserted" || signal == "removed" ? 1 : 0);
        EXPECT_EQ(model.property("count").toInt(), int(step.rows.size()));
    }
    EXPECT_EQ(reset.size(), 0);

    // Another database: the list shows what that one holds.
    QTemporaryDir other;
    {
        DisplayCodeStore elsewhere(nullptr);
        ASSERT_TRUE(elsewhere.openDatabase(other.path()));
        ASSERT_TRUE(elsewhere.remember("7"));
        ASSERT_TRUE(elsewhere.remember("8"));
    }
    ASSERT_TRUE(store.openDatabase(other.path()));
    EXPECT_EQ(rows(), (QStringList{"8", "7"}));
    EXPECT_EQ(reset.size(), 1);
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
        {
            // A change under way in another process is no damage.
            DisplayCodeStore meanwhile(nullptr);
            ASSERT_TRUE(meanwhile.openDatabase(documents.path()));
            EXPECT_EQ(meanwhile.databaseFile(), store.databaseFile());
            EXPECT_EQ(meanwhile.loadAll(), before);
        }
        child.kill(); // SIGKILL while the transaction is open
        ASSERT_TRUE(child.waitForFinished());
        EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);

        DisplayCodeStore reopened(nullptr);
        ASSERT_TRUE(reopened.openDatabase(documents.path()));
        EXPECT_EQ(reopened.loadAll(), before) << change.join(' ').toStdString();
    }
    EXPECT_EQ(corruptFolders(documents.path()), QStringList{});
    // The store stays usable afterwards.
    ASSERT_TRUE(store.remember("444"));
    EXPECT_EQ(codes(), (QStringList{"111", "222", "333", "444"}));
}

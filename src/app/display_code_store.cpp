/*
 * Keeps an ordered list of display codes in a one-table SQLite file, reached through a named Qt
 * connection that belongs to one store object. openDatabase has to come first; reads and changes
 * then pass through openBox, which creates the table when it is missing. The two editing methods
 * only supply an edit of a string list, and change loads the rows, applies that edit and writes
 * the whole list back. A failure reaches the caller as false, or as no list when reading.
 */
#include "app/display_code_store.h"

#include "app/logging.h"

#include <QDir>
#include <QJSEngine>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>

#include <atomic>

namespace quorvel {
namespace {

const QString kFolder = QStringLiteral("display_code_db");
const QString kBox = QStringLiteral("display_code");

// Qt keeps connections in a process-wide table keyed by name, so a second store using the same
// name would replace the first one's connection. The atomic counter gives each store its own
// suffix: 0, then 1, and so on.
QString nextConnectionName()
{
    static std::atomic<int> counter{0};
    return QStringLiteral("display_code_store_%1").arg(counter.fetch_add(1));
}

void logFailure(const QString &what, const QSqlError &error)
{
    appLogger().warning(QStringLiteral("DisplayCodeStore: %1 failed").arg(what), error.text());
}

} // namespace

DisplayCodeStore::DisplayCodeStore(QObject *parent)
    : QObject(parent), m_connection(nextConnectionName())
{
}

DisplayCodeStore::~DisplayCodeStore()
{
    if (QSqlDatabase::contains(m_connection)) {
        // The handle is a temporary that is gone by the end of this statement. Qt requires that no
        // handle to a connection is left when removeDatabase runs.
        QSqlDatabase::database(m_connection, false).close();
        QSqlDatabase::removeDatabase(m_connection);
    }
}

DisplayCodeStore &DisplayCodeStore::instance()
{
    static auto *store = new DisplayCodeStore(nullptr); // process lifetime
    return *store;
}

DisplayCodeStore *DisplayCodeStore::create(QQmlEngine *, QJSEngine *)
{
    // Without this the QML engine could take ownership of the object that create returns and
    // delete the process-wide store.
    QJSEngine::setObjectOwnership(&instance(), QJSEngine::CppOwnership);
    return &instance();
}

bool DisplayCodeStore::openDatabase(const QString &documentsDir)
{
    const QString documents = documentsDir.isEmpty()
                                  ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                                  : documentsDir;
    const QString folder = QDir(documents).filePath(kFolder);
    if (documents.isEmpty() || !QDir().mkpath(folder)) {
        appLogger().warning(QStringLiteral("DisplayCodeStore: no folder for the database"), folder);
        return false;
    }
    m_file = QDir(folder).filePath(kBox + QStringLiteral(".sqlite"));
    // The file opened next may have no table yet, so openBox has to run its check again.
    m_boxOpen = false;
    // Opening again reuses the registered connection. The false argument keeps Qt from opening it
    // with the previous file name before the new one is set.
    QSqlDatabase db = QSqlDatabase::contains(m_connection)
                          ? QSqlDatabase::database(m_connection, false)
                          : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    db.close();
    db.setDatabaseName(m_file);
    if (!db.open()) {
        logFailure(QStringLiteral("open ") + m_file, db.lastError());
        return false;
    }
    return true;
}

bool DisplayCodeStore::openBox()
{
    if (m_boxOpen && isOpen())
        return true;
    if (!QSqlDatabase::contains(m_connection))
        return false;
    QSqlDatabase db = QSqlDatabase::database(m_connection);
    if (!db.isOpen())
        return false;
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS display_code ("
                                   "position INTEGER PRIMARY KEY, code TEXT NOT NULL)"))) {
        logFailure(QStringLiteral("open the box"), query.lastError());
        return false;
    }
    m_boxOpen = true;
    return true;
}

bool DisplayCodeStore::isOpen() const
{
    return QSqlDatabase::contains(m_connection)
           && QSqlDatabase::database(m_connection, false).isOpen();
}

QString DisplayCodeStore::databaseFile() const { return m_file; }

std::optional<QStringList> DisplayCodeStore::loadAll()
{
    if (!openBox())
        return std::nullopt;
    QSqlQuery query(QSqlDatabase::database(m_connection));
    if (!query.exec(QStringLiteral("SELECT code FROM display_code ORDER BY position"))) {
        logFailure(QStringLiteral("read"), query.lastError());
        return std::nullopt;
    }
    QStringList codes;
    while (query.next())
        codes << query.value(0).toString();
    return codes;
}

QVariant DisplayCodeStore::loadAllCodes()
{
    const auto codes = loadAll();
    // Null marks a failed read, so QML can tell it from a stored list that is empty.
    return codes ? QVariant(*codes) : QVariant::fromValue(nullptr);
}

bool DisplayCodeStore::remember(const QString &code)
{
    return change("remember", [&code](QStringList &codes) {
        // Removing before appending keeps a code from appearing twice: with A, B, C stored,
        // remembering A gives B, C, A.
        codes.removeOne(code);
        codes.append(code);
    });
}

bool DisplayCodeStore::remove(const QString &code)
{
    return change("remove", [&code](QStringList &codes) { codes.removeOne(code); });
}

bool DisplayCodeStore::change(const char *what, const std::function<void(QStringList &)> &edit)
{
    if (!openBox())
        return false;
    QSqlDatabase db = QSqlDatabase::database(m_connection);
    const QString name = QString::fromLatin1(what);
    // BEGIN IMMEDIATE takes the write lock before the list is read, so two
    // writers cannot both rewrite from the same old list.
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
        logFailure(name, query.lastError());
        return false;
    }
    // Logs the cause, undoes the transaction and yields false, so each failing step below can
    // return its result directly.
    auto rollback = [&](const QSqlError &error) {
        logFailure(name, error);
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        return false;
    };
    QStringList codes;
    if (!query.exec(QStringLiteral("SELECT code FROM display_code ORDER BY position")))
        return rollback(query.lastError());
    while (query.next())
        codes << query.value(0).toString();
    edit(codes);
    if (!query.exec(QStringLiteral("DELETE FROM display_code")))
        return rollback(query.lastError());
    if (m_insideChange)
        m_insideChange();
    if (!query.prepare(QStringLiteral("INSERT INTO display_code (position, code) VALUES (?, ?)")))
        return rollback(query.lastError());
    // Positions are renumbered from 0 without gaps: removing B from A=0, B=1, C=2 leaves A=0, C=1.
    // The primary key on position means the old rows must be gone by now.
    for (int i = 0; i < codes.size(); ++i) {
        query.addBindValue(i);
        query.addBindValue(codes.at(i));
        if (!query.exec())
            return rollback(query.lastError());
    }
    if (!query.exec(QStringLiteral("COMMIT")))
        return rollback(query.lastError());
    return true;
}

} // namespace quorvel

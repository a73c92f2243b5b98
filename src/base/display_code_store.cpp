/*
 * Keeps display codes in an SQLite file, oldest first, and falls back to a database in memory when
 * the file cannot be used. openDatabase() must come first; the table itself is made on first use
 * by openBox(). Each change rewrites the whole list in one transaction and then emits
 * savedCodesChanged, which the list model follows. Damage, whether found on opening or later,
 * moves the folder aside and starts an empty database, and an interrupted change is tried once
 * more there.
 */
#include "base/display_code_store.h"

#include "base/logging.h"
#include "base/private_files.h"
#include "base/qml_singletons.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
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

QString nextConnectionName()
{
    // Qt keeps connections by name and replaces one that is added again under the same name, so
    // each store needs its own.
    static std::atomic<int> counter{0};
    return QStringLiteral("display_code_store_%1").arg(counter.fetch_add(1));
}

void logFailure(const QString &what, const QSqlError &error)
{
    appLogger().warning(QStringLiteral("DisplayCodeStore: %1 failed").arg(what), error.text());
}

// SQLite's primary result codes that mean the file is not a sound database.
constexpr int kSqliteCorrupt = 11;
constexpr int kSqliteCantOpen = 14;
constexpr int kSqliteNotADatabase = 26;

bool isDamage(const QSqlError &error)
{
    // The low byte of an extended SQLite code is its primary code: 779 & 0xff is 11, which is
    // corrupt. An error without a number reads as 0 and is no damage.
    const int code = error.nativeErrorCode().toInt() & 0xff;
    return code == kSqliteCorrupt || code == kSqliteNotADatabase;
}

enum class FileCheck { sound, damaged, unusable };

// Opens the file and reads all of it once (which also rolls back what a
// process killed in a change left). Damaged: SQLite cannot open or read it as
// a database, or finds it inconsistent. Unusable: another failure (busy,
// input/output), which says nothing against the file.
FileCheck openAndCheck(QSqlDatabase &db, const QString &file, QString *problem)
{
    // The name takes effect on the next open, so callers close the connection first.
    db.setDatabaseName(file);
    if (!db.open()) {
        *problem = db.lastError().text();
        // A file that exists but does not open counts as damaged. If there is none, the trouble
        // lies elsewhere and nothing needs moving aside.
        return QFileInfo::exists(file) ? FileCheck::damaged : FileCheck::unusable;
    }
    // SQLite gives its journal files the database file's mode.
    for (const char *suffix : {"", "-journal", "-wal", "-shm"})
        makePrivateFile(file + QLatin1String(suffix));
    // SQLite reads little when it opens a file, so a file that is no database may show itself only
    // in this query.
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("PRAGMA quick_check"))) {
        *problem = query.lastError().text();
        // "Cannot open" counts as damage only in this check; isDamage() leaves it out, so the same
        // code during later use does not replace the database.
        const bool damaged = isDamage(query.lastError())
                             || (query.lastError().nativeErrorCode().toInt() & 0xff) == kSqliteCantOpen;
        return damaged ? FileCheck::damaged : FileCheck::unusable;
    }
    QStringList findings;
    while (query.next())
        findings << query.value(0).toString();
    // A sound database answers with the single row "ok". Otherwise the rows name the problems, and
    // the first three are enough for the log.
    if (findings == QStringList{QStringLiteral("ok")})
        return FileCheck::sound;
    *problem = findings.mid(0, 3).join(QStringLiteral("; "));
    if (problem->isEmpty())
        *problem = query.lastError().text();
    return FileCheck::damaged;
}

// Renames the folder to "<folder>.corrupt-<time>" (UTC), with its journal, so
// nothing of the damaged database is replayed into the new one. The new name,
// or empty when the folder could not be moved.
QString moveAside(const QString &folder)
{
    // The time is written without colons, which Windows does not allow in file names.
    const QString stem = folder + QStringLiteral(".corrupt-")
                         + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    // A second move within the same second gets "-2" after the name, the next one "-3".
    QString target = stem;
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = stem + QStringLiteral("-%1").arg(n);
    return QDir().rename(folder, target) ? target : QString();
}

} // namespace

DisplayCodeStore::DisplayCodeStore(QObject *parent)
    : QObject(parent), m_connection(nextConnectionName())
{
    // The model calls loadAll() while it is being built, so m_connection must be set by then. No
    // connection is registered yet, and it starts empty.
    m_codes = new DisplayCodeListModel(*this, this);
}

DisplayCodeStore::~DisplayCodeStore()
{
    if (QSqlDatabase::contains(m_connection)) {
        // The temporary handle is gone after this statement; removeDatabase() warns about a
        // connection that is still in use.
        QSqlDatabase::database(m_connection, false).close();
        QSqlDatabase::removeDatabase(m_connection);
    }
}

DisplayCodeStore &DisplayCodeStore::instance()
{
    static auto *store = new DisplayCodeStore(nullptr); // process lifetime
    return *store;
}

DisplayCodeStore *DisplayCodeStore::create(QQmlEngine *engine, QJSEngine *)
{
    return providedQmlSingletonAs<DisplayCodeStore>(engine, "DisplayCodeStore");
}

bool DisplayCodeStore::openDatabase(const QString &documentsDir)
{
    const bool opened = openDatabaseFile(documentsDir);
    // Emitted on failure as well, so the list drops codes of a database that was open before.
    Q_EMIT savedCodesChanged();
    return opened;
}

bool DisplayCodeStore::openDatabaseFile(const QString &documentsDir)
{
    const QString documents = documentsDir.isEmpty()
                                  ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                                  : documentsDir;
    m_folder = QDir(documents).filePath(kFolder);
    // The store can be opened again with another folder, so the state of the last opening is
    // cleared first.
    m_boxOpen = false;
    m_file.clear();
    QSqlDatabase db = QSqlDatabase::contains(m_connection)
                          ? QSqlDatabase::database(m_connection, false)
                          : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    db.close();
    if (documents.isEmpty() || !makePrivateFolder(m_folder))
        return openInMemory(db, QStringLiteral("no folder for the database"), m_folder);

    const QString file = QDir(m_folder).filePath(kBox + QStringLiteral(".sqlite"));
    QString problem;
    const FileCheck check = openAndCheck(db, file, &problem);
    if (check == FileCheck::damaged)
        return replaceDamaged(problem);
    if (check != FileCheck::sound) {
        db.close();
        // The file is left where it is: a busy or unreadable one may be fine at the next start.
        return openInMemory(db, QStringLiteral("the database cannot be used"), file + QStringLiteral(": ") + problem);
    }
    // Set only for a checked file. An empty m_file tells recoverFrom() that there is nothing on
    // disk to replace.
    m_file = file;
    return true;
}

bool DisplayCodeStore::replaceDamaged(const QString &problem)
{
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    // Closed before the folder is renamed, as Windows refuses to move a folder with an open file
    // in it.
    db.close();
    m_boxOpen = false;
    const QString file = QDir(m_folder).filePath(kBox + QStringLiteral(".sqlite"));
    m_file.clear();
    const QString aside = moveAside(m_folder);
    if (aside.isEmpty())
        return openInMemory(db, QStringLiteral("the database is damaged and cannot be moved aside"),
                            file + QStringLiteral(": ") + problem);
    appLogger().warning(QStringLiteral("DisplayCodeStore: the database was damaged; it is moved aside and "
                                       "the saved-codes list starts empty"),
                        problem + QStringLiteral("; moved to ") + aside);
    m_setAside = aside;
    Q_EMIT savedCodesSetAside(aside);
    QString again;
    // The folder has just been renamed away, so it is made anew before the empty database is
    // opened in it.
    if (makePrivateFolder(m_folder) && openAndCheck(db, file, &again) == FileCheck::sound) {
        m_file = file;
        return true;
    }
    db.close();
    return openInMemory(db, QStringLiteral("the database cannot be used"), file + QStringLiteral(": ") + again);
}

bool DisplayCodeStore::recoverFrom(const QSqlError &error)
{
    if (!isDamage(error) || m_file.isEmpty())
        return false;
    // The box is opened here too, so the caller can go straight on with the new database. The
    // signal follows even if this fails, as the old codes are gone either way.
    const bool reopened = replaceDamaged(error.text()) && openBox();
    Q_EMIT savedCodesChanged();
    return reopened;
}

// Returns true when the database in memory opens, so a true result of openDatabase() does not mean
// that codes are saved; an empty databaseFile() shows the difference.
bool DisplayCodeStore::openInMemory(QSqlDatabase &db, const QString &why, const QString &detail)
{
    appLogger().warning(
        QStringLiteral("DisplayCodeStore: %1; codes are kept until the program ends, not saved").arg(why), detail);
    db.setDatabaseName(QStringLiteral(":memory:"));
    if (!db.open()) {
        logFailure(QStringLiteral("open in memory"), db.lastError());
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
    // Unlike the calls that pass false, this one tries to open a closed connection.
    QSqlDatabase db = QSqlDatabase::database(m_connection);
    if (!db.isOpen())
        return false;
    QSqlQuery query(db);
    // Harmless on an existing table, so it can run again after each opening. `position` holds the
    // order of the codes.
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

// An empty list means that there are no codes; nullopt means that they could not be read.
std::optional<QStringList> DisplayCodeStore::loadAll()
{
    if (!openBox())
        return std::nullopt;
    QStringList codes;
    QSqlError error;
    {
        // The inner block ends the query before recoverFrom() closes the database under it.
        QSqlQuery query(QSqlDatabase::database(m_connection));
        if (query.exec(QStringLiteral("SELECT code FROM display_code ORDER BY position"))) {
            while (query.next())
                codes << query.value(0).toString();
        }
        error = query.lastError(); // also a page that fails part-way through
    }
    if (!error.isValid())
        return codes;
    // Damaged since it was opened: the new database holds no codes.
    if (recoverFrom(error))
        return QStringList{};
    logFailure(QStringLiteral("read"), error);
    return std::nullopt;
}

bool DisplayCodeStore::remember(const QString &code)
{
    return change("remember", [&code](QStringList &codes) {
        // Taking the code out first keeps it unique and makes it the newest: A, B, C becomes B, C,
        // A when A is remembered again.
        codes.removeOne(code);
        codes.append(code);
    });
}

bool DisplayCodeStore::remove(const QString &code)
{
    // A code that is not in the list is no failure: the same list is written back and the signal
    // still goes out.
    return change("remove", [&code](QStringList &codes) { codes.removeOne(code); });
}

// `edit` can run twice, the second time on the new, empty list, so it must depend on nothing but
// the list it is given.
bool DisplayCodeStore::change(const char *what, const std::function<void(QStringList &)> &edit)
{
    if (!openBox())
        return false;
    const auto error = changeOnce(edit);
    if (!error)
        return true;
    // Damaged since it was opened: the change goes to the new database.
    if (recoverFrom(*error) && !changeOnce(edit))
        return true;
    // If the second try fails too, the first error is the one logged.
    logFailure(QString::fromLatin1(what), *error);
    return false;
}

std::optional<QSqlError> DisplayCodeStore::changeOnce(const std::function<void(QStringList &)> &edit)
{
    QSqlDatabase db = QSqlDatabase::database(m_connection);
    // BEGIN IMMEDIATE takes the write lock before the list is read, so two
    // writers cannot both rewrite from the same old list.
    QSqlQuery query(db);
    // Nothing has begun when this fails, for example while another writer holds the lock, so there
    // is nothing to roll back.
    if (!query.exec(QStringLiteral("BEGIN IMMEDIATE")))
        return query.lastError();
    auto rollback = [&](const QSqlError &error) {
        // The unfinished SELECT is ended first, so that it does not stand in the way of the
        // rollback.
        query.finish();
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
        return error;
    };
    QStringList codes;
    if (!query.exec(QStringLiteral("SELECT code FROM display_code ORDER BY position")))
        return rollback(query.lastError());
    while (query.next())
        codes << query.value(0).toString();
    // next() also returns false on an error. Without this test a list read half-way would be
    // written back and the other codes lost.
    if (query.lastError().isValid())
        return rollback(query.lastError());
    edit(codes);
    // All rows go and come back numbered from 0, so the positions have no gaps. Until the commit
    // the old rows can still be restored.
    if (!query.exec(QStringLiteral("DELETE FROM display_code")))
        return rollback(query.lastError());
    // At this point the table is empty inside the open transaction, so a process that ends here
    // leaves a change to be rolled back.
    if (m_insideChange)
        m_insideChange();
    if (!query.prepare(QStringLiteral("INSERT INTO display_code (position, code) VALUES (?, ?)")))
        return rollback(query.lastError());
    for (int i = 0; i < codes.size(); ++i) {
        // After each exec() addBindValue() starts again at the first placeholder.
        query.addBindValue(i);
        query.addBindValue(codes.at(i));
        if (!query.exec())
            return rollback(query.lastError());
    }
    if (!query.exec(QStringLiteral("COMMIT")))
        return rollback(query.lastError());
    // Emitted after the commit, so a listener that reads the list at once sees the new one.
    Q_EMIT savedCodesChanged();
    return std::nullopt;
}

} // namespace quorvel

#pragma once
// The display codes of receivers the sender has reached, oldest first, each at
// most once, in a SQLite file "display_code_db/display_code.sqlite" under the
// user's documents folder (the "display_code" box: one table of ordered codes).
//
// Every change rewrites the list inside one transaction, so a process that dies
// half-way leaves the previous list intact.
//
// A database that SQLite cannot open or finds damaged, at start (a quick
// check reads all of it) or on a later read or write, is moved aside with its
// folder as "display_code_db.corrupt-<time>" and a new, empty one takes its
// place; a WARNING says so, and a change that met the damage is made in the
// new one. Where no database file can be used at all (no documents folder,
// "Documents" being a file, the folder read-only), the codes are kept in
// memory for the run and the WARNING says they are not saved.
//
// QML reads the list through `codes`, a list model that follows every change.

#include "base/display_code_list_model.h"

#include <QObject>
#include <QSqlError>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class QJSEngine;
class QQmlEngine;
class QSqlDatabase;

namespace quorvel {

class DisplayCodeStore : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // The stored codes, newest first.
    Q_PROPERTY(quorvel::DisplayCodeListModel *codes READ codes CONSTANT)
    // Where the damaged database was last moved aside in this run; "" when never.
    Q_PROPERTY(QString setAsideFolder READ setAsideFolder NOTIFY savedCodesSetAside)

public:
    explicit DisplayCodeStore(QObject *parent);
    ~DisplayCodeStore() override;
    static DisplayCodeStore &instance();
    static DisplayCodeStore *create(QQmlEngine *, QJSEngine *);

    // Opens the database in "display_code_db" below the documents folder (the
    // user's when empty), or one in memory (logged). False only when not even
    // that can be opened.
    bool openDatabase(const QString &documentsDir = {});
    // Opens the "display_code" box when it is not open yet; false when it cannot.
    bool openBox();
    bool isOpen() const;
    // The database file; empty when the codes are kept in memory.
    QString databaseFile() const;

    // Moves the code to the end of the list (adds it when new).
    Q_INVOKABLE bool remember(const QString &code);
    // Removes the code when it is stored.
    Q_INVOKABLE bool remove(const QString &code);
    // The stored codes, oldest first; none when no box could be opened.
    std::optional<QStringList> loadAll();
    DisplayCodeListModel *codes() const { return m_codes; }
    QString setAsideFolder() const { return m_setAside; }

    // Called inside every change's transaction, after the old list has been
    // cleared and before the new one is committed. For tests only.
    void setInsideChangeHook(std::function<void()> hook) { m_insideChange = std::move(hook); }

Q_SIGNALS:
    // A change was committed, or the database was (re)opened.
    void savedCodesChanged();
    // The database could not be read; it was moved to `folder` and the list
    // starts empty.
    void savedCodesSetAside(const QString &folder);

private:
    bool openDatabaseFile(const QString &documentsDir);
    bool openInMemory(QSqlDatabase &db, const QString &why, const QString &detail);
    // Moves the damaged database aside and opens a new one (or one in memory).
    bool replaceDamaged(const QString &problem);
    // After a failed read or write: true when the error was damage and a new
    // database is open in place of the damaged one.
    bool recoverFrom(const QSqlError &error);
    bool change(const char *what, const std::function<void(QStringList &)> &edit);
    // One attempt at a change; its error, if any, after rolling back.
    std::optional<QSqlError> changeOnce(const std::function<void(QStringList &)> &edit);

    QString m_connection;
    QString m_folder;
    QString m_file;
    QString m_setAside;
    bool m_boxOpen = false;
    std::function<void()> m_insideChange;
    DisplayCodeListModel *m_codes = nullptr;
};

} // namespace quorvel

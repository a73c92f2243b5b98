#pragma once
// The display codes of receivers the sender has reached, oldest first, each at
// most once, in a SQLite file "display_code_db/display_code.sqlite" under the
// user's documents folder (the "display_code" box: one table of ordered codes).
//
// Every change rewrites the list inside one transaction, so a process that dies
// half-way leaves the previous list intact.

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class QJSEngine;
class QQmlEngine;

namespace quorvel {

class DisplayCodeStore : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit DisplayCodeStore(QObject *parent);
    ~DisplayCodeStore() override;
    static DisplayCodeStore &instance();
    static DisplayCodeStore *create(QQmlEngine *, QJSEngine *);

    // Opens the database in "display_code_db" below the documents folder (the
    // user's when empty). False with a logged reason when that fails.
    bool openDatabase(const QString &documentsDir = {});
    // Opens the "display_code" box when it is not open yet; false when it cannot.
    bool openBox();
    bool isOpen() const;
    QString databaseFile() const;

    // Moves the code to the end of the list (adds it when new).
    Q_INVOKABLE bool remember(const QString &code);
    // Removes the code when it is stored.
    Q_INVOKABLE bool remove(const QString &code);
    // The stored codes, oldest first; none when no box could be opened.
    std::optional<QStringList> loadAll();
    // For QML: the list, or null when no box could be opened.
    Q_INVOKABLE QVariant loadAllCodes();

    // Called inside every change's transaction, after the old list has been
    // cleared and before the new one is committed. For tests only.
    void setInsideChangeHook(std::function<void()> hook) { m_insideChange = std::move(hook); }

private:
    bool change(const char *what, const std::function<void(QStringList &)> &edit);

    QString m_connection;
    QString m_file;
    bool m_boxOpen = false;
    std::function<void()> m_insideChange;
};

} // namespace quorvel

#pragma once
// The saved display codes as a list for QML: newest first, as the saved-codes
// list shows them, with one role "code". It follows its store: a remembered
// code comes to the top, a removed one goes, and (re)opening the database
// shows what it holds. Without an open box the list is empty.

#include <QAbstractListModel>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace quorvel {

class DisplayCodeStore;

class DisplayCodeListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { CodeRole = Qt::UserRole + 1 };

    explicit DisplayCodeListModel(DisplayCodeStore &store, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_codes.size()); }
    // Newest first.
    const QStringList &codes() const { return m_codes; }

Q_SIGNALS:
    void countChanged();

private:
    void reload();

    DisplayCodeStore &m_store;
    QStringList m_codes;
};

} // namespace quorvel

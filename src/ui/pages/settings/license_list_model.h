#pragma once
// The licence list of the legal page: the entries of licenseEntries() whose
// name is not one of those to leave out, in the list's order.

#include <QAbstractListModel>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace quorvel {

class LicenseListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QStringList leaveOut READ leaveOut WRITE setLeaveOut NOTIFY leaveOutChanged)
    Q_PROPERTY(int count READ count NOTIFY leaveOutChanged)

public:
    enum Role { NameRole = Qt::UserRole + 1, EntryIndexRole };

    explicit LicenseListModel(QObject *parent = nullptr);

    QStringList leaveOut() const { return m_leaveOut; }
    void setLeaveOut(const QStringList &names);
    int count() const { return static_cast<int>(m_rows.size()); }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void leaveOutChanged();

private:
    void rebuild();

    QStringList m_leaveOut;
    QList<int> m_rows; // indices into licenseEntries()
};

} // namespace quorvel

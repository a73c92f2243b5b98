/*
 * Offers the licence list to views as rows that hold indices into licenseEntries() rather than
 * copies. rebuild() skips the names in m_leaveOut, and data() goes from row to index to entry.
 * Once a name is left out, row numbers and entry indices differ, so EntryIndexRole gives the index
 * that licenseEntryAt() expects.
 */
#include "ui/pages/settings/license_list_model.h"

#include "ui/pages/settings/license_entries.h"

namespace quorvel {

LicenseListModel::LicenseListModel(QObject *parent) : QAbstractListModel(parent) { rebuild(); }

void LicenseListModel::setLeaveOut(const QStringList &names)
{
    if (names == m_leaveOut)
        return;
    // The rows may change only between the two reset calls; the signal comes last so that bindings
    // on count read the new size.
    beginResetModel();
    m_leaveOut = names;
    rebuild();
    endResetModel();
    Q_EMIT leaveOutChanged();
}

void LicenseListModel::rebuild()
{
    m_rows.clear();
    const QList<LicenseEntry> &entries = licenseEntries();
    for (int i = 0; i < entries.size(); ++i) {
        if (!m_leaveOut.contains(entries[i].name))
            m_rows.append(i);
    }
}

int LicenseListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant LicenseListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const int entry = m_rows[index.row()];
    switch (role) {
    case NameRole:
    case Qt::DisplayRole:
        return licenseEntries()[entry].name;
    case EntryIndexRole:
        return entry;
    default:
        return {};
    }
}

QHash<int, QByteArray> LicenseListModel::roleNames() const
{
    return {{NameRole, "name"}, {EntryIndexRole, "entryIndex"}};
}

} // namespace quorvel

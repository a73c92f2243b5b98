/*
 * Mirrors the store's codes in reverse order and turns each change into the smallest row operation
 * that explains it. The store's savedCodesChanged signal leads to reload(), which compares the
 * fresh list with the held one, so views can keep their state instead of being reset.
 */
#include "base/display_code_list_model.h"

#include "base/display_code_store.h"

#include <algorithm>

namespace quorvel {

DisplayCodeListModel::DisplayCodeListModel(DisplayCodeStore &store, QObject *parent)
    : QAbstractListModel(parent), m_store(store)
{
    connect(&m_store, &DisplayCodeStore::savedCodesChanged, this, &DisplayCodeListModel::reload);
    // Loads what the store already holds; without an open box this gives an empty list.
    reload();
}

int DisplayCodeListModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat, so a valid parent, which is itself a row, has no children.
    return parent.isValid() ? 0 : count();
}

QVariant DisplayCodeListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    if (role == CodeRole || role == Qt::DisplayRole)
        return m_codes.at(index.row());
    return {};
}

QHash<int, QByteArray> DisplayCodeListModel::roleNames() const { return {{CodeRole, "code"}}; }

// The store changes one code at a time: a remembered code is inserted at or
// moved to the top, a removed one leaves its row. Any other difference (the
// database reopened) resets the list.
void DisplayCodeListModel::reload()
{
    // Reading can find the database damaged, and the store then emits savedCodesChanged, which
    // runs a nested reload(). For that reason the held list is compared and counted only after
    // this call.
    QStringList fresh = m_store.loadAll().value_or(QStringList{});
    std::reverse(fresh.begin(), fresh.end());
    if (fresh == m_codes)
        return;

    const qsizetype oldCount = m_codes.size();
    if (fresh.size() + 1 == oldCount) {
        // With C, B, A held and C, A fresh, the first difference is at row 1 and the rest matches
        // after skipping B, so row 1 goes. If all fresh codes match, it is the last row.
        const auto mismatch = std::mismatch(fresh.cbegin(), fresh.cend(), m_codes.cbegin());
        const int row = int(mismatch.second - m_codes.cbegin());
        if (std::equal(mismatch.first, fresh.cend(), mismatch.second + 1)) {
            beginRemoveRows({}, row, row);
            m_codes = fresh;
            endRemoveRows();
            Q_EMIT countChanged();
            return;
        }
    }
    if (!fresh.isEmpty()) {
        // With B, A held and C, B, A fresh, C is not found and is inserted. With C, B, A held and
        // A, C, B fresh, A is found at row 2 and moves to the top.
        const int from = int(m_codes.indexOf(fresh.first()));
        QStringList rest = m_codes;
        if (from >= 0)
            rest.removeAt(from);
        if (rest == fresh.mid(1)) {
            if (from < 0) {
                beginInsertRows({}, 0, 0);
                m_codes = fresh;
                endInsertRows();
                Q_EMIT countChanged();
            } else {
                // `from` is above 0 here, because 0 would mean equal lists, which returned
                // earlier. Qt rejects a move onto the same place.
                beginMoveRows({}, from, from, {}, 0);
                m_codes = fresh;
                endMoveRows();
            }
            return;
        }
    }
    beginResetModel();
    m_codes = fresh;
    endResetModel();
    if (m_codes.size() != oldCount)
        Q_EMIT countChanged();
}

} // namespace quorvel

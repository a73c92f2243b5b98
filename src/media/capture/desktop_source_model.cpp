/*
 * Keeps a filtered list of the desktop's screens and windows in step with the platform list and
 * serves their thumbnails to QML. A change signal arms a short timer, whose update() enumerates
 * again, compares by id with the previous list, adjusts the rows and then emits the signals;
 * load() and refresh() call update() directly and renew thumbnails. Rows hold ids, which
 * m_indexById resolves to entries of m_all, so those two must be replaced together. Thumbnails
 * live both in m_all and in a mutex-guarded store shared with the image provider.
 */
#include "media/capture/desktop_source_model.h"

#include "base/logging.h"
#include "base/stack_trace.h"
#include "media/capture/desktop_source_list.h"

#include <QMutexLocker>
#include <QQmlEngine>
#include <QSet>
#include <QTimer>

namespace quorvel {

QImage DesktopThumbnailStore::image(const QString &id) const
{
    QMutexLocker lock(&m_mutex);
    // QImage shares its pixels implicitly, so this copy is cheap and stays valid after a later
    // set() or remove(). An unknown id gives a null image.
    return m_images.value(id);
}

void DesktopThumbnailStore::set(const QString &id, const QImage &image)
{
    QMutexLocker lock(&m_mutex);
    m_images.insert(id, image);
}

void DesktopThumbnailStore::remove(const QString &id)
{
    QMutexLocker lock(&m_mutex);
    m_images.remove(id);
}

DesktopSourceImageProvider::DesktopSourceImageProvider(std::shared_ptr<DesktopThumbnailStore> store)
    : QQuickImageProvider(QQuickImageProvider::Image), m_store(std::move(store))
{
}

QImage DesktopSourceImageProvider::requestImage(const QString &id, QSize *size,
                                                const QSize &requestedSize)
{
    // The part after "?" only makes the URL change with each new thumbnail.
    QImage image = m_store->image(id.section(QLatin1Char('?'), 0, 0));
    // A 480x270 thumbnail requested at 100x100 becomes 100x56. A request with a zero side counts
    // as empty and gets the stored size.
    if (!image.isNull() && requestedSize.isValid() && !requestedSize.isEmpty())
        image = image.scaled(requestedSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (size)
        *size = image.size();
    return image;
}

DesktopSourceModel::DesktopSourceModel(std::unique_ptr<DesktopSourceList> list, QObject *parent)
    : DesktopSourcesFacade(parent),
      m_list(std::move(list)),
      m_thumbnails(std::make_shared<DesktopThumbnailStore>())
{
    connect(m_list.get(), &DesktopSourceList::changed, this, &DesktopSourceModel::scheduleUpdate);
    // No source has a thumbnail yet, so this grabs them even with renewal off. If the listing
    // fails, the model starts empty.
    update(false);
}

DesktopSourceModel::~DesktopSourceModel() = default;

int DesktopSourceModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rowIds.size());
}

QVariant DesktopSourceModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rowIds.size())
        return {};
    const QString &id = m_rowIds.at(index.row());
    const auto found = m_indexById.constFind(id);
    if (found == m_indexById.constEnd())
        return {};
    const DesktopSource &source = m_all.at(*found);
    switch (role) {
    case Qt::DisplayRole:
    case NameRole:
        return source.name;
    case IdRole:
        return source.id;
    case KindRole:
        return int(source.kind);
    case ThumbnailRole:
        return thumbnailUrl(id);
    default:
        return {};
    }
}

QHash<int, QByteArray> DesktopSourceModel::roleNames() const
{
    return {{IdRole, "sourceId"}, {NameRole, "name"}, {KindRole, "kind"},
            {ThumbnailRole, "thumbnail"}};
}

void DesktopSourceModel::setKindFilter(int kind)
{
    if (kind == m_kindFilter)
        return;
    beginResetModel();
    m_kindFilter = kind;
    m_rowIds.clear();
    for (const DesktopSource &source : std::as_const(m_all)) {
        if (passesFilter(source))
            m_rowIds.append(source.id);
    }
    endResetModel();
    Q_EMIT kindFilterChanged();
    Q_EMIT countChanged();
    // Sources hidden until now may not have a thumbnail yet.
    for (int i = 0; i < m_all.size(); ++i) {
        if (passesFilter(m_all[i]) && m_all[i].thumbnail.isNull())
            grabThumbnail(i);
    }
}

bool DesktopSourceModel::load()
{
    // A timer already running finds the flag cleared and does nothing, since the update below
    // covers its work.
    m_updateScheduled = false;
    QString error;
    if (update(true, &error))
        return true;
    appLogger().severe(QStringLiteral("Failed to capture desktop"), error, currentStackTrace(1));
    return false;
}

void DesktopSourceModel::refresh()
{
    m_updateScheduled = false;
    QString error;
    if (!update(true, &error))
        appLogger().fine(QStringLiteral("The desktop could not be listed again: ") + error);
}

DesktopSource DesktopSourceModel::source(const QString &id) const
{
    const auto found = m_indexById.constFind(id);
    return found == m_indexById.constEnd() ? DesktopSource{} : m_all.at(*found);
}

QString DesktopSourceModel::thumbnailUrl(const QString &id) const
{
    const auto found = m_indexById.constFind(id);
    if (found == m_indexById.constEnd() || m_all.at(*found).thumbnail.isNull())
        return {};
    return QStringLiteral("image://%1/%2?%3")
        .arg(QLatin1String(DesktopSourceImageProvider::kProviderId), id)
        .arg(m_generation.value(id));
}

bool DesktopSourceModel::passesFilter(const DesktopSource &source) const
{
    return m_kindFilter == 0 || int(source.kind) == m_kindFilter;
}

void DesktopSourceModel::scheduleUpdate()
{
    // A burst of desktop changes (a window mapped, named and stacked) makes
    // one update.
    if (m_updateScheduled)
        return;
    m_updateScheduled = true;
    // The delay counts from the first change of a burst and is not extended by later ones, so
    // steady activity cannot postpone the update for ever.
    QTimer::singleShot(20, this, [this] {
        if (!m_updateScheduled)
            return;
        m_updateScheduled = false;
        update(false);
    });
}

std::optional<QList<DesktopSource>> DesktopSourceModel::listNow(SourceKind kind, QString *error) const
{
    std::optional<QList<DesktopSource>> listed = m_list->enumerate(error);
    if (listed)
        listed->removeIf([kind](const DesktopSource &source) { return source.kind != kind; });
    return listed;
}

bool DesktopSourceModel::update(bool renewThumbnails, QString *error)
{
    std::optional<QList<DesktopSource>> listed = m_list->enumerate(error);
    if (!listed)
        return false; // the sources listed before stay
    QList<DesktopSource> next = std::move(*listed);
    QHash<QString, int> nextIndex;
    for (int i = 0; i < next.size(); ++i)
        nextIndex.insert(next[i].id, i);

    // These cover hidden sources as well; the row lists further down respect the filter.
    QStringList added, removed, renamed;
    for (DesktopSource &source : next) {
        const auto old = m_indexById.constFind(source.id);
        if (old == m_indexById.constEnd()) {
            added.append(source.id);
            continue;
        }
        // A fresh listing carries no thumbnails. Without this copy each update would grab them all
        // again.
        source.thumbnail = m_all.at(*old).thumbnail;
        if (m_all.at(*old).name != source.name)
            renamed.append(source.id);
    }
    for (const DesktopSource &source : std::as_const(m_all)) {
        if (!nextIndex.contains(source.id))
            removed.append(source.id);
    }

    QStringList nextRows;
    for (const DesktopSource &source : std::as_const(next)) {
        if (passesFilter(source))
            nextRows.append(source.id);
    }
    // The ids present before and after, in the old and the new order. Rows 0, 1, 70 becoming 0,
    // 70, 1 differ and need a reset; 0, 1, 70 becoming 0, 70, 90 gives 0, 70 on both sides and can
    // be done row by row.
    QStringList keptOld, keptNew;
    for (const QString &id : std::as_const(m_rowIds)) {
        if (nextIndex.contains(id))
            keptOld.append(id);
    }
    for (const QString &id : std::as_const(nextRows)) {
        if (m_indexById.contains(id))
            keptNew.append(id);
    }

    const int oldCount = int(m_rowIds.size());
    if (keptOld != keptNew) {
        // The platform reordered sources that stay: show the new order whole.
        beginResetModel();
        m_all = next;
        m_indexById = nextIndex;
        m_rowIds = nextRows;
        endResetModel();
    } else {
        // Rows go and come one by one, so views keep their place.
        for (int row = int(m_rowIds.size()) - 1; row >= 0; --row) {
            if (nextIndex.contains(m_rowIds[row]))
                continue;
            beginRemoveRows({}, row, row);
            m_rowIds.removeAt(row);
            endRemoveRows();
        }
        // Swapped between removals and insertions: the remaining rows exist in both lists, and the
        // rows to come exist just in the new one.
        m_all = next;
        m_indexById = nextIndex;
        // The remaining rows are now a subsequence of nextRows, so one forward pass completes
        // them: with 0, 70 and the target 0, 1, 70, row 1 mismatches, "1" goes in there, and 70
        // then matches at row 2. This relies on unique ids.
        for (int row = 0; row < nextRows.size(); ++row) {
            if (row < m_rowIds.size() && m_rowIds[row] == nextRows[row])
                continue;
            beginInsertRows({}, row, row);
            m_rowIds.insert(row, nextRows[row]);
            endInsertRows();
        }
        for (const QString &id : std::as_const(renamed)) {
            const int row = int(m_rowIds.indexOf(id));
            if (row >= 0)
                Q_EMIT dataChanged(index(row), index(row), {NameRole, Qt::DisplayRole});
        }
    }

    // Signals about sources wait until the list, rows and store agree, so a handler calling
    // source() sees the new state; for a removed id it gets a default DesktopSource.
    for (const QString &id : std::as_const(removed)) {
        m_thumbnails->remove(id);
        m_generation.remove(id);
    }
    if (oldCount != m_rowIds.size())
        Q_EMIT countChanged();
    for (const QString &id : std::as_const(removed))
        Q_EMIT sourceRemoved(id);
    for (const QString &id : std::as_const(added))
        Q_EMIT sourceAdded(id);
    for (const QString &id : std::as_const(renamed))
        Q_EMIT sourceNameChanged(id);

    // Failed grabs do not fail the update: a source left without a picture is tried again by the
    // next one.
    for (int i = 0; i < m_all.size(); ++i) {
        if (passesFilter(m_all[i]) && (renewThumbnails || m_all[i].thumbnail.isNull()))
            grabThumbnail(i);
    }
    return true;
}

void DesktopSourceModel::grabThumbnail(int sourceIndex)
{
    DesktopSource &source = m_all[sourceIndex];
    const QImage image = m_list->grabThumbnail(source, kThumbnailSize);
    // The previous thumbnail and its URL stay in use when the source cannot be read at the moment.
    if (image.isNull())
        return;
    source.thumbnail = image;
    // The store is filled before dataChanged goes out, because a view may request the new URL at
    // once.
    m_thumbnails->set(source.id, image);
    m_generation[source.id] += 1;
    const int row = int(m_rowIds.indexOf(source.id));
    if (row >= 0)
        Q_EMIT dataChanged(index(row), index(row), {ThumbnailRole});
    Q_EMIT thumbnailChanged(source.id);
}

} // namespace quorvel

#pragma once
// The screens and windows the source dialog offers, as a list model that
// follows the desktop: sources appear, vanish and are renamed as the platform
// reports changes, and load() or refresh() enumerates again and renews the
// thumbnails.
// Thumbnails reach QML as "image://desktop-sources/<id>?<generation>".

#include "common/desktop_source.h"
#include "media/source_dialog_facades.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QStringList>
#include <QQuickImageProvider>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

class QQmlEngine;
class QJSEngine;

namespace quorvel {

class DesktopSourceList;

// Thumbnails by source id, shared with the image provider, which QML may call
// from its image-loading thread.
class DesktopThumbnailStore
{
public:
    QImage image(const QString &id) const;
    void set(const QString &id, const QImage &image);
    void remove(const QString &id);

private:
    mutable QMutex m_mutex;
    QHash<QString, QImage> m_images;
};

class DesktopSourceImageProvider : public QQuickImageProvider
{
public:
    static constexpr const char *kProviderId = "desktop-sources";

    explicit DesktopSourceImageProvider(std::shared_ptr<DesktopThumbnailStore> store);
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;

private:
    std::shared_ptr<DesktopThumbnailStore> m_store;
};

class DesktopSourceModel : public DesktopSourcesFacade
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The program's sources are Media.sources")
    // 0 lists every source; DesktopSourceKind.Screen or .Window only that kind.
    Q_PROPERTY(int kindFilter READ kindFilter WRITE setKindFilter NOTIFY kindFilterChanged)
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        NameRole,
        KindRole,
        ThumbnailRole, // image URL, "" while there is no thumbnail
    };
    Q_ENUM(Role)

    static constexpr QSize kThumbnailSize{480, 270};

    explicit DesktopSourceModel(std::unique_ptr<DesktopSourceList> list,
                                QObject *parent = nullptr);
    ~DesktopSourceModel() override;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int kindFilter() const { return m_kindFilter; }
    void setKindFilter(int kind) override;

    // Enumerates again, applies the differences and renews every thumbnail.
    // When the desktop cannot be listed the sources stay as they were; load()
    // then logs SEVERE "Failed to capture desktop" and returns false,
    // refresh() logs at FINE.
    bool load() override;
    void refresh() override;
    DesktopSource source(const QString &id) const override;
    // The platform's sources of that kind as they are now, without
    // thumbnails and without touching the model; none, with the reason in
    // *error, when the desktop cannot be listed.
    std::optional<QList<DesktopSource>> listNow(SourceKind kind, QString *error) const;
    Q_INVOKABLE QString thumbnailUrl(const QString &id) const;

    const QList<DesktopSource> &allSources() const { return m_all; }
    std::shared_ptr<DesktopThumbnailStore> thumbnails() const { return m_thumbnails; }

Q_SIGNALS:
    void kindFilterChanged();
    void countChanged();
    void sourceAdded(const QString &id);
    void sourceNameChanged(const QString &id);
    void thumbnailChanged(const QString &id);

private:
    void scheduleUpdate();
    // False when the desktop could not be listed (the reason in *error).
    bool update(bool renewThumbnails, QString *error = nullptr);
    void grabThumbnail(int sourceIndex);
    bool passesFilter(const DesktopSource &source) const;

    std::unique_ptr<DesktopSourceList> m_list;
    std::shared_ptr<DesktopThumbnailStore> m_thumbnails;
    QList<DesktopSource> m_all;       // every source, in the platform's order
    QHash<QString, int> m_indexById;  // id -> index into m_all
    QStringList m_rowIds;             // the ids shown, those that pass the filter
    QHash<QString, int> m_generation;
    int m_kindFilter = 0;
    bool m_updateScheduled = false;
};

} // namespace quorvel

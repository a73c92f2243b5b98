#pragma once
// The platform's view of the shareable screens and windows. One
// implementation per platform (desktop_source_list_<platform>.cpp), made by
// createDesktopSourceList().

#include "common/desktop_source.h"

#include <QList>
#include <QObject>
#include <QRect>
#include <QSize>

#include <memory>
#include <optional>

namespace quorvel {

class DesktopSourceList : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // The current sources without thumbnails: screens first, then windows;
    // none, with the reason in *error, when the desktop cannot be listed.
    virtual std::optional<QList<DesktopSource>> enumerate(QString *error) = 0;
    // A picture of the source no larger than the given size; null when the
    // source is gone or cannot be read right now.
    virtual QImage grabThumbnail(const DesktopSource &source, QSize maxSize) = 0;

Q_SIGNALS:
    // Sources were added, removed or renamed: enumerate again.
    void changed();
};

// The desktop rectangle of the screen with that index, numbered as the
// source list numbers screens (ids "0", "1", ...); touch injection and the
// annotation window place themselves with it. None for an unknown screen.
std::optional<QRect> screenGeometry(int index);

// This platform's list; one that lists nothing (and says so in the log) when
// the desktop cannot be reached.
std::unique_ptr<DesktopSourceList> createDesktopSourceList();

} // namespace quorvel

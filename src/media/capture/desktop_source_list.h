#pragma once
// The platform's view of the shareable screens and windows. One
// implementation per platform (desktop_source_list_<platform>.cpp), made by
// createDesktopSourceList().

#include "media/capture/desktop_source.h"

#include <QList>
#include <QObject>
#include <QSize>

#include <memory>

namespace quorvel {

class DesktopSourceList : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // The current sources without thumbnails: screens first, then windows.
    virtual QList<DesktopSource> enumerate() = 0;
    // A picture of the source no larger than the given size; null when the
    // source is gone or cannot be read right now.
    virtual QImage grabThumbnail(const DesktopSource &source, QSize maxSize) = 0;

Q_SIGNALS:
    // Sources were added, removed or renamed: enumerate again.
    void changed();
};

// This platform's list; one that lists nothing (and says so in the log) when
// the desktop cannot be reached.
std::unique_ptr<DesktopSourceList> createDesktopSourceList();

} // namespace quorvel

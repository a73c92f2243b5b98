#pragma once
// A screen or window the user can share, and the source dialog's result.

#include <QImage>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace quorvel {

namespace DesktopSourceKind {
Q_NAMESPACE
QML_NAMED_ELEMENT(DesktopSourceKind)
enum Value { Screen = 1, Window = 2 };
Q_ENUM_NS(Value)
} // namespace DesktopSourceKind

using SourceKind = DesktopSourceKind::Value;

struct DesktopSource {
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(quorvel::DesktopSourceKind::Value kind MEMBER kind)
public:
    // Screens: the monitor index in decimal ("0", "1", ...), the same number
    // touch injection and the annotation window use. Windows: the native
    // window id in decimal.
    QString id;
    // Outside text (window titles): show it as plain text.
    QString name;
    SourceKind kind = SourceKind::Screen;
    QImage thumbnail; // null until grabbed

    bool isScreen() const { return kind == SourceKind::Screen; }
    // A screen's monitor index (its id); 0 for a window or an id that is not
    // an index.
    int screenIndex() const
    {
        bool ok = false;
        const int index = id.toInt(&ok);
        return isScreen() && ok && index >= 0 ? index : 0;
    }
    bool operator==(const DesktopSource &) const = default;
};

// What the user chose in the source dialog. The source is always present.
struct ScreenSourceChoice {
    Q_GADGET
    Q_PROPERTY(quorvel::DesktopSource source MEMBER source)
    Q_PROPERTY(bool shareAudio MEMBER shareAudio)
    Q_PROPERTY(bool useScreenExtension MEMBER useScreenExtension)
public:
    DesktopSource source;
    bool shareAudio = false;
    bool useScreenExtension = false;
    bool operator==(const ScreenSourceChoice &) const = default;
};

} // namespace quorvel

Q_DECLARE_METATYPE(quorvel::DesktopSource)
Q_DECLARE_METATYPE(quorvel::ScreenSourceChoice)

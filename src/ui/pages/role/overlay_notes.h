#pragma once
// Short-lived notes drawn in a window's overlay layer (the name step's "Field
// required" box). A note is made in the engine's root context, so it outlives
// the page that asked for it, and removes itself after its time.

#include <QObject>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace quorvel {

class OverlayNotes : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit OverlayNotes(QObject *parent = nullptr) : QObject(parent) {}

    // A FieldRequiredNote in `layer` (the window's overlay), centred on
    // `field`, removed after durationMs. Each call adds its own note. Null
    // when the field is not part of a QML engine.
    Q_INVOKABLE QQuickItem *showFieldRequired(QQuickItem *layer, QQuickItem *field,
                                              const QString &text, int durationMs);
};

} // namespace quorvel

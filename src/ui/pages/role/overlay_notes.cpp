/*
 * Creates a QML note over a field, places it in the given layer and schedules its removal.
 */
#include "ui/pages/role/overlay_notes.h"

#include "base/logging.h"

#include <QPointer>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTimer>

namespace quorvel {

QQuickItem *OverlayNotes::showFieldRequired(QQuickItem *layer, QQuickItem *field, const QString &text,
                                            int durationMs)
{
    QQmlEngine *engine = field ? qmlEngine(field) : nullptr;
    if (!layer || !engine) {
        appLogger().warning(QStringLiteral("Field required note: no overlay or no field"));
        return nullptr;
    }
    // Taken once in layer coordinates, so the note does not follow a field that moves later.
    const QPointF centre = field->mapToItem(layer, QPointF(field->width() / 2, field->height() / 2));
    QQmlComponent component(engine);
    component.setData("import Quorvel\nFieldRequiredNote {}\n", QUrl(QStringLiteral("qrc:/overlay_notes.qml")));
    // Creation is split in two so that the text, position and parents are in place before
    // completeCreate() finishes the component.
    QObject *made = component.beginCreate(engine->rootContext());
    auto *note = qobject_cast<QQuickItem *>(made);
    if (!note) {
        appLogger().warning(QStringLiteral("Field required note: ") + component.errorString());
        delete made;
        return nullptr;
    }
    note->setProperty("text", text);
    note->setProperty("centreX", centre.x());
    note->setProperty("centreY", centre.y());
    note->setParentItem(layer);
    // The visual parent only makes the note appear; this QObject parent makes the layer its owner.
    note->setParent(layer);
    component.completeCreate();
    // With the note as context object, the timer call is dropped if the note is destroyed earlier.
    QTimer::singleShot(durationMs, note, [note] { note->deleteLater(); });
    return note;
}

} // namespace quorvel

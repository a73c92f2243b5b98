#pragma once
// The sharing page's computations for QML: the statistics overlay's text and
// the buttons' hit areas on the shared screen.

#include <QObject>
#include <QQuickItem>
#include <QRect>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace quorvel {

class SharingPageRules : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit SharingPageRules(QObject *parent = nullptr) : QObject(parent) {}

    Q_INVOKABLE QString statsText(const QVariantMap &sample) const;
    // The item's box in physical pixels of the shared screen, whose desktop
    // rectangle is given (Media.screenGeometry; empty: the window's screen);
    // an empty rectangle when it cannot be placed there.
    Q_INVOKABLE QRect screenRect(QQuickItem *item, const QRect &sharedScreen) const;
};

} // namespace quorvel

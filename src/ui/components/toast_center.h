#pragma once
// The app-wide toasts: pages ask, the window's ToastOverlay draws. One
// instance, made and provided to QML by the composition root.

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>

class QJSEngine;
class QQmlEngine;

namespace quorvel {

// The app-wide toasts. showToastOnce shows a toast for a key at most once in
// every 3 whole seconds; the toast overlay of the window draws what is asked.
class ToastCenter : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using Clock = std::function<qint64()>; // milliseconds, monotonic

    // Takes a parent so that the QML engine uses create() (the instance the
    // composition root provides) instead of making its own.
    explicit ToastCenter(QObject *parent);
    static ToastCenter *create(QQmlEngine *engine, QJSEngine *);

    // Key: a reconnect state name ("reconnecting", "fail", ...). True when shown.
    Q_INVOKABLE bool showToastOnce(const QString &key, const QString &text);
    // A plain text toast for 3 s.
    Q_INVOKABLE void showTextToast(const QString &text);
    // The end-of-share toast: styled text, 3 s.
    Q_INVOKABLE void showShareEndedToast(const QString &templateText, const QString &value);

    void setClock(Clock clock) { m_clock = std::move(clock); }

Q_SIGNALS:
    // kind "text" (plain) or "shareEnded" (styled, with an icon).
    void toastRequested(const QString &kind, const QString &text, int durationMs);

private:
    Clock m_clock;
    QElapsedTimer m_monotonic;
    QHash<QString, qint64> m_shownAt;
};

} // namespace quorvel

#pragma once
// The QML side of hyphenation.
//
// `Hyphenation` (singleton): the pages that show text start the program's
// pattern load through it and wait until `loaded`: the load finished (with
// patterns or without, cancelled or failed), or it has taken longer than the
// wait limit, so that no page waits for ever. The composition root hands it
// the loader.
//
// `TextHyphenator`: inside AppText. AppText keeps the text it is given in its
// own `text`; the hyphenator sets what the Text underneath draws: the same
// text, with U+2010 put where a word wider than the line breaks (see
// hyphenateToFit). Qt lays it out as any wrapped text, so words that fit
// keep their place.

#include "ui/components/hyphenation.h"

#include <QFuture>
#include <QFutureWatcher>
#include <QMetaProperty>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

namespace quorvel {

class HyphenationLoad : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(Hyphenation)
    QML_SINGLETON
    Q_PROPERTY(bool loaded READ loaded NOTIFY loadedChanged)

public:
    // How long a page waits at most before it shows without the patterns.
    static constexpr int kWaitLimitMs = 5000;

    explicit HyphenationLoad(HyphenationLoader loader, int waitLimitMs = kWaitLimitMs, QObject *parent = nullptr);
    static HyphenationLoad *create(QQmlEngine *engine, QJSEngine *);

    // Starts the load on the first call; later calls change nothing. A load
    // that has finished already ends the wait at once.
    Q_INVOKABLE void loadHyphenationPatterns();
    bool loaded() const { return m_loaded; }

Q_SIGNALS:
    void loadedChanged();

private:
    void endWait();

    HyphenationLoader m_loader;
    int m_waitLimitMs;
    QFutureWatcher<void> m_watcher;
    QTimer m_waitLimit;
    bool m_started = false;
    bool m_loaded = false;
};

class TextHyphenator : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // The AppText whose drawn text this sets.
    Q_PROPERTY(QQuickItem *target READ target WRITE setTarget NOTIFY targetChanged)
    // The text as given.
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)

public:
    explicit TextHyphenator(QObject *parent = nullptr);

    QQuickItem *target() const { return m_target; }
    void setTarget(QQuickItem *target);
    QString text() const { return m_text; }
    void setText(const QString &text);

Q_SIGNALS:
    void targetChanged();
    void textChanged();

private Q_SLOTS:
    // After a change of the Text's size, font or wrapping: once, when the
    // change is over (so that a width bound to the implicit width sees no
    // change of the text while it is being set).
    void scheduleRelayout();

private:
    void relayout();

    QPointer<QQuickItem> m_target;
    bool m_relayoutScheduled = false;
    QString m_text;
    QMetaProperty m_drawnText; // the Text's own text property
};

} // namespace quorvel

/*
 * Runs the pattern load under a time limit and keeps the drawn string of a Text item hyphenated
 * for its current width. The two classes do not call each other: a hyphenator listens to
 * HyphenationStore, so patterns that arrive after the wait limit still reach text already on
 * screen. A new target or text is laid out at once, while layout changes and new patterns go
 * through a queued pass.
 */
#include "ui/components/text_hyphenator.h"

#include "base/logging.h"
#include "base/qml_singletons.h"

#include <QFont>

namespace quorvel {

HyphenationLoad::HyphenationLoad(HyphenationLoader loader, int waitLimitMs, QObject *parent)
    : QObject(parent), m_loader(std::move(loader)), m_waitLimitMs(waitLimitMs)
{
    // Finished, cancelled or failed alike, the load is over.
    connect(&m_watcher, &QFutureWatcher<void>::finished, this, &HyphenationLoad::endWait);
    m_waitLimit.setSingleShot(true);
    connect(&m_waitLimit, &QTimer::timeout, this, [this] {
        appLogger().warning(QStringLiteral("Hyphenation patterns still loading after %1 ms: the page shows without "
                                           "them, text wraps without hyphens until they come")
                                .arg(m_waitLimitMs));
        endWait();
    });
}

HyphenationLoad *HyphenationLoad::create(QQmlEngine *engine, QJSEngine *)
{
    return providedQmlSingletonAs<HyphenationLoad>(engine, "Hyphenation");
}

void HyphenationLoad::loadHyphenationPatterns()
{
    if (m_started)
        return;
    m_started = true;
    const QFuture<void> load = m_loader();
    // Loaded before (by an earlier page or program instance): no wait at all.
    if (load.isFinished()) {
        endWait();
        return;
    }
    // Timer and watcher race, and the first to fire ends the wait. A timeout does not cancel the
    // load.
    m_waitLimit.start(m_waitLimitMs);
    m_watcher.setFuture(load);
}

void HyphenationLoad::endWait()
{
    m_waitLimit.stop();
    // A late finish after a timeout comes here again; the flag keeps loadedChanged to a single
    // emission.
    if (m_loaded)
        return;
    m_loaded = true;
    Q_EMIT loadedChanged();
}

namespace {

// The Text properties the drawn text depends on.
constexpr const char *kLayoutProperties[] = {"width", "leftPadding", "rightPadding", "font", "wrapMode", "textFormat"};

} // namespace

TextHyphenator::TextHyphenator(QObject *parent) : QObject(parent)
{
    connect(&HyphenationStore::instance(), &HyphenationStore::patternsChanged, this,
            &TextHyphenator::scheduleRelayout);
}

void TextHyphenator::setTarget(QQuickItem *target)
{
    if (target == m_target)
        return;
    if (m_target)
        disconnect(m_target, nullptr, this, nullptr);
    m_target = target;
    m_drawnText = {};
    if (target) {
        // The Text's own property: AppText's `text` of the same name hides it.
        const QMetaObject *type = target->metaObject();
        while (type && qstrcmp(type->className(), "QQuickText") != 0)
            type = type->superClass();
        // Without a QQuickText among the base types the property stays invalid, and relayout does
        // nothing.
        if (type)
            m_drawnText = type->property(type->indexOfProperty("text"));
        // The notify signals are looked up by name at run time, so the slot is needed as a
        // QMetaMethod too. It is found by its signature string, which must match the declaration.
        const QMetaMethod relayout = metaObject()->method(metaObject()->indexOfSlot("scheduleRelayout()"));
        for (const char *name : kLayoutProperties) {
            const int index = target->metaObject()->indexOfProperty(name);
            if (index >= 0)
                connect(target, target->metaObject()->property(index).notifySignal(), this, relayout);
        }
    }
    Q_EMIT targetChanged();
    relayout();
}

void TextHyphenator::setText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    Q_EMIT textChanged();
    relayout();
}

void TextHyphenator::scheduleRelayout()
{
    if (m_relayoutScheduled)
        return;
    m_relayoutScheduled = true;
    QMetaObject::invokeMethod(this, [this] {
        // Cleared before the relayout, so a change that the new text itself causes can queue
        // another pass.
        m_relayoutScheduled = false;
        relayout();
    }, Qt::QueuedConnection);
}

void TextHyphenator::relayout()
{
    if (!m_target || !m_drawnText.isValid())
        return;
    // Starts from the given text, not the drawn one, so hyphens placed for an earlier width do not
    // pile up.
    QString drawn = m_text;
    const auto patterns = HyphenationStore::instance().patterns();
    // The paddings take room from the line: a width of 200 with paddings of 10 and 10 leaves 180.
    const qreal width = m_target->width() - m_target->property("leftPadding").toReal()
                        - m_target->property("rightPadding").toReal();
    const bool wraps = m_target->property("wrapMode").toInt() != 0;     // Text.NoWrap
    const bool plain = m_target->property("textFormat").toInt() == 0;   // Text.PlainText
    if (patterns && wraps && plain && width > 0)
        drawn = hyphenateToFit(m_text, m_target->property("font").value<QFont>(), width, *patterns);
    // An unchanged result is not written, so passes set off by an earlier write come to rest once
    // the text is stable.
    if (m_drawnText.read(m_target).toString() != drawn)
        m_drawnText.write(m_target, drawn);
}

} // namespace quorvel

/*
 * Turns requests for toasts into toastRequested signals that carry a kind, the text and a common
 * duration. Keyed requests first pass a table of the times each key was last shown, read from a
 * replaceable clock; the other requests are emitted unconditionally.
 */
#include "ui/components/toast_center.h"

#include "base/qml_singletons.h"
#include "ui/components/placeholder_rich_text.h"

#include <QColor>

namespace quorvel {
namespace {
constexpr int kToastMs = 3000;
} // namespace

ToastCenter::ToastCenter(QObject *parent) : QObject(parent)
{
    m_monotonic.start();
    m_clock = [this] { return m_monotonic.elapsed(); };
}

ToastCenter *ToastCenter::create(QQmlEngine *engine, QJSEngine *)
{
    return providedQmlSingletonAs<ToastCenter>(engine, "ToastCenter");
}

bool ToastCenter::showToastOnce(const QString &key, const QString &text)
{
    const qint64 now = m_clock();
    const auto last = m_shownAt.constFind(key);
    // The division drops the fraction: 2999 ms gives 2 and is refused, 3000 ms gives 3 and is
    // shown. A refusal leaves the stored time alone, so repeated calls don't prolong the wait.
    if (last != m_shownAt.cend() && (now - *last) / 1000 < 3)
        return false;
    Q_EMIT toastRequested(QStringLiteral("text"), text, kToastMs);
    m_shownAt.insert(key, now);
    return true;
}

void ToastCenter::showTextToast(const QString &text)
{
    Q_EMIT toastRequested(QStringLiteral("text"), text, kToastMs);
}

void ToastCenter::showShareEndedToast(const QString &templateText, const QString &value)
{
    const QString styled = toStyledText(
        buildPlaceholderRichText({QStringLiteral("%s")}, templateText, value), QColor(0x5D, 0x80, 0xED), 400);
    Q_EMIT toastRequested(QStringLiteral("shareEnded"), styled, kToastMs);
}

} // namespace quorvel

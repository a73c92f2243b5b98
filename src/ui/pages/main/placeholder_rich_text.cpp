/*
 * Splits a template into plain and highlighted spans, renders spans as styled markup, and sends
 * out toast requests. Both the QML-facing PlaceholderText and the share-ended toast go through the
 * same two steps, buildPlaceholderRichText() and then toStyledText(). ToastCenter draws nothing
 * itself: it emits toastRequested(), and remembers per key when showToastOnce() last let a toast
 * through.
 */
#include "ui/pages/main/placeholder_rich_text.h"

#include <QQmlEngine>

namespace quorvel {

std::vector<TextSpan> buildPlaceholderRichText(const QStringList &placeholders, const QString &text,
                                               const QString &value)
{
    std::vector<TextSpan> spans;
    qsizetype position = 0;
    while (position < text.size()) {
        qsizetype found = -1;
        qsizetype foundLength = 0;
        for (const QString &placeholder : placeholders) {
            // An empty placeholder would match at the current position with length 0, and the loop
            // would never move on.
            if (placeholder.isEmpty())
                continue;
            const qsizetype at = text.indexOf(placeholder, position);
            // Keeps the earliest match; the strict comparison lets the first listed placeholder
            // win a tie.
            if (at >= 0 && (found < 0 || at < found)) {
                found = at;
                foundLength = placeholder.size();
            }
        }
        if (found < 0) {
            spans.push_back({text.mid(position), false});
            break;
        }
        if (found > position)
            spans.push_back({text.mid(position, found - position), false});
        spans.push_back({value, true});
        // The search resumes in the template after the placeholder, so a value that itself
        // contains "%s" is not expanded again. With "%s left" and "Ann" the spans are "Ann"
        // highlighted and " left" plain.
        position = found + foundLength;
    }
    return spans;
}

QString toStyledText(const std::vector<TextSpan> &spans, const QColor &highlight, int highlightWeight)
{
    QString out;
    for (const TextSpan &span : spans) {
        QString escaped = span.text.toHtmlEscaped();
        // Must follow the escaping, otherwise the inserted tags would be escaped too and show up
        // as text.
        escaped.replace(u'\n', QStringLiteral("<br>"));
        if (span.highlighted) {
            const bool bold = highlightWeight >= 600;
            // The colour is filled in before the span text is appended, so a "%1" inside the text
            // stays untouched.
            out += QStringLiteral("<font color=\"%1\">").arg(highlight.name());
            out += bold ? QStringLiteral("<b>") + escaped + QStringLiteral("</b>") : escaped;
            out += QStringLiteral("</font>");
        } else {
            out += escaped;
        }
    }
    return out;
}

QVariantList PlaceholderText::spans(const QStringList &placeholders, const QString &text,
                                    const QString &value) const
{
    QVariantList out;
    for (const TextSpan &span : buildPlaceholderRichText(placeholders, text, value))
        out.append(QVariantMap{{QStringLiteral("text"), span.text},
                               {QStringLiteral("highlighted"), span.highlighted}});
    return out;
}

QString PlaceholderText::styled(const QStringList &placeholders, const QString &text,
                                const QString &value, const QColor &highlight,
                                int highlightWeight) const
{
    return toStyledText(buildPlaceholderRichText(placeholders, text, value), highlight,
                        highlightWeight);
}

namespace {
constexpr int kToastMs = 3000;
} // namespace

ToastCenter::ToastCenter(QObject *parent) : QObject(parent)
{
    m_monotonic.start();
    // The default clock, which setClock() can replace; elapsed time is unaffected by changes to
    // the system time.
    m_clock = [this] { return m_monotonic.elapsed(); };
}

ToastCenter &ToastCenter::instance()
{
    // Created on first use and never deleted, so it stays valid until the process ends.
    static ToastCenter *center = new ToastCenter(nullptr);
    return *center;
}

ToastCenter *ToastCenter::create(QQmlEngine *, QJSEngine *)
{
    // Keeps the QML engine from deleting an object that C++ code shares through instance().
    QQmlEngine::setObjectOwnership(&instance(), QQmlEngine::CppOwnership);
    return &instance();
}

bool ToastCenter::showToastOnce(const QString &key, const QString &text)
{
    const qint64 now = m_clock();
    const auto last = m_shownAt.constFind(key);
    // Whole seconds are compared: 2999 ms counts as 2 and is refused, 3000 ms counts as 3 and is
    // shown. A refused call leaves the stored time alone, so repeated calls do not prolong the
    // wait.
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

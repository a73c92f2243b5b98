/*
 * Splits a text at its placeholders into plain and highlighted spans, and gives them to QML as a
 * list of maps or as one styled string. Both QML calls use the same split, so they agree on where
 * the value stands. The spans hold raw text; escaping and markup are added in toStyledText.
 */
#include "ui/components/placeholder_rich_text.h"

namespace quorvel {

std::vector<TextSpan> buildPlaceholderRichText(const QStringList &placeholders, const QString &text,
                                               const QString &value)
{
    std::vector<TextSpan> spans;
    qsizetype position = 0;
    // Each round handles the earliest match from position on: "%s sent %s" with the value "Ann"
    // gives "Ann" highlighted, " sent " plain and "Ann" highlighted.
    while (position < text.size()) {
        qsizetype found = -1;
        qsizetype foundLength = 0;
        for (const QString &placeholder : placeholders) {
            // An empty placeholder would match at position with length 0, and the loop would never
            // advance.
            if (placeholder.isEmpty())
                continue;
            const qsizetype at = text.indexOf(placeholder, position);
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
        // The search goes on in text behind the placeholder, so a "%s" inside the value is not
        // replaced again.
        position = found + foundLength;
    }
    return spans;
}

QString toStyledText(const std::vector<TextSpan> &spans, const QColor &highlight, int highlightWeight)
{
    QString out;
    for (const TextSpan &span : spans) {
        QString escaped = span.text.toHtmlEscaped();
        // Must follow the escaping, which would otherwise turn the tag into visible text.
        escaped.replace(u'\n', QStringLiteral("<br>"));
        if (span.highlighted) {
            // The weight is reduced to bold or not: 600 gives bold, 500 does not.
            const bool bold = highlightWeight >= 600;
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

} // namespace quorvel

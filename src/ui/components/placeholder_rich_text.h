#pragma once
// Text with a highlighted value in place of its placeholders ("%s").
//
// The spans are plain text. toStyledText escapes every span, so a value that
// comes from outside (a receiver's name) never becomes markup.

#include <QColor>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace quorvel {

struct TextSpan {
    QString text;
    bool highlighted = false;
    bool operator==(const TextSpan &) const = default;
};

// The children of the resulting span: the text between placeholders as plain
// spans (empty ones left out) and the value as a highlighted span at every
// placeholder. On equal positions the first placeholder in the list wins.
std::vector<TextSpan> buildPlaceholderRichText(const QStringList &placeholders, const QString &text,
                                               const QString &value);

// Styled text for a Text item (textFormat StyledText): every span escaped, line
// breaks kept, the highlighted spans in their colour and weight.
QString toStyledText(const std::vector<TextSpan> &spans, const QColor &highlight, int highlightWeight);

class PlaceholderText : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit PlaceholderText(QObject *parent = nullptr) : QObject(parent) {}

    // [{text, highlighted}]
    Q_INVOKABLE QVariantList spans(const QStringList &placeholders, const QString &text,
                                   const QString &value) const;
    Q_INVOKABLE QString styled(const QStringList &placeholders, const QString &text,
                               const QString &value, const QColor &highlight,
                               int highlightWeight = 400) const;
};

} // namespace quorvel

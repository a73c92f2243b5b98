#pragma once
// Text with a highlighted value in place of its placeholders ("%s"), and the
// once-per-key toast.
//
// The spans are plain text. toStyledText escapes every span, so a value that
// comes from outside (a receiver's name) never becomes markup.

#include <QColor>
#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <vector>

class QJSEngine;
class QQmlEngine;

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

// The app-wide toasts. showToastOnce shows a toast for a key at most once in
// every 3 whole seconds; the toast overlay of the window draws what is asked.
class ToastCenter : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using Clock = std::function<qint64()>; // milliseconds, monotonic

    explicit ToastCenter(QObject *parent);
    static ToastCenter &instance();
    static ToastCenter *create(QQmlEngine *, QJSEngine *);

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

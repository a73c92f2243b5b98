#pragma once
// The chosen text size ("app_textSize"): normal, large or xlarge, applied to all
// text as the scale factor 1.0, 1.5 or 2.0. Loads itself on construction.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

class QJSEngine;
class QQmlEngine;

namespace quorvel {

class Preferences;

enum class TextSizeOption { normal, large, xlarge };

double textScaleFactor(TextSizeOption option);
// "TextSizeOption.normal" and so on.
QString textSizeOptionName(TextSizeOption option);
// Exactly 1, 1.5 and 2 give normal, large and xlarge; anything else normal.
TextSizeOption textSizeOptionForValue(double stored);

class TextScaleProvider : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // "normal", "large" or "xlarge"; "normal" while not loaded
    Q_PROPERTY(QString option READ optionKey NOTIFY changed)
    Q_PROPERTY(double scaleFactor READ scaleFactor NOTIFY changed)
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)

public:
    // Logs "TextScaleProvider: _load" and starts loading on the event loop.
    explicit TextScaleProvider(Preferences &store, QObject *parent = nullptr);
    // The process's holder, created on first use.
    static TextScaleProvider &instance();
    static TextScaleProvider *create(QQmlEngine *, QJSEngine *);

    TextSizeOption option() const { return m_option.value_or(TextSizeOption::normal); }
    QString optionKey() const;
    double scaleFactor() const { return textScaleFactor(option()); }
    bool loaded() const { return m_option.has_value(); }

    // Stores "app_textSize" as 1, 1.5 or 2 and notifies.
    void setOption(TextSizeOption option);
    // "normal", "large" or "xlarge"; other texts are ignored.
    Q_INVOKABLE void setOptionKey(const QString &key);

Q_SIGNALS:
    void changed();

private:
    void load();

    Preferences &m_store;
    std::optional<TextSizeOption> m_option;
};

} // namespace quorvel

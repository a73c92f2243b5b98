#include "base/text_scale_provider.h"

#include "base/logging.h"
#include "base/qml_singletons.h"
#include "base/preference_keys.h"
#include "base/preferences.h"

#include <QJSEngine>
#include <QTimer>

namespace quorvel {
namespace {

struct OptionInfo {
    TextSizeOption option;
    const char *key;
    double factor;
};

constexpr OptionInfo kOptions[] = {
    {TextSizeOption::normal, "normal", 1.0},
    {TextSizeOption::large, "large", 1.5},
    {TextSizeOption::xlarge, "xlarge", 2.0},
};

const OptionInfo &info(TextSizeOption option)
{
    for (const auto &entry : kOptions) {
        if (entry.option == option)
            return entry;
    }
    return kOptions[0];
}

} // namespace

double textScaleFactor(TextSizeOption option) { return info(option).factor; }

QString textSizeOptionName(TextSizeOption option)
{
    return QStringLiteral("TextSizeOption.") + QString::fromLatin1(info(option).key);
}

TextSizeOption textSizeOptionForValue(double stored)
{
    for (const auto &entry : kOptions) {
        if (stored == entry.factor)
            return entry.option;
    }
    return TextSizeOption::normal;
}

TextScaleProvider::TextScaleProvider(Preferences &store, QObject *parent)
    : QObject(parent), m_store(store)
{
    appLogger().info(QStringLiteral("TextScaleProvider: _load"));
    QTimer::singleShot(0, this, &TextScaleProvider::load);
}

TextScaleProvider &TextScaleProvider::instance()
{
    static auto *provider = new TextScaleProvider(Preferences::instance()); // process lifetime
    return *provider;
}

TextScaleProvider *TextScaleProvider::create(QQmlEngine *engine, QJSEngine *)
{
    return providedQmlSingletonAs<TextScaleProvider>(engine, "TextScaleProvider");
}

QString TextScaleProvider::optionKey() const { return QString::fromLatin1(info(option()).key); }

void TextScaleProvider::load()
{
    m_option = textSizeOptionForValue(m_store.doubleValue(QString::fromLatin1(prefkeys::kTextSize), 1.0));
    appLogger().info(QStringLiteral("TextScaleProvider: ") + textSizeOptionName(*m_option));
    Q_EMIT changed();
}

void TextScaleProvider::setOption(TextSizeOption option)
{
    m_option = option;
    m_store.setDouble(QString::fromLatin1(prefkeys::kTextSize), textScaleFactor(option));
    Q_EMIT changed();
}

void TextScaleProvider::setOptionKey(const QString &key)
{
    for (const auto &entry : kOptions) {
        if (key == QLatin1String(entry.key)) {
            setOption(entry.option);
            return;
        }
    }
}

} // namespace quorvel

/*
 * Reads the two version texts for one platform out of a manifest's bytes, and weighs the running
 * version against them. parseUpdateManifest() refuses bad input step by step, from size and
 * character set to JSON shape, but leaves the version texts unchecked; compareVersion() turns them
 * into numbers and fails if they are malformed. Failures come back as an UpdateCheckError in the
 * variant. No state is kept between calls, and the comparison itself yields only forceUpgrade,
 * userChoose or noUpdate.
 */
#include "app/update/update_check.h"

#include "base/json_depth.h"

#include <QStringConverter>
#include <QStringDecoder>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <array>

namespace quorvel {
namespace {

// Both name lookups read this one table, so the two directions cannot disagree. A new result needs
// an entry and a larger array size; without an entry its name is an empty string.
constexpr std::array<std::pair<CompareVersionResult, const char *>, 5> kNames{{
    {CompareVersionResult::forceUpgrade, "forceUpgrade"},
    {CompareVersionResult::noNetwork, "noNetwork"},
    {CompareVersionResult::noUpdate, "noUpdate"},
    {CompareVersionResult::userChoose, "userChoose"},
    {CompareVersionResult::notConfigured, "notConfigured"},
}};

// A version's numbers; nullopt when a part is not a decimal number.
std::optional<QList<qint64>> versionNumbers(const QString &text)
{
    QList<qint64> out;
    const QStringList parts = text.split(QLatin1Char('.'));
    for (const QString &part : parts) {
        // At most 18 digits, because any such number fits a qint64, whose largest value has 19;
        // toLongLong() below therefore cannot overflow. Empty parts are refused too, so "", "1..2"
        // and "1.2." all fail.
        if (part.isEmpty() || part.size() > 18)
            return std::nullopt;
        for (const QChar c : part) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return std::nullopt;
        }
        out << part.toLongLong();
    }
    return out;
}

// The outcome as seen from the bound, not from the current version; failed means the current
// version ran out of numbers while still equal.
enum class Step { greater, smaller, same, failed };

// Walks `bound` against `current`: greater when a number of `bound` exceeds
// the current one before any is smaller.
Step compareAgainst(const QList<qint64> &current, const QList<qint64> &bound)
{
    for (qsizetype i = 0; i < bound.size(); ++i) {
        // Checked only when all earlier numbers were equal: 1.2 against 1.3.0 is decided at the 3,
        // but 1.2 against 1.2.0 fails. Extra numbers in the current version are not looked at, so
        // 1.2.5 against 1.2 is the same.
        if (i >= current.size())
            return Step::failed;
        if (bound[i] > current[i])
            return Step::greater;
        if (bound[i] < current[i])
            return Step::smaller;
    }
    return Step::same;
}

UpdateCheckError error(const QString &text) { return UpdateCheckError{text}; }

} // namespace

QString compareVersionResultName(CompareVersionResult result)
{
    for (const auto &[value, name] : kNames) {
        if (value == result)
            return QString::fromLatin1(name);
    }
    return QString();
}

std::optional<CompareVersionResult> compareVersionResultFromName(const QString &name)
{
    for (const auto &[value, text] : kNames) {
        // The match is exact, case included.
        if (name == QLatin1String(text))
            return value;
    }
    return std::nullopt;
}

QString updatePlatformKey()
{
#ifdef Q_OS_WIN
    return QStringLiteral("windows");
#else
    return QStringLiteral("linux");
#endif
}

std::variant<UpdateManifest, UpdateCheckError> parseUpdateManifest(const QByteArray &body,
                                                                   const QByteArray &charset,
                                                                   const QString &platform)
{
    // The limit applies to the bytes as received, before any decoding; a body of exactly
    // kMaxManifestBytes is still accepted.
    if (body.size() > kMaxManifestBytes)
        return error(QStringLiteral("the manifest is larger than %1 bytes").arg(kMaxManifestBytes));
    QByteArray utf8 = body;
    // UTF-8 in any letter case skips the conversion, since the JSON parser reads UTF-8 itself.
    // Other sets are decoded and re-encoded.
    if (!charset.isEmpty() && charset.compare("utf-8", Qt::CaseInsensitive) != 0) {
        QStringDecoder decoder(charset.constData());
        if (!decoder.isValid())
            return error(QStringLiteral("unknown character set ") + QString::fromLatin1(charset));
        const QString text = decoder(body);
        if (decoder.hasError())
            return error(QStringLiteral("the manifest is not valid ") + QString::fromLatin1(charset));
        utf8 = text.toUtf8();
    }
    const std::string_view view(utf8.constData(), static_cast<size_t>(utf8.size()));
    // The nesting is checked on the raw text, before the parser builds any values from it.
    if (!jsonDepthWithin(view))
        return error(QStringLiteral("the manifest is ") + QString::fromStdString(jsonTooDeepText()));
    // With exceptions switched off, a syntax error or invalid UTF-8 gives a discarded value
    // instead of a throw.
    const nlohmann::json json = nlohmann::json::parse(view, nullptr, false);
    if (json.is_discarded())
        return error(QStringLiteral("the manifest is not JSON"));
    if (!json.is_object())
        return error(QStringLiteral("the manifest is not a JSON object"));
    const auto target = json.find(platform.toStdString());
    if (target == json.end() || !target->is_object())
        return error(QStringLiteral("the manifest has no \"%1\" object: no update for this platform").arg(platform));
    // Missing and non-text values both give nullopt: an unquoted 2.1 is refused, while an empty
    // text passes here and fails later in versionNumbers().
    const auto text = [&](const char *key) -> std::optional<QString> {
        const auto value = target->find(key);
        if (value == target->end() || !value->is_string())
            return std::nullopt;
        return QString::fromStdString(value->get<std::string>());
    };
    const auto targetVersion = text("target-version");
    if (!targetVersion)
        return error(QStringLiteral("\"target-version\" is missing or not a text"));
    const auto minimum = text("min-supported-version");
    if (!minimum)
        return error(QStringLiteral("\"min-supported-version\" is missing or not a text"));
    return UpdateManifest{*targetVersion, *minimum};
}

std::variant<CompareVersionResult, UpdateCheckError>
compareVersion(const QString &current, const QString &target, const QString &minimum)
{
    // Only the current version is cut at its "-": "2.3.1-beta" is compared as 2.3.1, whereas a
    // manifest version with such a suffix is an error.
    const QString currentCore = current.section(QLatin1Char('-'), 0, 0);
    const auto currentNumbers = versionNumbers(currentCore);
    if (!currentNumbers)
        return error(QStringLiteral("the current version \"%1\" is not a dotted number").arg(current));
    const auto minimumNumbers = versionNumbers(minimum);
    if (!minimumNumbers)
        return error(QStringLiteral("the minimum version \"%1\" is not a dotted number").arg(minimum));
    // All three versions are parsed before any comparison, so a malformed target fails the check
    // even where the minimum alone would force an upgrade.
    const auto targetNumbers = versionNumbers(target);
    if (!targetNumbers)
        return error(QStringLiteral("the target version \"%1\" is not a dotted number").arg(target));

    // The minimum first, then the target: a greater number of either decides.
    struct Bound {
        // References to this call's locals and parameters; a Bound must not outlive the call.
        const QList<qint64> &numbers;
        const QString &text;
        CompareVersionResult whenGreater;
    };
    const Bound bounds[] = {{*minimumNumbers, minimum, CompareVersionResult::forceUpgrade},
                            {*targetNumbers, target, CompareVersionResult::userChoose}};
    // For current 2.3.1, minimum 2.0.9 and target 2.10.0, the minimum is smaller at its second
    // number (0 against 3), so the loop goes on; the target is greater there (10 against 3) and
    // gives userChoose. With a minimum of 2.4.0 the first round would already return forceUpgrade.
    for (const Bound &bound : bounds) {
        switch (compareAgainst(*currentNumbers, bound.numbers)) {
        case Step::greater:
            return bound.whenGreater;
        case Step::failed:
            return error(QStringLiteral("the current version \"%1\" has fewer numbers than \"%2\"")
                             .arg(current, bound.text));
        case Step::smaller:
        case Step::same:
            break;
        }
    }
    return CompareVersionResult::noUpdate;
}

} // namespace quorvel

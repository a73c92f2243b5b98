#pragma once
// The pure half of the update check: reading the update manifest and
// comparing version numbers.
//
// The manifest is a JSON object with one object per platform ("windows",
// "linux"), each holding "target-version" (the newest version) and
// "min-supported-version" (the oldest that may go on running), both dotted
// decimal numbers. Only this platform's object counts: a manifest without
// one offers this build no update.

#include <QByteArray>
#include <QString>

#include <optional>
#include <variant>

namespace quorvel {

// notConfigured: no manifest address is configured, so no check is made
// (made only by the settings row, like noNetwork).
enum class CompareVersionResult { forceUpgrade, noNetwork, noUpdate, userChoose, notConfigured };

// "forceUpgrade", "noNetwork", "noUpdate", "userChoose", "notConfigured"; and
// back (nullopt for any other text).
QString compareVersionResultName(CompareVersionResult result);
std::optional<CompareVersionResult> compareVersionResultFromName(const QString &name);

// Why a check failed; `text` is what the debug console shows.
struct UpdateCheckError {
    QString text;
};

// The largest manifest read; a longer body is refused.
inline constexpr qsizetype kMaxManifestBytes = 64 * 1024;

struct UpdateManifest {
    QString targetVersion;
    QString minSupportedVersion;
};

// The manifest's key for this build's platform: "windows" or "linux".
QString updatePlatformKey();

// The versions of the platform's object of a manifest in the given character
// set (empty: UTF-8).
std::variant<UpdateManifest, UpdateCheckError> parseUpdateManifest(const QByteArray &body,
                                                                   const QByteArray &charset = {},
                                                                   const QString &platform = updatePlatformKey());

// Compares the current version (read up to its first "-") with the minimum,
// then with the target, number by number: a greater minimum number gives
// forceUpgrade, a greater target number userChoose, a smaller one ends that
// comparison; otherwise noUpdate. Fails when a part is not a decimal number or
// the current version runs out of numbers before a decision.
std::variant<CompareVersionResult, UpdateCheckError>
compareVersion(const QString &current, const QString &target, const QString &minimum);

} // namespace quorvel

#pragma once
// Encoder profiles: named sets of presets whose bitrate bounds limit the video
// encoder. Loaded once at start-up from the bundled asset or from a file given
// with "--profiles"; "--selected-profile" or the preference "SelectedProfile"
// choose the profile in use.

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace quorvel {

class Preferences;

struct BitrateRange {
    int minBitrateKbps = 0;
    int maxBitrateKbps = 0;
};

struct EncoderPreset {
    BitrateRange parameters;
};

struct EncoderProfile {
    QString name;
    QList<EncoderPreset> presets;
};

struct EncoderProfiles {
    QList<EncoderProfile> profiles;
    QString selectedName;

    // The profile named selectedName, else the first "video_quality_first",
    // else none.
    const EncoderProfile *selectedProfile() const;
};

struct ProfileArguments {
    QString profilesPath;
    QString selectedProfile;
};

inline const QString kDefaultProfileName = QStringLiteral("video_quality_first");

ProfileArguments parseProfileArguments(const QStringList &arguments);

// Parses the profiles JSON; on malformed input returns none and says why in
// *error.
std::optional<QList<EncoderProfile>> parseEncoderProfiles(const QByteArray &json, QString *error);

// The largest profiles file read; a profile list is far smaller.
inline constexpr qsizetype kMaxEncoderProfilesBytes = 64 * 1024;

// Reads and parses a profiles file (or asset); none on failure, with why in
// *error. A file that is not a regular file, or is larger than
// kMaxEncoderProfilesBytes, is refused unread.
std::optional<QList<EncoderProfile>> readEncoderProfiles(const QString &path, QString *error);

// The profiles shipped with the program, used when the bundled asset cannot
// be read or parsed.
QList<EncoderProfile> builtInEncoderProfiles();

// Never fails. A file named with "--profiles" that cannot be read or parsed
// gives no profiles at all, with a WARNING (every presentation then fails its
// call set-up); an unreadable bundled asset gives the built-in profiles.
EncoderProfiles loadEncoderProfiles(const QStringList &arguments, const Preferences &preferences);

// The video bitrate ceiling in bits per second for a frame size: 5 Mbit/s up
// to 1080p, rising linearly by pixel count to the profile's maximum at 2160p.
std::int64_t maxBitrateForResolution(int maxKbps, double height, double width);

} // namespace quorvel

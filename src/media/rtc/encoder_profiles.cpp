/*
 * Loads encoder profiles, settles which one is in use, and works out the bitrate ceiling for a
 * frame size. loadEncoderProfiles drives the loading: it takes the path and name from the
 * arguments, reads and parses the file, and picks a fallback if that fails. Parsing is all or
 * nothing, with errors thrown inside and handed back as a text. The built-in list goes through the
 * same parser as a file.
 */
#include "media/rtc/encoder_profiles.h"

#include "base/json_depth.h"
#include "base/logging.h"
#include "base/preferences.h"

#include <QFile>
#include <QFileInfo>

#include <nlohmann/json.hpp>

#include <climits>
#include <cmath>

namespace quorvel {

namespace {

constexpr std::int64_t kBasePixels = 1920 * 1080;
constexpr std::int64_t kTopPixels = 3840 * 2160;
constexpr std::int64_t kBaseBitrate = 5'000'000;

const char kBuiltInProfiles[] = R"({"profiles":[
 {"name":"video_quality_first","presets":[{"codec":"h264","platform":"desktop","description":"built-in",
   "parameters":{"minBitrateKbps":1000,"maxBitrateKbps":27000}}]},
 {"name":"video_smoothness_first","presets":[{"codec":"h264","platform":"desktop","description":"built-in",
   "parameters":{"minBitrateKbps":500,"maxBitrateKbps":20000}}]}]})";

// A bitrate: a whole number from 0 to the int range's top (no wrapping).
int requiredKbps(const nlohmann::json &object, const char *key)
{
    // at() throws when the key is missing, and parseEncoderProfiles turns that into its error
    // text. A value written as 1000.0 is a floating-point number to the parser and is refused too.
    const auto &value = object.at(key);
    if (!value.is_number_integer())
        throw std::runtime_error(std::string("\"") + key + "\" is not an integer");
    // The parser stores non-negative integers as unsigned, so the two cases need their own test:
    // 2147483648 fails the first and -1 the second. Checking before get<int>() matters, as that
    // conversion would not report a value out of range.
    if (value.is_number_unsigned() ? value.get<std::uint64_t>() > std::uint64_t(INT_MAX)
                                   : value.get<std::int64_t>() < 0)
        throw std::runtime_error(std::string("\"") + key + "\" is " + value.dump() +
                                 ", not a number from 0 to " + std::to_string(INT_MAX));
    return value.get<int>();
}

void requireString(const nlohmann::json &object, const char *key)
{
    if (!object.at(key).is_string())
        throw std::runtime_error(std::string("\"") + key + "\" is not a text");
}

} // namespace

const EncoderProfile *EncoderProfiles::selectedProfile() const
{
    // With duplicate names the first one wins. The returned pointer points into the profiles list,
    // so it must not be used after that list is changed or destroyed.
    for (const auto &profile : profiles) {
        if (profile.name == selectedName)
            return &profile;
    }
    for (const auto &profile : profiles) {
        if (profile.name == kDefaultProfileName)
            return &profile;
    }
    return nullptr;
}

ProfileArguments parseProfileArguments(const QStringList &arguments)
{
    ProfileArguments result;
    // Stopping one short of the end means a flag given last, without a value, is ignored. If a
    // flag is repeated, its last value stands.
    for (qsizetype i = 0; i + 1 < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--profiles"))
            result.profilesPath = arguments[i + 1];
        else if (arguments[i] == QLatin1String("--selected-profile"))
            result.selectedProfile = arguments[i + 1];
    }
    return result;
}

std::optional<QList<EncoderProfile>> parseEncoderProfiles(const QByteArray &json, QString *error)
{
    try {
        // The depth is checked on the raw text, before the parser sees it.
        if (!jsonDepthWithin(std::string_view(json.constData(), std::size_t(json.size()))))
            throw std::runtime_error(jsonTooDeepText());
        const auto document = nlohmann::json::parse(json.constData(), json.constData() + json.size());
        const auto &list = document.at("profiles");
        if (!list.is_array())
            throw std::runtime_error("\"profiles\" is not a list");
        QList<EncoderProfile> profiles;
        for (const auto &item : list) {
            EncoderProfile profile;
            requireString(item, "name");
            profile.name = QString::fromStdString(item.at("name").get<std::string>());
            const auto &presets = item.at("presets");
            if (!presets.is_array())
                throw std::runtime_error("\"presets\" is not a list");
            for (const auto &presetJson : presets) {
                // These three texts must be present, but their values are not kept in the preset.
                requireString(presetJson, "codec");
                requireString(presetJson, "platform");
                requireString(presetJson, "description");
                const auto &parameters = presetJson.at("parameters");
                EncoderPreset preset;
                preset.parameters.minBitrateKbps = requiredKbps(parameters, "minBitrateKbps");
                preset.parameters.maxBitrateKbps = requiredKbps(parameters, "maxBitrateKbps");
                // Equal bounds are allowed. One bad preset rejects the whole list, not just its
                // own profile.
                if (preset.parameters.minBitrateKbps > preset.parameters.maxBitrateKbps)
                    throw std::runtime_error("\"minBitrateKbps\" " + std::to_string(preset.parameters.minBitrateKbps) +
                                             " is above \"maxBitrateKbps\" " +
                                             std::to_string(preset.parameters.maxBitrateKbps));
                profile.presets.append(preset);
            }
            profiles.append(profile);
        }
        return profiles;
    } catch (const std::exception &e) {
        if (error)
            *error = QString::fromUtf8(e.what());
        return std::nullopt;
    }
}

std::optional<QList<EncoderProfile>> readEncoderProfiles(const QString &path, QString *error)
{
    const auto refuse = [error](const QString &why) {
        if (error)
            *error = why;
        return std::nullopt;
    };
    // A device or a pipe could be read for ever (or block the start-up).
    const QFileInfo info(path);
    // A path that does not exist passes this check, so that open() below supplies the reason.
    if (info.exists() && !info.isFile())
        return refuse(QStringLiteral("not a regular file"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return refuse(file.errorString());
    // One byte beyond the limit is asked for, to tell a full file from an oversized one: 65536
    // bytes are accepted, while 65537 are refused without reading the rest.
    const QByteArray json = file.read(kMaxEncoderProfilesBytes + 1);
    if (json.size() > kMaxEncoderProfilesBytes)
        return refuse(QStringLiteral("the file is larger than %1 KiB").arg(kMaxEncoderProfilesBytes / 1024));
    return parseEncoderProfiles(json, error);
}

QList<EncoderProfile> builtInEncoderProfiles()
{
    QString error;
    return parseEncoderProfiles(QByteArray(kBuiltInProfiles), &error).value_or(QList<EncoderProfile>{});
}

EncoderProfiles loadEncoderProfiles(const QStringList &arguments, const Preferences &preferences)
{
    const QString preferred = preferences.contains(QStringLiteral("SelectedProfile"))
        ? preferences.stringValue(QStringLiteral("SelectedProfile"), QString())
        : QString();
    const ProfileArguments args = parseProfileArguments(arguments);

    const QString path = args.profilesPath.isEmpty() ? QStringLiteral(":/assets/profiles.json")
                                                     : args.profilesPath;
    EncoderProfiles result;
    QString error;
    const std::optional<QList<EncoderProfile>> parsed = readEncoderProfiles(path, &error);
    // A valid file with an empty list counts as loaded, so the built-in profiles do not step in
    // for it.
    if (parsed) {
        result.profiles = *parsed;
    } else if (!args.profilesPath.isEmpty()) {
        // A file named on the command line is used or nothing is: other
        // profiles in its place would be mistaken for the named ones.
        appLogger().warning(QStringLiteral("Cannot load encoder profiles from %1; no profiles loaded, "
                                           "presenting will fail")
                                .arg(path),
                            error);
    } else {
        appLogger().warning(QStringLiteral("Cannot load encoder profiles from %1; using the built-in profiles")
                                .arg(path),
                            error);
        result.profiles = builtInEncoderProfiles();
    }

    // The command line beats the preference, and the preference beats the default. The name is
    // kept even when no profile has it; selectedProfile() does the falling back.
    if (!args.selectedProfile.isEmpty())
        result.selectedName = args.selectedProfile;
    else if (!preferred.isEmpty())
        result.selectedName = preferred;
    else
        result.selectedName = kDefaultProfileName;
    // The log names the profile that is used, which is not the chosen name
    // when no profile carries it.
    const EncoderProfile *used = result.selectedProfile();
    if (used && used->name != result.selectedName)
        appLogger().warning(QStringLiteral("No encoder profile is named %1; using %2")
                                .arg(result.selectedName, used->name));
    appLogger().info(QStringLiteral("Encoder profiles: %1 loaded, selected %2")
                         .arg(result.profiles.size())
                         .arg(used ? used->name : QStringLiteral("none")));
    return result;
}

std::int64_t maxBitrateForResolution(int maxKbps, double height, double width)
{
    // The pixel count alone decides, so a portrait frame gets the same ceiling as the landscape
    // one.
    const auto pixels = static_cast<std::int64_t>(width * height);
    if (pixels <= kBasePixels)
        return kBaseBitrate;
    if (maxKbps == 27000) {
        if (pixels >= kTopPixels)
            return 27'000'000;
        // A 2560 by 1440 frame is 1612800 pixels above the base, which gives 5701248 more and
        // 10701248 bit/s in all. The factor is slightly under the exact slope, so just below 2160p
        // the result stays a little short of 27000000.
        return std::llround(double(pixels - kBasePixels) * 3.535 + double(kBaseBitrate));
    }
    const std::int64_t top = std::int64_t(maxKbps) * 1000;
    if (pixels >= kTopPixels)
        return top;
    // (top - base) * (pixels - base) / span, split so that no product leaves
    // 64 bits for any int ceiling; both parts round towards zero alike.
    const std::int64_t span = kTopPixels - kBasePixels;
    // For 20000 kbit/s at 2560 by 1440, rise is 15000000 and span 6220800. The quotient 2 gives
    // 3225600, the remainder 2558400 gives 663288, and the result is 8888888 bit/s.
    const std::int64_t rise = top - kBaseBitrate;
    // The plain product could reach about 1.3e19 for the largest int ceiling, beyond the signed
    // 64-bit limit of about 9.2e18.
    const std::int64_t above = pixels - kBasePixels;
    return kBaseBitrate + (rise / span) * above + ((rise % span) * above) / span;
}

} // namespace quorvel

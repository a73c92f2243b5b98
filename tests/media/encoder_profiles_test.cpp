// Encoder profiles: argument parsing, file loading with its fallbacks, the
// profile choice and the bitrate rule.
#include "base/preferences.h"
#include "log_capture.h"
#include "media/rtc/encoder_profiles.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace quorvel;

TEST(EncoderProfiles, BitrateRuleTable)
{
    struct Row {
        int maxKbps;
        double width, height;
        std::int64_t expected;
    };
    const Row rows[] = {
        {27000, 1920, 1080, 5'000'000},
        {27000, 2560, 1440, 10'701'248},
        {27000, 3840, 2160, 27'000'000},
        {27000, 8294399, 1, 26'990'524}, // one pixel below the top: the slope leaves a gap
        {20000, 2560, 1440, 8'888'888},
        {20000, 3840, 2160, 20'000'000},
        {20000, 4096, 2160, 20'000'000},
        {20000, 1280, 720, 5'000'000},
        {27000, 1280, 720, 5'000'000},
        {3000, 2560, 1440, 4'481'482}, // a ceiling below 5 Mbit/s falls from 5 Mbit/s
        {2147483647, 2560, 1440, 556'758'723'296}, // the largest ceiling does not overflow
    };
    for (const auto &row : rows) {
        EXPECT_EQ(maxBitrateForResolution(row.maxKbps, row.height, row.width), row.expected)
            << row.maxKbps << " " << row.width << "x" << row.height;
    }
}

TEST(EncoderProfiles, ArgumentTable)
{
    struct Row {
        QStringList args;
        QString path, selected;
    };
    const Row rows[] = {
        {{"app", "--profiles", "/tmp/p.json"}, "/tmp/p.json", ""},
        {{"app", "--selected-profile", "video_smoothness_first"}, "", "video_smoothness_first"},
        {{"app", "--profiles", "a", "--profiles", "b"}, "b", ""},
        {{"app", "--profiles"}, "", ""},
        {{"app", "--selected-profile", ""}, "", ""},
        // a value is also looked at as an option
        {{"app", "--profiles", "--selected-profile", "x"}, "--selected-profile", "x"},
    };
    for (const auto &row : rows) {
        const auto parsed = parseProfileArguments(row.args);
        EXPECT_EQ(parsed.profilesPath, row.path) << row.args.join(' ').toStdString();
        EXPECT_EQ(parsed.selectedProfile, row.selected) << row.args.join(' ').toStdString();
    }
}

TEST(EncoderProfiles, BitratesOutOfRangeNameTheirField)
{
    const auto profiles = [](const char *min, const char *max) {
        return QByteArray(R"({"profiles":[{"name":"a","presets":[{"codec":"c","platform":"p","description":"d",
            "parameters":{"minBitrateKbps":)") + min + R"(,"maxBitrateKbps":)" + max + "}}]}]}";
    };
    struct Row {
        const char *min, *max;
        const char *error;
    };
    const Row rows[] = {
        // 2^32 + 1 would wrap to 1.
        {"1", "4294967297", R"("maxBitrateKbps" is 4294967297, not a number from 0 to 2147483647)"},
        {"2147483648", "2147483648", R"("minBitrateKbps" is 2147483648, not a number from 0 to 2147483647)"},
        {"-1", "20000", R"("minBitrateKbps" is -1, not a number from 0 to 2147483647)"},
        {"30000", "20000", R"("minBitrateKbps" 30000 is above "maxBitrateKbps" 20000)"},
    };
    for (const Row &row : rows) {
        QString error;
        EXPECT_FALSE(parseEncoderProfiles(profiles(row.min, row.max), &error).has_value()) << row.max;
        EXPECT_EQ(error.toStdString(), row.error);
    }
    QString error;
    const auto edges = parseEncoderProfiles(profiles("0", "2147483647"), &error);
    ASSERT_TRUE(edges.has_value()) << error.toStdString();
    EXPECT_EQ(edges->at(0).presets.at(0).parameters.maxBitrateKbps, 2147483647);

    // Nesting beyond 32 levels is refused before parsing.
    const QByteArray deep = R"({"profiles":[{"name":"a","presets":[)" + QByteArray(100'000, '[') + QByteArray(100'000, ']') + "]}]}";
    EXPECT_FALSE(parseEncoderProfiles(deep, &error).has_value());
    EXPECT_EQ(error.toStdString(), "nested deeper than 32 levels");
}

TEST(EncoderProfiles, MalformedInputTable)
{
    const char *bad[] = {
        "not json",
        R"({"profiles":{}})",
        R"({"profiles":[{"name":"a","presets":[{"codec":1,"platform":"p","description":"d",
            "parameters":{"minBitrateKbps":1,"maxBitrateKbps":2}}]}]})",
        R"({"profiles":[{"name":"a","presets":[{"codec":"c","platform":"p","description":"d",
            "parameters":{"minBitrateKbps":1,"maxBitrateKbps":"2"}}]}]})",
        R"({"profiles":[{"name":"a","presets":[{"codec":"c","platform":"p",
            "parameters":{"minBitrateKbps":1,"maxBitrateKbps":2}}]}]})",
    };
    for (const char *text : bad) {
        QString error;
        EXPECT_FALSE(parseEncoderProfiles(QByteArray(text), &error).has_value()) << text;
        EXPECT_FALSE(error.isEmpty());
    }
}

class EncoderProfilesLoad : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        Preferences::setStoreFile(dir.filePath("prefs.ini"));
    }
    QString write(const QString &name, const QByteArray &content)
    {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return file.fileName();
    }
    QTemporaryDir dir;
};

TEST_F(EncoderProfilesLoad, BundledAssetHoldsBothProfiles)
{
    const auto loaded = loadEncoderProfiles({"app"}, Preferences::instance());
    ASSERT_EQ(loaded.profiles.size(), 2);
    EXPECT_EQ(loaded.selectedName, kDefaultProfileName);
    ASSERT_NE(loaded.selectedProfile(), nullptr);
    EXPECT_EQ(loaded.selectedProfile()->presets.value(0).parameters.maxBitrateKbps, 27000);
}

TEST_F(EncoderProfilesLoad, FileArgumentAndChoice)
{
    const QString path = write("p.json", R"({"profiles":[
        {"name":"video_quality_first","presets":[{"codec":"h264","platform":"x","description":"d",
          "parameters":{"minBitrateKbps":1,"maxBitrateKbps":9000}}]},
        {"name":"fast","presets":[{"codec":"h264","platform":"x","description":"d",
          "parameters":{"minBitrateKbps":1,"maxBitrateKbps":4000}}]}]})");
    Preferences::instance().setString("SelectedProfile", "fast");

    auto loaded = loadEncoderProfiles({"app", "--profiles", path}, Preferences::instance());
    EXPECT_EQ(loaded.selectedName, "fast"); // from the preference
    EXPECT_EQ(loaded.selectedProfile()->presets[0].parameters.maxBitrateKbps, 4000);

    loaded = loadEncoderProfiles({"app", "--profiles", path, "--selected-profile", "nothing"}, Preferences::instance());
    EXPECT_EQ(loaded.selectedName, "nothing");
    EXPECT_EQ(loaded.selectedProfile()->name, kDefaultProfileName); // unknown name falls back

    loaded = loadEncoderProfiles({"app", "--profiles", path, "--selected-profile", ""}, Preferences::instance());
    EXPECT_EQ(loaded.selectedName, "fast");
}

TEST_F(EncoderProfilesLoad, UnreadableOrMalformedNamedFileGivesNoProfilesAndAWarning)
{
    const QString broken = write("broken.json", "{\"profiles\": [");
    for (const QString &path : {dir.filePath("missing.json"), broken}) {
        test::LogCapture log;
        const auto loaded = loadEncoderProfiles({"app", "--profiles", path}, Preferences::instance());
        EXPECT_TRUE(loaded.profiles.isEmpty());
        EXPECT_EQ(loaded.selectedProfile(), nullptr);
        const QStringList warnings = log.messages(LogLevel::Warning);
        ASSERT_EQ(warnings.size(), 1);
        EXPECT_TRUE(warnings[0].startsWith(QStringLiteral("Cannot load encoder profiles from ") + path));
    }
}

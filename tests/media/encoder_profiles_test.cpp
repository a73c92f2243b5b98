// Encoder profiles: argument parsing, file loading with its fallbacks, the
// profile choice and the bitrate rule.
#include "app/preferences.h"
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
    const auto loaded = loadEncoderProfiles({"app"});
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

    auto loaded = loadEncoderProfiles({"app", "--profiles", path});
    EXPECT_EQ(loaded.selectedName, "fast"); // from the preference
    EXPECT_EQ(loaded.selectedProfile()->presets[0].parameters.maxBitrateKbps, 4000);

    loaded = loadEncoderProfiles({"app", "--profiles", path, "--selected-profile", "nothing"});
    EXPECT_EQ(loaded.selectedName, "nothing");
    EXPECT_EQ(loaded.selectedProfile()->name, kDefaultProfileName); // unknown name falls back

    loaded = loadEncoderProfiles({"app", "--profiles", path, "--selected-profile", ""});
    EXPECT_EQ(loaded.selectedName, "fast");
}

TEST_F(EncoderProfilesLoad, UnreadableOrMalformedFileGivesBuiltInProfiles)
{
    const QString broken = write("broken.json", "{\"profiles\": [");
    for (const QString &path : {dir.filePath("missing.json"), broken}) {
        const auto loaded = loadEncoderProfiles({"app", "--profiles", path});
        EXPECT_EQ(loaded.profiles.size(), builtInEncoderProfiles().size());
        ASSERT_NE(loaded.selectedProfile(), nullptr);
        EXPECT_EQ(loaded.selectedProfile()->name, kDefaultProfileName);
    }
}

// Reading the update manifest and comparing versions.
#include "app/update/update_check.h"

#include <gtest/gtest.h>

using namespace quorvel;

namespace {

std::string describe(const std::variant<CompareVersionResult, UpdateCheckError> &result)
{
    if (const auto *error = std::get_if<UpdateCheckError>(&result))
        return "error: " + error->text.toStdString();
    return compareVersionResultName(std::get<CompareVersionResult>(result)).toStdString();
}

} // namespace

TEST(VersionCompare, Table)
{
    struct Case {
        const char *current, *target, *minimum;
        const char *expected; // a result's name, or "error"
    };
    const Case cases[] = {
        // The minimum is met at the second number, the target equals.
        {"2.1.0-rc1", "2.1.0", "2.0.9", "noUpdate"},
        {"2.1.0", "2.3.0", "2.2", "forceUpgrade"},
        {"2.1.0", "2.1.1", "1.0.0", "userChoose"},
        // The current version runs out of numbers before a decision.
        {"2.1", "2.1.0", "2.1.0", "error"},
        {"2.1", "2.2", "2.1.0", "error"},
        {"3.0.0", "2.9.9", "1.0", "noUpdate"},
        // A smaller number ends a comparison at once: 2.10 is newer than 2.9.
        {"2.10.0", "2.9.5", "2.9.9", "noUpdate"},
        {"1.2.3", "1.2.3", "1.2.3", "noUpdate"},
        // A longer bound is compared only as far as needed.
        {"1.3", "1.2.9.9", "1.0", "noUpdate"},
        {"1.2.3-beta-2", "1.2.4", "1.2.3", "userChoose"},
        // "-" is a separator only in the current version.
        {"1.2.3", "1.2.4-rc", "1.0", "error"},
        {"1.x.3", "1.2.4", "1.0", "error"},
        {"1.2.3", "", "1.0", "error"},
        {"1.2.3", "1..4", "1.0", "error"},
        {"1.2.3", " 1.2.4", "1.0", "error"},
        {"1.2.3", "1.2.99999999999999999999", "1.0", "error"},
    };
    for (const Case &c : cases) {
        const auto result = compareVersion(c.current, c.target, c.minimum);
        const std::string got = describe(result);
        const std::string expected = c.expected;
        if (expected == "error")
            EXPECT_EQ(got.rfind("error", 0), 0u) << c.current << " " << c.target << " " << c.minimum << ": " << got;
        else
            EXPECT_EQ(got, expected) << c.current << " " << c.target << " " << c.minimum;
    }
}

TEST(UpdateManifest, ReadsThisPlatformsVersionsAndRefusesAnythingElse)
{
    EXPECT_EQ(updatePlatformKey(), "linux");
    const QByteArray both =
        R"({"mac":{},"windows":{"target-version":"9.0","min-supported-version":"9.0"},)"
        R"("linux":{"target-version":"2.3.0","min-supported-version":"2.0","x":1}})";
    const auto good = parseUpdateManifest(both);
    ASSERT_TRUE(std::holds_alternative<UpdateManifest>(good));
    EXPECT_EQ(std::get<UpdateManifest>(good).targetVersion, "2.3.0");
    EXPECT_EQ(std::get<UpdateManifest>(good).minSupportedVersion, "2.0");
    const auto windows = parseUpdateManifest(both, {}, QStringLiteral("windows"));
    ASSERT_TRUE(std::holds_alternative<UpdateManifest>(windows));
    EXPECT_EQ(std::get<UpdateManifest>(windows).minSupportedVersion, "9.0");

    const QByteArray deep = QByteArray(100, '[') + QByteArray(100, ']');
    const QByteArray bad[] = {
        "",
        "not json",
        "[1,2]",
        // Another platform's versions never govern this build.
        R"({"windows":{"target-version":"2.3.0","min-supported-version":"2.2"}})",
        R"({"linux":"2.3.0"})",
        R"({"linux":{"target-version":"2.3.0"}})",
        R"({"linux":{"target-version":2.3,"min-supported-version":"2.0"}})",
        R"({"linux":{"target-version":"2.3.0","min-supported-version":null}})",
        deep,
        "{\"linux\":{\"target-version\":\"" + QByteArray(kMaxManifestBytes, '1') + "\"}}",
    };
    for (const QByteArray &body : bad)
        EXPECT_TRUE(std::holds_alternative<UpdateCheckError>(parseUpdateManifest(body))) << body.left(80).constData();
}

TEST(UpdateManifest, IsDecodedByItsCharacterSet)
{
    // "ü" in Latin-1 inside an ignored key, then the versions.
    const QByteArray latin1 = "{\"note\":\"\xfc\",\"linux\":{\"target-version\":\"1.1\",\"min-supported-version\":\"1.0\"}}";
    EXPECT_TRUE(std::holds_alternative<UpdateManifest>(parseUpdateManifest(latin1, "ISO-8859-1")));
    EXPECT_TRUE(std::holds_alternative<UpdateCheckError>(parseUpdateManifest(latin1, "no-such-charset")));
}

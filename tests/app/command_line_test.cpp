// The main window's command line: what is refused before a display opens,
// and what passes (links, Qt's options, real profile names).
#include "app/command_line.h"
#include "media/rtc/encoder_profiles.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace quorvel;

namespace {

// One command line with its expected outcome; what only labels a failure.
struct Case {
    const char *what;
    QStringList arguments;
    const char *refusal; // empty: accepted; else a part of the message
};

// Writes the profiles files that the cases name into a temporary folder, which is removed with its
// contents when the fixture is destroyed.
class CommandLine : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        // Two usable profiles; the refusal of an unknown name must list them in this order.
        write("two.json", R"({"profiles":[
            {"name":"fast","presets":[{"codec":"h264","platform":"desktop","description":"",
              "parameters":{"minBitrateKbps":100,"maxBitrateKbps":2000}}]},
            {"name":"sharp","presets":[{"codec":"h264","platform":"desktop","description":"",
              "parameters":{"minBitrateKbps":100,"maxBitrateKbps":9000}}]}]})");
        // Cut off inside the array, so it is not valid JSON, while the next file is valid but has
        // an empty list. The two must be refused with different messages.
        write("broken.json", "{\"profiles\": [");
        write("none.json", R"({"profiles":[]})");
        // Valid profiles after more padding than a profiles file may hold.
        write("huge.json", QByteArray(kMaxEncoderProfilesBytes, ' ') + R"({"profiles":[
            {"name":"fast","presets":[{"codec":"h264","platform":"desktop","description":"",
              "parameters":{"minBitrateKbps":100,"maxBitrateKbps":2000}}]}]})");
        // Nothing opens this pipe for writing, so a plain blocking open for reading would hang the
        // test. The check has to see that it is not a regular file without waiting on it.
        ASSERT_EQ(mkfifo(path("fifo").toLocal8Bit().constData(), 0600), 0);
    }
    QString path(const char *name) const { return folder.filePath(QString::fromLatin1(name)); }
    // A failed ASSERT leaves only this function, not SetUp. The file is closed when it goes out of
    // scope.
    void write(const char *name, const QByteArray &text)
    {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    QTemporaryDir folder;
};

TEST_F(CommandLine, RefusesWhatItCannotUseAndPassesTheRest)
{
    // An empty value is accepted for the profile's name but refused for the file's name. The
    // oversized file holds valid JSON after leading spaces, so its size is the only reason to
    // refuse it.
    const Case cases[] = {
        {"nothing", {}, ""},
        {"a link", {"quorvel://share?code=12345678"}, ""},
        {"Qt options", {"-platform", "offscreen", "--reverse", "-qmljsdebugger=port:3768", "-style=Fusion"}, ""},
        {"a shipped profile", {"--selected-profile", "video_smoothness_first"}, ""},
        {"an empty choice falls back", {"--selected-profile", ""}, ""},
        {"a profile of the named file", {"--profiles", path("two.json"), "--selected-profile", "sharp"}, ""},
        {"unknown option", {"--verbose"}, "unknown option \"--verbose\""},
        {"unknown short option", {"-x"}, "unknown option \"-x\""},
        {"no such profile", {"--selected-profile", "nosuch"}, "no encoder profile is named \"nosuch\""},
        {"no such profile in the file", {"--profiles", path("two.json"), "--selected-profile", "video_quality_first"},
         "(there are: fast, sharp)"},
        {"option without its value", {"--selected-profile"}, "--selected-profile needs a value"},
        {"Qt option without its value", {"-platform"}, "-platform needs a value"},
        {"missing profiles file", {"--profiles", path("missing.json")}, "cannot use the profiles file"},
        {"malformed profiles file", {"--profiles", path("broken.json")}, "cannot use the profiles file"},
        {"profiles file without profiles", {"--profiles", path("none.json")}, "holds no profile"},
        {"empty profiles file name", {"--profiles", ""}, "--profiles needs a file name"},
        {"profiles file above the size limit", {"--profiles", path("huge.json")}, "larger than 64 KiB"},
        {"a device as profiles file", {"--profiles", "/dev/zero"}, "not a regular file"},
        {"a pipe as profiles file", {"--profiles", path("fifo")}, "not a regular file"},
        {"a folder as profiles file", {"--profiles", folder.path()}, "not a regular file"},
    };
    for (const Case &c : cases) {
        // Called directly with the arguments, without the program's name in front and without
        // starting the program.
        const CommandLineCheck check = checkCommandLine(c.arguments);
        // An empty refusal text marks a case that must pass.
        if (*c.refusal == '\0') {
            EXPECT_TRUE(check.ok) << c.what << ": " << check.message.toStdString();
        } else {
            EXPECT_FALSE(check.ok) << c.what;
            // Being refused is not enough: the message must name the expected reason, or a case
            // could pass because of some other error.
            EXPECT_TRUE(check.message.contains(QString::fromUtf8(c.refusal)))
                << c.what << ": " << check.message.toStdString();
        }
    }
}

} // namespace

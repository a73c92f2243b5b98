// The source model over a desktop that stops answering: the failed listing is
// logged and the sources listed before stay.
#include "log_capture.h"
#include "media/capture/desktop_source_list.h"
#include "media/capture/desktop_source_model.h"

#include <QImage>
#include <gtest/gtest.h>

using namespace quorvel;

namespace {

// A desktop under the test's control: it lists `sources` as they stand, or fails with a message
// while `fail` is set.
class FlakyList : public DesktopSourceList
{
public:
    QList<DesktopSource> sources;
    bool fail = false;

    std::optional<QList<DesktopSource>> enumerate(QString *error) override
    {
        if (!fail)
            return sources;
        *error = QStringLiteral("no connection to the X display");
        // No value means the listing failed, which the model must tell apart from an empty list, a
        // desktop with nothing on it.
        return std::nullopt;
    }
    QImage grabThumbnail(const DesktopSource &, QSize) override { return QImage(4, 4, QImage::Format_RGB32); }
};

TEST(DesktopSource, AScreensIndexIsItsIdAndAWindowHasNone)
{
    // Only a screen's id is read as a number. A window's id gives 0 however large it is, and so
    // does a screen id that is negative or empty.
    const struct {
        const char *id;
        const char *name;
        SourceKind kind;
        int index;
    } cases[] = {
        {"1", "Screen 2", SourceKind::Screen, 1},
        // The name plays no part.
        {"0", "Screen 7", SourceKind::Screen, 0},
        {"4194306", "Report 2024 draft v3", SourceKind::Window, 0},
        {"-1", "Screen", SourceKind::Screen, 0},
        {"", "Screen 3", SourceKind::Screen, 0},
    };
    for (const auto &c : cases) {
        const DesktopSource source{QString::fromLatin1(c.id), QString::fromLatin1(c.name), c.kind, {}};
        EXPECT_EQ(source.screenIndex(), c.index) << c.id << " " << c.name;
    }
}

TEST(DesktopSourceModel, AFailedListingIsSevereOnLoadAndKeepsTheSources)
{
    // The model takes ownership below; the raw pointer is kept only to steer the list and is valid
    // as long as the model lives.
    auto *list = new FlakyList;
    list->sources = {{QStringLiteral("0"), QStringLiteral("Screen 1"), SourceKind::Screen, {}},
                     {QStringLiteral("77"), QStringLiteral("Notes"), SourceKind::Window, {}}};
    DesktopSourceModel model{std::unique_ptr<DesktopSourceList>(list)};
    ASSERT_TRUE(model.load());
    ASSERT_EQ(model.rowCount(), 2);

    list->fail = true;
    // Emptied as well, so the two rows found afterwards can only be those the model kept from the
    // first load.
    list->sources.clear();
    // Starts after the successful load, and from Fine upwards, so that lines less serious than a
    // warning are recorded too.
    test::LogCapture log(LogLevel::Fine);
    EXPECT_FALSE(model.load());
    ASSERT_EQ(log.messages(LogLevel::Severe), QStringList{"Failed to capture desktop"});
    EXPECT_EQ(log.records().front().error, "no connection to the X display");
    EXPECT_FALSE(log.records().front().stackTrace.isEmpty());
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.source(QStringLiteral("77")).name, "Notes");

    // The periodic refresh does not repeat the SEVERE line.
    log.clear();
    // The list still fails here. The refresh logs it in other words and below SEVERE, so a lasting
    // fault does not fill the log with severe entries.
    model.refresh();
    EXPECT_TRUE(log.messages(LogLevel::Severe).isEmpty());
    EXPECT_EQ(log.linesStartingWith(QStringLiteral("The desktop could not be listed again")).size(), 1);
    EXPECT_EQ(model.rowCount(), 2);
}

} // namespace

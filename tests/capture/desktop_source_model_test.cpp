// The source model over a desktop that stops answering: the failed listing is
// logged and the sources listed before stay.
#include "log_capture.h"
#include "media/capture/desktop_source_list.h"
#include "media/capture/desktop_source_model.h"

#include <QImage>
#include <gtest/gtest.h>

using namespace quorvel;

namespace {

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
        return std::nullopt;
    }
    QImage grabThumbnail(const DesktopSource &, QSize) override { return QImage(4, 4, QImage::Format_RGB32); }
};

TEST(DesktopSourceModel, AFailedListingIsSevereOnLoadAndKeepsTheSources)
{
    auto *list = new FlakyList;
    list->sources = {{QStringLiteral("0"), QStringLiteral("Screen 1"), SourceKind::Screen, {}},
                     {QStringLiteral("77"), QStringLiteral("Notes"), SourceKind::Window, {}}};
    DesktopSourceModel model{std::unique_ptr<DesktopSourceList>(list)};
    ASSERT_TRUE(model.load());
    ASSERT_EQ(model.rowCount(), 2);

    list->fail = true;
    list->sources.clear();
    test::LogCapture log(LogLevel::Fine);
    EXPECT_FALSE(model.load());
    ASSERT_EQ(log.messages(LogLevel::Severe), QStringList{"Failed to capture desktop"});
    EXPECT_EQ(log.records().front().error, "no connection to the X display");
    EXPECT_FALSE(log.records().front().stackTrace.isEmpty());
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.source(QStringLiteral("77")).name, "Notes");

    // The periodic refresh does not repeat the SEVERE line.
    log.clear();
    model.refresh();
    EXPECT_TRUE(log.messages(LogLevel::Severe).isEmpty());
    EXPECT_EQ(log.linesStartingWith(QStringLiteral("The desktop could not be listed again")).size(), 1);
    EXPECT_EQ(model.rowCount(), 2);
}

} // namespace

// The X11 source list on a private X server without a window manager.

#include "media/capture/desktop_source_list.h"
#include "media/capture/desktop_source_model.h"
#include "test_support.h"

#include <QProcess>
#include <QSignalSpy>

#include <unistd.h>

#include <vector>

#include <gtest/gtest.h>

// Last: Xlib defines macros (None, Bool, Status) that clash with the above.
#include "x11_test_window.h"

using namespace quorvel;

namespace {

// Gives each test a new model over the real X11 list. No test calls load(): the screen is there
// right after construction, and windows that come and go are picked up while the event loop runs.
class DesktopSourcesX11 : public ::testing::Test
{
protected:
    void SetUp() override { model = std::make_unique<DesktopSourceModel>(createDesktopSourceList()); }

    // An unknown id yields a source whose own id is empty, which serves as "not listed".
    bool listed(const QString &id) const { return !model->source(id).id.isEmpty(); }
    // Reads the rows as a view would, so the result reflects the kind filter.
    QStringList shownIds() const
    {
        QStringList ids;
        for (int row = 0; row < model->rowCount(); ++row)
            ids << model->data(model->index(row), DesktopSourceModel::IdRole).toString();
        return ids;
    }

    std::unique_ptr<DesktopSourceModel> model;
};

TEST_F(DesktopSourcesX11, ListsTheScreenWithADecimalIdAndAPicture)
{
    const DesktopSource screen = model->source(QStringLiteral("0"));
    EXPECT_EQ(screen.kind, SourceKind::Screen);
    // Ids count from 0 but names from 1, so screen "0" is shown as "Screen 1".
    EXPECT_EQ(screen.name, QStringLiteral("Screen 1"));
    EXPECT_EQ(screenGeometry(0), QRect(0, 0, 1920, 1080));
    EXPECT_FALSE(screenGeometry(1));
    EXPECT_FALSE(screenGeometry(-1));
    ASSERT_FALSE(screen.thumbnail.isNull());
    EXPECT_LE(screen.thumbnail.width(), DesktopSourceModel::kThumbnailSize.width());
    // The number after the question mark is the picture's version, 1 for the first one; a renewed
    // thumbnail gets the next number.
    EXPECT_EQ(model->data(model->index(0), DesktopSourceModel::ThumbnailRole).toString(),
              QStringLiteral("image://desktop-sources/0?1"));

    DesktopSourceImageProvider provider(model->thumbnails());
    QSize size;
    // Asked with the id and version as they stand in the URL, so the provider has to find the
    // picture despite the "?1".
    const QImage served = provider.requestImage(QStringLiteral("0?1"), &size, QSize());
    EXPECT_FALSE(served.isNull());
    EXPECT_EQ(size, screen.thumbnail.size());
}

TEST_F(DesktopSourcesX11, FollowsAWindowThroughItsLife)
{
    // The spies are in place before the window exists, so the counts below cover its whole life.
    QSignalSpy added(model.get(), &DesktopSourceModel::sourceAdded);
    QSignalSpy renamed(model.get(), &DesktopSourceModel::sourceNameChanged);
    QSignalSpy removed(model.get(), &DesktopSourceModel::sourceRemoved);

    test::TestWindow window("Quorvel test window", 0xff0000);
    // Nothing calls refresh() in this test, so the model has to notice the new window by itself.
    ASSERT_TRUE(test::waitFor([&] { return listed(window.id()); }));
    EXPECT_EQ(added.count(), 1);
    DesktopSource source = model->source(window.id());
    EXPECT_EQ(source.kind, SourceKind::Window);
    EXPECT_EQ(source.name, QStringLiteral("Quorvel test window"));
    ASSERT_FALSE(source.thumbnail.isNull());
    // Colour is checked in the middle, away from the edges, where scaling could blend in something
    // else.
    const QRgb centre = source.thumbnail.pixel(source.thumbnail.width() / 2,
                                               source.thumbnail.height() / 2);
    EXPECT_EQ(qRed(centre), 255);
    EXPECT_EQ(qGreen(centre), 0);

    // A UTF-8 title wins over the plain one.
    window.setUtf8Title(QStringLiteral("Präsentation – <b>draft</b>"));
    ASSERT_TRUE(test::waitFor([&] { return renamed.count() == 1; }));
    // The accents, the dash and the markup characters arrive as plain text; the model neither
    // strips nor escapes them.
    EXPECT_EQ(model->source(window.id()).name, QStringLiteral("Präsentation – <b>draft</b>"));

    // Only windows while the filter asks for windows.
    model->setKindFilter(DesktopSourceKind::Window);
    EXPECT_FALSE(shownIds().contains(QStringLiteral("0")));
    EXPECT_TRUE(shownIds().contains(window.id()));
    model->setKindFilter(DesktopSourceKind::Screen);
    EXPECT_EQ(shownIds(), QStringList{QStringLiteral("0")});

    // Kept because the row is still looked up by id after the window has gone.
    const QString id = window.id();
    window.destroy();
    ASSERT_TRUE(test::waitFor([&] { return !listed(id); }));
    EXPECT_EQ(removed.count(), 1);
    // The picture has to leave the thumbnail store along with the row, or closed windows would
    // pile up there.
    EXPECT_TRUE(model->thumbnails()->image(id).isNull());
}

TEST_F(DesktopSourcesX11, AWindowSmallerThanTheThumbnailKeepsItsPicture)
{
    // Already within the thumbnail box, so the picture is not scaled: it must
    // still own its pixels once the X server's image has been freed.
    test::TestWindow clock("Clock", 0x00ff00, true, 120, 80);
    ASSERT_TRUE(test::waitFor([&] { return listed(clock.id()); }));
    const QImage thumbnail = model->source(clock.id()).thumbnail;
    ASSERT_EQ(thumbnail.size(), QSize(120, 80));

    // Memory of the freed image's size, handed out again and written over.
    std::vector<std::vector<unsigned char>> reused;
    // Each block has the size of the 120 x 80 image at four bytes a pixel, 38400 bytes. With 32 of
    // them the allocator is likely to hand out the freed memory again, and a picture still
    // pointing there would show 0x5a bytes and not green.
    for (int i = 0; i < 32; ++i)
        reused.emplace_back(std::size_t(120 * 80 * 4), 0x5a);

    // Checks both the copy in the source and the one in the thumbnail store.
    for (const QImage &image : {thumbnail, model->thumbnails()->image(clock.id())}) {
        ASSERT_EQ(image.size(), QSize(120, 80));
        // The first pixel, one in the middle and the last one, so that a partly overwritten
        // picture is noticed too.
        for (const QPoint at : {QPoint(0, 0), QPoint(60, 40), QPoint(119, 79)})
            EXPECT_EQ(image.pixel(at) & 0xffffff, 0x00ff00u) << at.x() << "," << at.y();
    }
}

TEST_F(DesktopSourcesX11, UnmappedAndUnnamedWindowsAreNotOffered)
{
    // Never mapped, so it is not on the screen, though it has a title.
    test::TestWindow hidden("Hidden", 0x00ff00, false);
    test::TestWindow unnamed("", 0x00ff00);
    test::TestWindow named("Named", 0x0000ff);
    // The window that must be listed is created last. Once it shows up, the listing has also seen
    // the other two and left them out.
    ASSERT_TRUE(test::waitFor([&] { return listed(named.id()); }));
    EXPECT_FALSE(listed(hidden.id()));
    EXPECT_FALSE(listed(unnamed.id()));
}

TEST_F(DesktopSourcesX11, TheProgramsOwnWindowsAreNotOffered)
{
    // The child only has to be alive with a process id of its own while the windows are listed.
    QProcess child; // a process this one started, as the annotation window is
    child.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(child.waitForStarted());
    test::TestWindow own("Own", 0x00ff00);
    own.setProcessId(long(::getpid()));
    test::TestWindow childs("Child's", 0x00ff00);
    childs.setProcessId(long(child.processId()));
    test::TestWindow others("Another program's", 0x0000ff);
    // A process id that belongs neither to this program nor to the child it started.
    others.setProcessId(1);
    // Made last for the same reason as above: when it is listed, the two windows before it have
    // been passed over.
    ASSERT_TRUE(test::waitFor([&] { return listed(others.id()); }));
    EXPECT_FALSE(listed(own.id()));
    EXPECT_FALSE(listed(childs.id()));
    child.kill();
    child.waitForFinished();
}

TEST_F(DesktopSourcesX11, AWindowManagersClientListIsFollowed)
{
    // As under a window manager: the managed windows are those in the root's
    // client list, mapped or not.
    test::TestWindow managed("Managed", 0x00ff00, false);
    test::TestWindow stray("Stray", 0x00ff00);
    const Window root = DefaultRootWindow(managed.display);
    // Xlib expects 32-bit property data as an array of long, even where a long has 64 bits, so an
    // array of 32-bit integers would be misread.
    const long ids[] = {long(managed.window)};
    XChangeProperty(managed.display, root, managed.atom("_NET_CLIENT_LIST"), XA_WINDOW, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char *>(ids), 1);
    XSync(managed.display, False);
    // This window was never mapped: the client list alone gets it listed, and it keeps out the
    // mapped but unmanaged one.
    ASSERT_TRUE(test::waitFor([&] { return listed(managed.id()); }));
    EXPECT_FALSE(listed(stray.id()));

    // Without the property the list goes back to mapped windows, so the two swap places. Both
    // conditions are awaited together because they belong to the same change.
    XDeleteProperty(managed.display, root, managed.atom("_NET_CLIENT_LIST"));
    XSync(managed.display, False);
    ASSERT_TRUE(test::waitFor([&] { return !listed(managed.id()) && listed(stray.id()); }));
}

TEST_F(DesktopSourcesX11, RefreshRenewsThumbnails)
{
    test::TestWindow window("Changing", 0xff0000);
    ASSERT_TRUE(test::waitFor([&] { return listed(window.id()); }));
    // Created after the window is listed, so its first thumbnail is not counted.
    QSignalSpy thumbnails(model.get(), &DesktopSourceModel::thumbnailChanged);

    // Repaints the window in blue; XSync makes sure the server has done so before the refresh
    // grabs it.
    XSetWindowBackground(window.display, window.window, 0x0000ff);
    XClearWindow(window.display, window.window);
    XSync(window.display, False);
    model->refresh();
    // Checked without waiting, so refresh() has to renew the pictures before it returns.
    EXPECT_GE(thumbnails.count(), 2); // the screen and the window
    const QImage image = model->source(window.id()).thumbnail;
    EXPECT_EQ(qBlue(image.pixel(image.width() / 2, image.height() / 2)), 255);
    // The version rises from 1 to 2. Qt Quick caches images by URL, so an unchanged address could
    // keep the old picture on show.
    EXPECT_TRUE(model->thumbnailUrl(window.id()).endsWith(QStringLiteral("?2")));
}

} // namespace

// Hyphenation of AppText with Debian's US-English patterns: the break points,
// the lines Qt lays out (read back from the laid-out Text), a missing
// pattern file, the load and the pages' wait for it.
// Qt's Text tells its lines by their widths: a test states the lines it
// expects and compares their widths with those of the lines laid out.
#include "log_capture.h"
#include "test_program.h"
#include "test_support.h"
#include "ui/components/hyphenation.h"
#include "ui/components/text_hyphenator.h"

#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QMetaProperty>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QPromise>
#include <QQuickItem>
#include <QThread>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace quorvel {
namespace {

std::shared_ptr<const HyphenationPatterns> usPatterns()
{
    QString error;
    auto patterns = HyphenationPatterns::fromFile(QString::fromLatin1(kHyphenationPatternFile), &error);
    EXPECT_TRUE(patterns) << error.toStdString();
    return patterns;
}

TEST(HyphenationPatterns, BreakPointsAreCharacterPositions)
{
    const auto patterns = usPatterns();
    ASSERT_TRUE(patterns);
    const struct {
        const char *word;
        QList<int> points;
    } cases[] = {
        {"hyphenation", {2, 6}},
        {"Hyphenation", {2, 6}},                 // capitals as lower case
        {"Bildschirmübertragung", {4, 9, 13, 16}}, // after a two-byte letter
        {"Näyttökoodi", {3}},
        {"画面共有", {}},
        {"ab", {}},
        {"", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(patterns->breakPoints(QString::fromUtf8(c.word)), c.points) << c.word;
}

// An AppText `width` wide, laid out by Qt.
class AppTextLayout : public ::testing::Test
{
protected:
    void SetUp() override { test::TestProgram::instance().provideTo(&engine); engine.addImportPath("qrc:/qt/qml"); }

    QQuickItem *appText(const QString &text, qreal width)
    {
        QQmlComponent component(&engine);
        // Each layout reports its lines from the first: their natural widths.
        component.setData("import QtQuick\nimport Quorvel\nAppText {\n"
                          "    property var lineWidths: []\n"
                          "    pixelSize: 14\n"
                          "    onLineLaidOut: (line) => {\n"
                          "        if (line.number === 0) lineWidths = []\n"
                          "        lineWidths.push(line.implicitWidth)\n"
                          "    }\n"
                          "}",
                          QUrl());
        auto *item = qobject_cast<QQuickItem *>(component.create());
        EXPECT_TRUE(item) << component.errorString().toStdString();
        if (!item)
            return nullptr;
        item->setParent(&engine);
        item->setWidth(width);
        item->setProperty("text", text);
        QCoreApplication::processEvents(); // the layout follows a change of width at once, queued
        return item;
    }

    // What the Text draws (AppText's own `text` is what it was given).
    static QString drawn(QQuickItem *item)
    {
        const QMetaObject *type = item->metaObject();
        while (qstrcmp(type->className(), "QQuickText") != 0)
            type = type->superClass();
        return type->property(type->indexOfProperty("text")).read(item).toString();
    }

    // The lines as Qt laid them out, each as its natural width.
    static QList<qreal> laidOutWidths(QQuickItem *item)
    {
        QList<qreal> widths;
        for (const QVariant &width : item->property("lineWidths").toList())
            widths << width.toReal();
        EXPECT_EQ(widths.size(), item->property("lineCount").toInt());
        return widths;
    }

    // The natural widths of these lines of text.
    static QList<qreal> widthsOf(QQuickItem *item, const QStringList &lines)
    {
        const QFontMetricsF metrics(item->property("font").value<QFont>());
        QList<qreal> widths;
        for (const QString &line : lines)
            widths << metrics.horizontalAdvance(line);
        return widths;
    }

    static void expectLines(QQuickItem *item, const QStringList &lines)
    {
        const QList<qreal> laidOut = laidOutWidths(item);
        const QList<qreal> expected = widthsOf(item, lines);
        ASSERT_EQ(laidOut.size(), expected.size()) << lines.join(u'|').toStdString();
        for (qsizetype i = 0; i < laidOut.size(); ++i)
            EXPECT_NEAR(laidOut[i], expected[i], 0.5) << lines[i].toStdString();
        EXPECT_EQ(lines.join(QString()).remove(u' '), drawn(item).remove(u' '));
    }

    static qreal widthOf(QQuickItem *item, const QString &text)
    {
        return QFontMetricsF(item->property("font").value<QFont>()).horizontalAdvance(text) + 1;
    }

    QQmlEngine engine;
};

TEST_F(AppTextLayout, AWordWiderThanTheLineBreaksAtAPatternPointWithU2010)
{
    HyphenationStore::instance().setPatterns(usPatterns());
    const struct {
        const char *text;
        const char *fitting; // the line is as wide as this
        QStringList lines;
    } cases[] = {
        {"hyphenation", "hyphen‐", {"hyphen‐", "ation"}},
        {"Total internationalization", "internation‐", {"Total", "internation‐", "alization"}},
        // A hyphen-minus is a break already: the parts that fit stay whole.
        {"Endbenutzer-Lizenzvertrag", "Endbenutzer-Lizenz", {"Endbenutzer-", "Lizenzvertrag"}},
        // The English patterns' point in a Finnish word.
        {"Näyttökoodi", "ttökoodi", {"Näy‐", "ttökoodi"}},
        // Where the patterns give no point that fits, Qt breaks the word
        // where it breaks it today, without a hyphen (no lines stated).
        {"Näyttökoodi", "Nä", {}},
        // Words that fit are never broken; other scripts are left to Qt.
        {"Screen sharing has stopped.", "Screen sharing", {"Screen sharing", "has stopped."}},
        {"画面共有を停止しました", "画面共有", {"画面共有", "を停止し", "ました"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = QString::fromUtf8(c.text);
        QQuickItem *probe = appText(text, 1000);
        ASSERT_TRUE(probe);
        QQuickItem *item = appText(text, widthOf(probe, QString::fromUtf8(c.fitting)));
        ASSERT_TRUE(item);
        if (c.lines.isEmpty()) {
            EXPECT_EQ(drawn(item), text);
            EXPECT_GT(item->property("lineCount").toInt(), 1);
        } else {
            expectLines(item, c.lines);
        }
        EXPECT_EQ(drawn(item).count(u'-'), text.count(u'-'));
        EXPECT_EQ(item->property("text").toString(), text);
        // Wide enough, the text is drawn as given.
        item->setWidth(widthOf(item, text));
        QCoreApplication::processEvents();
        EXPECT_EQ(drawn(item), text);
    }
}

// Whether the load finishes within 10 s while the main thread only waits:
// no event of the main thread may be needed (a program instance can be gone
// before its events run, a thread may have no event loop).
bool finishesWithoutEvents(const QFuture<void> &load)
{
    QElapsedTimer waited;
    waited.start();
    while (!load.isFinished() && waited.elapsed() < 10000)
        QThread::msleep(5);
    return load.isFinished();
}

TEST(HyphenationPatternLoad, TheFileIsReadIntoTheStoreWithoutTheEventLoop)
{
    HyphenationStore store;
    test::LogCapture log;
    ASSERT_TRUE(finishesWithoutEvents(startHyphenationPatternLoad(QString::fromLatin1(kHyphenationPatternFile), store)));
    ASSERT_TRUE(store.patterns());
    EXPECT_EQ(store.patterns()->breakPoints(QStringLiteral("hyphenation")), QList<int>({2, 6}));
    EXPECT_TRUE(log.messages(LogLevel::Warning).isEmpty());
}

TEST_F(AppTextLayout, AMissingPatternFileIsLoggedOnceAndTextWrapsAsBefore)
{
    HyphenationStore::instance().setPatterns(nullptr);
    test::LogCapture log;
    QFuture<void> load = startHyphenationPatternLoad(QStringLiteral("/nonexistent/hyph_en_US.dic"),
                                                     HyphenationStore::instance());
    ASSERT_TRUE(finishesWithoutEvents(load));
    EXPECT_EQ(HyphenationStore::instance().patterns(), nullptr);
    const QStringList warnings = log.messages(LogLevel::Warning);
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].contains("/nonexistent/hyph_en_US.dic")) << warnings[0].toStdString();

    QQuickItem *probe = appText(QStringLiteral("hyphenation"), 1000);
    ASSERT_TRUE(probe);
    QQuickItem *item = appText(QStringLiteral("hyphenation"), widthOf(probe, QStringLiteral("hyphen‐")));
    ASSERT_TRUE(item);
    EXPECT_EQ(drawn(item), QStringLiteral("hyphenation"));
    EXPECT_GT(item->property("lineCount").toInt(), 1) << "it still wraps";
}

// The pages' wait ends however the load ends, and ends at the latest after
// the wait limit: no page waits for ever.
TEST(HyphenationWait, EndsHoweverTheLoadEnds)
{
    enum class End { AlreadyDone, Finishes, Cancelled, Fails, Never };
    const struct {
        const char *name;
        End end;
        int warnings;
    } cases[] = {
        {"loaded before", End::AlreadyDone, 0},
        {"finishes", End::Finishes, 0},
        {"cancelled", End::Cancelled, 0},
        {"fails", End::Fails, 0},
        {"never finishes", End::Never, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        test::LogCapture log;
        QPromise<void> promise;
        promise.start();
        if (c.end == End::AlreadyDone)
            promise.finish();
        int loads = 0;
        HyphenationLoad wait(
            [&] {
                ++loads;
                return promise.future();
            },
            100);
        wait.loadHyphenationPatterns();
        wait.loadHyphenationPatterns();
        EXPECT_EQ(loads, 1);
        // A finished load shows the page at once, without a frame of the wait.
        EXPECT_EQ(wait.loaded(), c.end == End::AlreadyDone);
        if (c.end == End::Finishes)
            promise.finish();
        if (c.end == End::Cancelled) {
            promise.future().cancel();
            promise.finish();
        }
        if (c.end == End::Fails) {
            promise.setException(std::make_exception_ptr(std::runtime_error("unreadable")));
            promise.finish();
        }
        EXPECT_TRUE(test::waitFor([&] { return wait.loaded(); }));
        EXPECT_EQ(log.messages(LogLevel::Warning).size(), c.warnings);
        if (c.end == End::Never)
            promise.finish(); // after the limit: nothing more happens
        QCoreApplication::processEvents();
        EXPECT_TRUE(wait.loaded());
    }
}

} // namespace
} // namespace quorvel

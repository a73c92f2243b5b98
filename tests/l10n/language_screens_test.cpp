// The real main window in every written language. A language picked from the
// language list, or one that the list does not offer and that the system's
// locale reaches under a stored name outside the list, is shot as people see
// it, into the build's artifact folder
// (artifacts/screenshots/l10n/<code>_<shot>_<width>x<height>_scale<n>.png):
//   main          the main page as it opens
//   main_notices  the main page with a field error under each field and the
//                 end-of-sharing notice
//   main_dialog   the main page under a status dialog, with the other field
//                 errors
//   sharing       the sharing page with a reconnection toast
// at 640x480 and 1024x768, text scale 1 and 2. The shots come about as in use:
// the controller reports a failed connect, the end of sharing and a notice, and
// the media facade a reconnection. Each shot checks that the page shows the
// language's own texts and that no visible text is elided, wraps wider than
// its box or runs past the window's edges.
#include "screenshots.h"
#include "base/text_scale_provider.h"
#include "connection/presentation/present_controller.h"
#include "l10n/system_locale.h"
#include "main_window_test.h"
#include "media/media_facade.h"
#include "test_support.h"
#include "ui/components/placeholder_rich_text.h"
#include "ui/components/toast_center.h"

#include <QDir>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQuickItem>
#include <QSettings>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

using namespace quorvel;

namespace {

struct Language {
    const char *listName; // as the language list offers it, or the stored name
    const char *code;
    const char *quickConnect; // the main page's Quick Connect label
    // For a language the list does not offer: the system locale that reaches it.
    const char *systemLocale = nullptr;
};

const Language kLanguages[] = {
    {"English", "en", "Quick Connect"},
    {"Danish", "da", "Hurtig forbindelse"},
    {"Deutsch", "de", "Schnellverbindung"},
    {"Espa\u00f1ol", "es", "Conexi\u00f3n r\u00e1pida"},
    {"Estonian", "et", "Kiir\u00fchendus"},
    {"Finnish", "fi", "Pikayhteys"},
    {"Fran\u00e7ais", "fr", "Connexion rapide"},
    {"日本語", "ja", "クイック接続"},
    {"繁體中文", "zh", "快速連線"},
    {"Lithuanian", "lt", "Greitasis prisijungimas"},
    {"Latvian", "lv", "Ātrā savienošana"},
    {"Norwegian", "no", "Hurtigtilkobling"},
    {"Swedish", "sv", "Snabbanslutning"},
    {"Polski", "pl", "Szybkie połączenie", "pl_PL"},
    {"Русский", "ru", "Быстрое подключение", "ru_RU"},
    {"Türkçe", "tr", "Hızlı Bağlantı", "tr_TR"},
};

// Calls visit for each visible text under the item.
void forEachVisibleText(QQuickItem *item, const std::function<void(QQuickItem *)> &visit)
{
    if (!item || !item->isVisible() || item->opacity() == 0)
        return;
    if (item->inherits("QQuickText") && !item->property("text").toString().isEmpty())
        visit(item);
    for (QQuickItem *child : item->childItems())
        forEachVisibleText(child, visit);
}

// The visible texts that are cut: elided, wrapped wider than their box, or
// reaching past the window's left or right edge. One line each.
std::string cutTexts(QQuickWindow *window)
{
    std::string found;
    forEachVisibleText(window->contentItem(), [&](QQuickItem *item) {
        const QString text = item->property("text").toString();
        const qreal contentWidth = item->property("contentWidth").toReal();
        const bool wraps = item->property("wrapMode").toInt() != 0;
        const qreal inkWidth = std::min(item->width(), contentWidth);
        const qreal left = item->mapToScene(QPointF(0, 0)).x();
        const qreal right = item->mapToScene(QPointF(inkWidth, 0)).x();
        QString fault;
        if (item->property("truncated").toBool())
            fault = QStringLiteral("elided");
        else if (wraps && contentWidth > item->width() + 1)
            fault =
                QStringLiteral("wider than its box (%1 > %2)").arg(contentWidth).arg(item->width());
        else if (left < -0.5 || right > window->width() + 0.5)
            fault = QStringLiteral("past the window's edge (%1 to %2)").arg(left).arg(right);
        if (!fault.isEmpty())
            found += (text + QStringLiteral(": ") + fault + u'\n').toStdString();
    });
    return found;
}

bool showsText(QQuickWindow *window, const QString &text)
{
    bool found = false;
    forEachVisibleText(window->contentItem(), [&](QQuickItem *item) {
        found = found || item->property("text").toString() == text;
    });
    return found;
}

class L10nLanguageScreens : public test::MainWindowTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(MainWindowTest::SetUp());
        // Each toast request comes 10 s after the one before, so the quiet time
        // of a reconnection toast never holds back the next shot's.
        test::TestProgram::instance().composition->toasts().setClock([t = qint64(0)]() mutable { return t += 10000; });
    }

    void TearDown() override
    {
        TextScaleProvider::instance().setOptionKey(QStringLiteral("normal"));
        test::TestProgram::instance().composition->views().setViewState(ViewState::idle);
        engine.reset();
        l10n::clearSystemLocaleOverride();
    }

    // Evaluates QML in the main window's context, where the singletons are seen.
    QVariant evaluate(const QString &script) const
    {
        QQmlExpression expression(qmlContext(window), window, script);
        const QVariant result = expression.evaluate();
        EXPECT_FALSE(expression.hasError()) << expression.error().toString().toStdString();
        return result;
    }

    PresentController &controller() const
    {
        return test::TestProgram::instance().composition->presentController();
    }

    void closeToastAndDialogs()
    {
        QMetaObject::invokeMethod(window->findChild<QObject *>(QStringLiteral("toast")), "close");
        for (QObject *dialog :
             window->findChildren<QObject *>(QStringLiteral("statusDialog_remoteScreenBusy")))
            QMetaObject::invokeMethod(dialog, "close");
    }

    void shoot(const QString &name)
    {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(cutTexts(window), "") << "cut off";
        test::saveScreenshot(window, name, test::screenshotFolder() + QStringLiteral("/l10n"));
    }
};

// With no language stored, the system's locale picks the language of the whole
// window, and nothing is stored until the user picks one.
TEST_F(L10nLanguageScreens, SystemLocaleWithNothingStoredPicksTheLanguage)
{
    struct Case {
        const char *systemLocale;
        QStringList preferred;
        const char *languageName; // what the language list reads as chosen
        const char *quickConnect;
    };
    const Case cases[] = {
        {"de_DE", {QStringLiteral("de-DE"), QStringLiteral("de")}, "Deutsch", "Schnellverbindung"},
        {"lv_LV", {QStringLiteral("lv-LV")}, "Latvian", "Ātrā savienošana"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.systemLocale);
        engine.reset(); // a new engine chooses its language anew
        l10n::overrideSystemLocaleForTesting(QString::fromLatin1(c.systemLocale), c.preferred);
        ASSERT_NO_FATAL_FAILURE(startOnMainPage());
        EXPECT_EQ(evaluate(QStringLiteral("PrefLanguageProvider.currentLanguageName")).toString(),
                  QString::fromUtf8(c.languageName));
        EXPECT_TRUE(
            test::waitFor([&] { return showsText(window, QString::fromUtf8(c.quickConnect)); }));
        EXPECT_FALSE(QSettings(preferencesFile(), QSettings::IniFormat)
                         .contains(QStringLiteral("app_language")))
            << "nothing is stored until the user picks a language";
    }
}

TEST_F(L10nLanguageScreens, MainAndSharingPagesInEachLanguage)
{
    ASSERT_NO_FATAL_FAILURE(startOnMainPage());
    TextScaleProvider &textScale = TextScaleProvider::instance();

    for (const Language &language : kLanguages) {
        SCOPED_TRACE(language.code);
        const QString code = QString::fromLatin1(language.code);
        if (language.systemLocale) {
            const QString system = QString::fromLatin1(language.systemLocale);
            l10n::overrideSystemLocaleForTesting(system, {QString(system).replace(u'_', u'-')});
        }
        evaluate(QStringLiteral("PrefLanguageProvider.setLanguage(\"%1\")")
                     .arg(QString::fromUtf8(language.listName)));
        ASSERT_TRUE(test::waitFor([&] {
            return evaluate(QStringLiteral("Texts.localeName")).toString() == code;
        })) << "the picked language is not loaded";

        for (const QSize size : {QSize(640, 480), QSize(1024, 768)}) {
            window->resize(size);
            ASSERT_TRUE(test::waitFor([&] { return window->size() == size; }));
            for (const char *option : {"normal", "xlarge"}) {
                textScale.setOptionKey(QLatin1String(option));
                const auto name = [&](const char *shot) {
                    return QStringLiteral("%1_%2_%3x%4_scale%5")
                        .arg(code, QLatin1String(shot))
                        .arg(size.width())
                        .arg(size.height())
                        .arg(qstrcmp(option, "normal") == 0 ? 1 : 2);
                };

                // Nothing left over from the round before; another state first,
                // so that the main page is built anew at this size.
                closeToastAndDialogs();
                ASSERT_TRUE(
                    showPage(ViewState::selectRole, QStringLiteral("v3_qa_select_role_page")));
                ASSERT_TRUE(showPage(ViewState::idle, QStringLiteral("v3_qa_main_page")));
                EXPECT_TRUE(test::waitFor([&] {
                    return showsText(window, QString::fromUtf8(language.quickConnect));
                })) << "the main page does not show "
                    << language.quickConnect;
                QTest::qWait(150);
                shoot(name("main"));

                Q_EMIT controller().connectFailed(QStringLiteral("instanceNotFound"));
                Q_EMIT controller().connectFailed(QStringLiteral("unknownError"));
                Q_EMIT controller().sharingEnded(QStringLiteral("00:12:05"));
                QTest::qWait(1700); // the end-of-sharing notice slides in for 1.5 s
                shoot(name("main_notices"));

                closeToastAndDialogs();
                Q_EMIT controller().connectFailed(QStringLiteral("rateLimitExceeded"));
                Q_EMIT controller().connectFailed(QStringLiteral("invalidOtp"));
                Q_EMIT controller().notice(QStringLiteral("remoteScreenBusy"));
                QTest::qWait(250);
                shoot(name("main_dialog"));
                closeToastAndDialogs();

                ASSERT_TRUE(
                    showPage(ViewState::presentStart, QStringLiteral("v3_qa_sharing_page")));
                Q_EMIT test::TestProgram::instance().composition->media().webrtcReconnect(
                    QStringLiteral("fail"));
                QObject *toast = window->findChild<QObject *>(QStringLiteral("toast"));
                ASSERT_TRUE(toast);
                EXPECT_TRUE(test::waitFor([&] { return toast->property("visible").toBool(); }));
                QTest::qWait(150);
                shoot(name("sharing"));
            }
        }
    }
}

} // namespace

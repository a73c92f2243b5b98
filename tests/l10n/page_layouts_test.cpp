// Every page of the real main window in English, German, Finnish and
// Japanese, at 640x480 and 1024x768, text scale 1, 1.5 and 2: no text or
// control lies under another visible item (a banner, a dialog's button row)
// or reaches past the window's edges. The check reads the items' geometry, so
// the 24 layouts of 14 pages cost no pictures; a page that fails is saved as
// artifacts/screenshots/layout/<code>_<page>_<width>_<scale>.png; in English
// and Japanese at text scale 1 and 2 every page is saved to
// artifacts/screenshots/pages/ to be looked at.
#include "app/composition.h"
#include "base/text_scale_provider.h"
#include "layout_faults.h"
#include "main_window_test.h"
#include "screenshots.h"
#include "test_support.h"

#include <QQmlContext>
#include <QQmlExpression>
#include <QQuickItem>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace quorvel;

namespace {

struct Page {
    const char *name;
    std::function<bool()> show; // true once the page is up
};

class L10nPageLayouts : public test::MainWindowTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(MainWindowTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(startOnMainPage());
    }

    void TearDown() override
    {
        TextScaleProvider::instance().setOptionKey(QStringLiteral("normal"));
        views().setViewState(ViewState::idle);
        engine.reset();
    }

    ViewStateNotifier &views() { return test::TestProgram::instance().composition->views(); }

    QVariant evaluate(const QString &script) const
    {
        QQmlExpression expression(qmlContext(window), window, script);
        const QVariant result = expression.evaluate();
        EXPECT_FALSE(expression.hasError()) << expression.error().toString().toStdString();
        return result;
    }

    // A popup (not an item) of that name is open.
    bool dialogOpen(const char *name) const
    {
        const auto popups = window->findChildren<QObject *>(QString::fromLatin1(name));
        return std::any_of(popups.begin(), popups.end(),
                           [](QObject *popup) { return popup->property("opened").toBool(); });
    }

    // A home page by its view state, built anew from another state.
    std::function<bool()> home(ViewState state, const char *page)
    {
        return [this, state, page] {
            views().setViewState(state == ViewState::idle ? ViewState::selectRole : ViewState::idle);
            return showPage(state, QString::fromLatin1(page)) != nullptr;
        };
    }

    // A page of the settings panel, opened over the main page.
    std::function<bool()> settings(const char *setPage, const char *page)
    {
        return [this, setPage, page] {
            if (!showPage(ViewState::idle, QStringLiteral("v3_qa_main_page")))
                return false;
            QMetaObject::invokeMethod(shown(QStringLiteral("v3_qa_setting")), "open");
            evaluate(QStringLiteral("SettingPageNotifier.setPage(%1)").arg(QLatin1String(setPage)));
            return test::waitFor([&] { return shown(QString::fromLatin1(page)) != nullptr; });
        };
    }

    void closePopups()
    {
        evaluate(QStringLiteral("SharingStateModel.exitDemo()"));
        for (const char *name : {"v3_qa_settings_panel", "debugPanel", "screenSourceDialog"}) {
            for (QObject *popup : window->findChildren<QObject *>(QString::fromLatin1(name)))
                QMetaObject::invokeMethod(popup, "close");
        }
    }
};

TEST_F(L10nPageLayouts, NoTextOrControlIsCoveredOrCutOnAnyPage)
{
    const Page pages[] = {
        {"main", home(ViewState::idle, "v3_qa_main_page")},
        {"devices", home(ViewState::deviceList, "v3_qa_device_list_page")},
        {"role", home(ViewState::selectRole, "v3_qa_select_role_page")},
        {"name", home(ViewState::moderatorName, "v3_qa_moderator_name_page")},
        {"waiting", home(ViewState::authorizeWait, "v3_qa_waiting_page")},
        {"sharing", home(ViewState::presentStart, "v3_qa_sharing_page")},
        {"receive", home(ViewState::remoteScreen, "remoteScreenPage")},
        {"source",
         [this] {
             return home(ViewState::selectScreen, "screenSourcePage")() &&
                    test::waitFor([&] { return dialogOpen("screenSourceDialog"); });
         }},
        {"language", settings("SettingPageNotifier.Language", "v3_qa_language_page")},
        {"accessibility", settings("SettingPageNotifier.Accessibility", "v3_qa_accessibility_page")},
        {"legal", settings("SettingPageNotifier.LegalPolicy", "v3_qa_legal_page")},
        {"licence", settings("SettingPageNotifier.Licenses, 0", "v3_qa_license_text_page")},
        {"demo",
         [this] {
             evaluate(QStringLiteral("SharingStateModel.demoMode = true; SharingStateModel.toDemoSelectRole()"));
             return test::waitFor([&] { return shown(QStringLiteral("demoRoleSelectionPage")) != nullptr; });
         }},
        {"debug",
         [this] {
             if (!showPage(ViewState::idle, QStringLiteral("v3_qa_main_page")))
                 return false;
             QMetaObject::invokeMethod(shown(QStringLiteral("hiddenDebugEntry")), "openDebugPage");
             return test::waitFor([&] { return shown(QStringLiteral("debugSwitchPage")) != nullptr; });
         }},
    };
    const struct {
        const char *listName;
        const char *code;
    } languages[] = {{"English", "en"}, {"Deutsch", "de"}, {"Finnish", "fi"}, {"日本語", "ja"}};
    TextScaleProvider &textScale = TextScaleProvider::instance();

    for (const auto &language : languages) {
        evaluate(QStringLiteral("PrefLanguageProvider.setLanguage(\"%1\")").arg(QString::fromUtf8(language.listName)));
        ASSERT_TRUE(test::waitFor([&] {
            return evaluate(QStringLiteral("Texts.localeName")).toString() == QLatin1String(language.code);
        })) << language.code;
        for (const QSize size : {QSize(640, 480), QSize(1024, 768)}) {
            window->resize(size);
            ASSERT_TRUE(test::waitFor([&] { return window->contentItem()->size() == QSizeF(size); }));
            for (const char *option : {"normal", "large", "xlarge"}) {
                textScale.setOptionKey(QLatin1String(option));
                for (const Page &page : pages) {
                    const QString name = QStringLiteral("%1_%2_%3_%4")
                                             .arg(QLatin1String(language.code), QLatin1String(page.name))
                                             .arg(size.width())
                                             .arg(QLatin1String(option));
                    SCOPED_TRACE(name.toStdString());
                    closePopups();
                    ASSERT_TRUE(page.show()) << "the page does not show";
                    // Layout settles and opening transitions end.
                    QTest::qWait(120);
                    // The language and debug pages are lists of rows in a scrolling column.
                    const std::string faults = test::layoutFaults(
                        window, {QStringLiteral("languageList"), QStringLiteral("debugSwitchList")});
                    EXPECT_EQ(faults, "");
                    if (!faults.empty())
                        test::saveScreenshot(window, name, test::screenshotFolder() + QStringLiteral("/layout"));
                    else if (QLatin1String(option) != QLatin1String("large") &&
                             (QLatin1String(language.code) == QLatin1String("en") ||
                              QLatin1String(language.code) == QLatin1String("ja")))
                        test::saveScreenshot(window, name, test::screenshotFolder() + QStringLiteral("/pages"));
                }
                closePopups();
            }
        }
    }
}

} // namespace

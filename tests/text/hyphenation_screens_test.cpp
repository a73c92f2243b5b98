// The pages whose words may now break with a hyphen, in English, German and
// Finnish, at 640x480 and 1024x768, text scale 1 and 2: the main page, the
// settings pages and the licence agreement, into the build's artifact folder
// (artifacts/screenshots/hyphenation/<language>_<page>_scale<n>[_1024].png).
// The texts drawn with a hyphen in each shot are listed in the test's output.
#include "base/preferences.h"
#include "main_window_test.h"
#include "quick_find.h"
#include "screenshots.h"
#include "test_support.h"
#include "ui/components/hyphenation.h"

#include <QQmlContext>
#include <QQmlExpression>
#include <QQuickItem>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <iostream>

using namespace quorvel;

namespace {

// Steps the main window through its pages, saves a screenshot of each and prints the drawn texts
// that contain kHyphen. The tests switch the language first and wait until the texts report it,
// then hand the page steps to forEachScreenshotLayout, which calls them with a suffix for each
// layout. Every picture goes through shoot, and each click waits for its target to be shown. No
// check is made on the hyphens themselves: the pictures and the printed list are there to be
// looked at.
class HyphenationScreens : public test::MainWindowTest
{
protected:
    void TearDown() override
    {
        // The provider is one instance for the process, so a scale left over from the last layout
        // would carry into the next test.
        TextScaleProvider::instance().setOptionKey(QStringLiteral("normal"));
        engine.reset();
    }

    void setLanguage(const char *listName, const char *code)
    {
        QQmlExpression pick(qmlContext(window), window,
                            QStringLiteral("PrefLanguageProvider.setLanguage(\"%1\")").arg(QLatin1String(listName)));
        pick.evaluate();
        // The switch counts as done when the texts report the new locale, not when the call
        // returns. A failed ASSERT leaves just this helper, which is why callers wrap it in
        // ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(test::waitFor([&] {
            QQmlExpression locale(qmlContext(window), window, QStringLiteral("Texts.localeName"));
            return locale.evaluate().toString() == QLatin1String(code);
        }));
    }

    QQuickItem *waitShown(const QString &name)
    {
        QQuickItem *item = nullptr;
        // The result of the wait is not checked here: if the item never shows, the caller gets
        // null and has to test for it.
        test::waitFor([&] { return (item = test::findShown(window, name)) != nullptr; });
        return item;
    }

    // The visible texts drawn with a hyphen where a word breaks.
    QStringList hyphenated() const
    {
        QStringList found;
        const std::function<void(QQuickItem *)> visit = [&](QQuickItem *item) {
            // Stops at the whole subtree: a child of a fully transparent item still reports its
            // own opacity as 1, so visiting it would list text nobody sees.
            if (!item->isVisible() || item->opacity() == 0)
                return;
            if (item->inherits("QQuickText")) {
                const QMetaObject *type = item->metaObject();
                // AppText has a text property of its own that holds the unbroken string. Climbing
                // to the QQuickText meta-object reaches the property with the drawn string;
                // inherits() above guarantees that the climb ends.
                while (qstrcmp(type->className(), "QQuickText") != 0)
                    type = type->superClass();
                const QString drawn = type->property(type->indexOfProperty("text")).read(item).toString();
                if (drawn.contains(kHyphen))
                    found << drawn;
            }
            for (QQuickItem *child : item->childItems())
                visit(child);
        };
        visit(window->contentItem());
        return found;
    }

    void shoot(const QString &name)
    {
        // Keeps the event loop running so that pending layout and painting can happen before the
        // picture is taken.
        QTest::qWait(200);
        test::saveScreenshot(window, name, test::screenshotFolder() + QStringLiteral("/hyphenation"));
        const QStringList words = hyphenated();
        if (!words.isEmpty())
            std::cout << name.toStdString() << ": " << words.join(QStringLiteral(" | ")).toStdString() << '\n';
    }
};

// setLanguage passes listName to the provider and waits for code: "Deutsch" is picked, "de" must
// come back. The code also starts the file names.
struct Language {
    const char *listName;
    const char *code;
};
const Language kLanguages[] = {{"English", "en"}, {"Deutsch", "de"}, {"Finnish", "fi"}};

TEST_F(HyphenationScreens, MainAndSettingsPages)
{
    Preferences::instance().setString(QStringLiteral("app_language"), QString());
    ASSERT_NO_FATAL_FAILURE(startOnMainPage());
    for (const Language &language : kLanguages) {
        SCOPED_TRACE(language.code);
        ASSERT_NO_FATAL_FAILURE(setLanguage(language.listName, language.code));
        const QString code = QString::fromLatin1(language.code);
        // An ASSERT that fails in this lambda returns from the lambda, not from the test body.
        // Names are joined from parts: "de", "_settings_legal" and the layout's suffix.
        test::forEachScreenshotLayout(window, [&](const QString &suffix) {
            ASSERT_TRUE(showPage(ViewState::selectRole, QStringLiteral("v3_qa_select_role_page")));
            ASSERT_TRUE(showPage(ViewState::idle, QStringLiteral("v3_qa_main_page")));
            shoot(code + QStringLiteral("_main") + suffix);
            click(waitShown(QStringLiteral("v3_qa_setting")));
            ASSERT_TRUE(waitShown(QStringLiteral("v3_qa_language_page")));
            shoot(code + QStringLiteral("_settings_language") + suffix);
            click(waitShown(QStringLiteral("v3_qa_setting_select_1")));
            ASSERT_TRUE(waitShown(QStringLiteral("v3_qa_accessibility_page")));
            shoot(code + QStringLiteral("_settings_accessibility") + suffix);
            click(waitShown(QStringLiteral("v3_qa_setting_select_2")));
            ASSERT_TRUE(waitShown(QStringLiteral("v3_qa_legal_page")));
            shoot(code + QStringLiteral("_settings_legal") + suffix);
            click(waitShown(QStringLiteral("v3_qa_setting_menu_close")));
        });
    }
}

TEST_F(HyphenationScreens, LicencePage)
{
    for (const Language &language : kLanguages) {
        SCOPED_TRACE(language.code);
        // The old window goes before the preference and the licence flag are stored, so the window
        // started next is the one that meets them.
        engine.reset();
        Preferences::instance().setString(QStringLiteral("app_language"), QString::fromLatin1(language.listName));
        storeShowEula(true);
        ASSERT_NO_FATAL_FAILURE(startMainWindow(10));
        ASSERT_NO_FATAL_FAILURE(setLanguage(language.listName, language.code));
        ASSERT_TRUE(waitShown(QStringLiteral("eulaCard")));
        const QString code = QString::fromLatin1(language.code);
        test::forEachScreenshotLayout(
            window, [&](const QString &suffix) { shoot(code + QStringLiteral("_licence") + suffix); });
    }
}

} // namespace

#pragma once
// A test that starts the program's main window from its QML root, with the
// preferences in a folder of its own.

#include "base/eula_preference.h"
#include "base/preferences.h"
#include "common/view_state.h"
#include "test_program.h"
#include "test_support.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace quorvel::test {

class MainWindowTest : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    std::unique_ptr<QQmlApplicationEngine> engine;
    QQuickWindow *window = nullptr;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        Preferences::setStoreFile(preferencesFile());
        QGuiApplication::setQuitOnLastWindowClosed(false);
    }

    // Hands the engine its QML singletons before the root loads.
    virtual void provide(QQmlEngine *engine) { TestProgram::instance().provideTo(engine); }

    QString preferencesFile() const { return dir.filePath(QStringLiteral("prefs.ini")); }

    void storeShowEula(bool show)
    {
        QSettings(preferencesFile(), QSettings::IniFormat).setValue(QStringLiteral("app_showEULA"), show);
    }

    // Loads and shows the main window as start-up does.
    void startMainWindow(int splashDelayMs)
    {
        EulaPreference::instance().load();
        engine = std::make_unique<QQmlApplicationEngine>();
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        provide(engine.get());
        engine->setInitialProperties({{QStringLiteral("splashDelayMs"), splashDelayMs}});
        engine->load(QUrl(QStringLiteral("qrc:/qt/qml/Quorvel/ui/SenderApp.qml")));
        ASSERT_EQ(engine->rootObjects().size(), 1);
        window = qobject_cast<QQuickWindow *>(engine->rootObjects().first());
        ASSERT_TRUE(window);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }

    // Starts the main window past the licence, on the main page.
    void startOnMainPage()
    {
        storeShowEula(false);
        ASSERT_NO_FATAL_FAILURE(startMainWindow(10));
        ASSERT_TRUE(showPage(ViewState::idle, QStringLiteral("v3_qa_main_page")));
    }

    // The visible item of that name: a page replaced a moment ago may linger hidden.
    QQuickItem *shown(const QString &name) const
    {
        const auto items = window->findChildren<QQuickItem *>(name);
        const auto it = std::find_if(items.begin(), items.end(),
                                     [](QQuickItem *item) { return item->isVisible(); });
        return it == items.end() ? nullptr : *it;
    }

    // A left click at the item's centre.
    void click(QQuickItem *item)
    {
        ASSERT_TRUE(item);
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
    }

    // Sets the view state and waits for its page; nullptr when it does not show.
    QQuickItem *showPage(ViewState state, const QString &page)
    {
        TestProgram::instance().composition->views().setViewState(state);
        QQuickItem *item = nullptr;
        waitFor([&] { return (item = shown(page)) != nullptr; });
        return item;
    }
};

} // namespace quorvel::test

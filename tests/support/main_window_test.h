#pragma once
// A test that starts the program's main window from its QML root, with the
// preferences in a folder of its own.

#include "app/app_identity.h"
#include "app/preferences.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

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
        engine->setInitialProperties({{QStringLiteral("splashDelayMs"), splashDelayMs}});
        engine->load(QUrl(QStringLiteral("qrc:/qt/qml/Quorvel/ui/SenderApp.qml")));
        ASSERT_EQ(engine->rootObjects().size(), 1);
        window = qobject_cast<QQuickWindow *>(engine->rootObjects().first());
        ASSERT_TRUE(window);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    }
};

} // namespace quorvel::test

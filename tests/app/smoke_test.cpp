/*
 * Loads the root QML component from the resources and expects exactly one root object.
 */
#include <gtest/gtest.h>
#include <QQmlApplicationEngine>

TEST(AppSmoke, RootComponentLoads)
{
    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Quorvel/ui/SenderApp.qml")));
    ASSERT_EQ(engine.rootObjects().size(), 1);
}

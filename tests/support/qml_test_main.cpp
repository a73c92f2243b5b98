// main() of the Qt Quick Test suites: makes the Quorvel module importable and
// hands every engine the program's objects, wired as the program wires them.
#include "test_program.h"

#include <QQmlEngine>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest/quicktest.h>

Q_IMPORT_QML_PLUGIN(QuorvelPlugin)

class QmlTestSetup : public QObject
{
    Q_OBJECT
public Q_SLOTS:
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        quorvel::test::TestProgram::instance().provideTo(engine);
    }
};

QUICK_TEST_MAIN_WITH_SETUP(quorvel_qml, QmlTestSetup)

#include "qml_test_main.moc"

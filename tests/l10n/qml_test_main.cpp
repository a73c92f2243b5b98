// main() of the localized-texts Qt Quick suite: a private preference store that
// holds a stored language choice, a fixed system locale, and stand-in tables
// for the languages the tests switch between.
#include "base/preferences.h"
#include "fixture_tables.h"
#include "test_program.h"
#include "l10n/system_locale.h"

#include <QQmlEngine>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest/quicktest.h>

Q_IMPORT_QML_PLUGIN(QuorvelPlugin)

class L10nQmlTestSetup : public QObject
{
    Q_OBJECT
public Q_SLOTS:
    void applicationAvailable()
    {
        quorvel::Preferences::setStoreFile(m_dir.filePath(QStringLiteral("preferences.ini")));
        quorvel::Preferences::instance().setString(QStringLiteral("app_language"),
                                                   QStringLiteral("\u65e5\u672c\u8a9e"));
        quorvel::l10n::overrideSystemLocaleForTesting(QStringLiteral("en_US"),
                                                      {QStringLiteral("en-US")});
        quorvel::l10n::test::installFixtureTables();
    }
    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        quorvel::test::TestProgram::instance().provideTo(engine);
    }

private:
    QTemporaryDir m_dir;
};

QUICK_TEST_MAIN_WITH_SETUP(l10n_qml, L10nQmlTestSetup)

#include "qml_test_main.moc"

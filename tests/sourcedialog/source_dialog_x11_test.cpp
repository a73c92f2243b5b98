// The source dialog over the real desktop source list, on a private X server:
// other programs' windows show up in the Window tab, one that closes leaves
// the dialog and its selection, and Share hands the picked window on.

#include "common/desktop_source.h"
#include "quick_find.h"
#include "test_program.h"
#include "test_support.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

// Last: Xlib defines macros (None, Bool, Status) that clash with the above.
#include "../capture/x11_test_window.h"

using namespace quorvel;
using test::findShown;

namespace {

const char *kHost = R"(
import QtQuick
import QtQuick.Controls.Basic
import Quorvel

ApplicationWindow {
    width: 800
    height: 600
    visible: true
    property alias dialog: dialog
    // Takes the choice as the source page hands it on.
    property QtObject controller: null
    ScreenSourceDialog {
        id: dialog
        presentController: controller
        eventTracker: QtObject { function track() {} }
        onFinished: (choice) => { if (choice) controller.chooseSource(choice) }
    }
}
)";

// Stands for the presentation controller: the same slot signature.
class ChoiceRecorder : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString reconnectState MEMBER reconnectState CONSTANT)
public:
    QString reconnectState = QStringLiteral("idle");
    QList<ScreenSourceChoice> choices;
    Q_INVOKABLE void chooseSource(const quorvel::ScreenSourceChoice &choice) { choices << choice; }
};

void click(QQuickWindow *window, QQuickItem *item)
{
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
}

} // namespace

TEST(SourceDialogX11, OtherProgramsWindowsComeGoAndArePicked)
{
    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    test::TestProgram::instance().provideTo(&engine);
    engine.loadData(kHost);
    ASSERT_EQ(engine.rootObjects().size(), 1);
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().first());
    ASSERT_TRUE(window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    auto *dialog = window->property("dialog").value<QObject *>();
    ASSERT_TRUE(dialog);
    ChoiceRecorder controller;
    window->setProperty("controller", QVariant::fromValue<QObject *>(&controller));
    QMetaObject::invokeMethod(dialog, "open");
    auto *state = dialog->property("dialogState").value<QObject *>();
    ASSERT_TRUE(state);

    // The screen of the X server is offered on the first tab.
    ASSERT_TRUE(test::waitFor([&] { return findShown(window, QStringLiteral("v3_qa_select_screen_source_name_Screen 1")); }));

    test::TestWindow budget("Budget <b>2024</b>");
    auto scratch = std::make_unique<test::TestWindow>("Scratch");
    const QString budgetTile = QStringLiteral("v3_qa_select_screen_source_name_Budget <b>2024</b>");
    const QString scratchTile = QStringLiteral("v3_qa_select_screen_source_name_Scratch");
    click(window, findShown(window, QStringLiteral("v3_qa_select_screen_window")));
    ASSERT_TRUE(test::waitFor([&] { return findShown(window, budgetTile) && findShown(window, scratchTile); }));

    click(window, findShown(window, scratchTile));
    EXPECT_EQ(state->property("selectedSourceId").toString(), scratch->id());
    EXPECT_TRUE(state->property("shareEnabled").toBool());
    scratch.reset();
    EXPECT_TRUE(test::waitFor([&] { return !findShown(window, scratchTile); }));
    EXPECT_EQ(state->property("selectedSourceId").toString(), QString());
    EXPECT_FALSE(state->property("shareEnabled").toBool());

    // What the dialog closes with reaches the controller's slot as a choice.
    click(window, findShown(window, budgetTile));
    click(window, findShown(window, QStringLiteral("v3_qa_select_screen_share")));
    ASSERT_EQ(controller.choices.size(), 1);
    EXPECT_EQ(controller.choices[0].source.id, budget.id());
    EXPECT_EQ(controller.choices[0].source.name, QStringLiteral("Budget <b>2024</b>"));
    EXPECT_EQ(controller.choices[0].source.kind, SourceKind::Window);
    EXPECT_FALSE(controller.choices[0].useScreenExtension);
}

#include "source_dialog_x11_test.moc"

#pragma once
// The fixture of the whole-program tests: the running program (whole_app.h),
// a receiver process per test, and the steps a person takes on the main page.

#include "receiver_process.h"
#include "test_support.h"
#include "whole_app.h"

#include <QQuickItem>

#include <gtest/gtest.h>

#include <iostream>
#include <memory>

namespace quorvel::test {

inline const QString codeField = QStringLiteral("v3_qa_main_display_code");
inline const QString passwordField = QStringLiteral("v3_qa_main_password");
inline const QString nextButton = QStringLiteral("v3_qa_main_present_action");

class WholeAppTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        app = WholeApp::get();
        if (!app && !WholeApp::skipReason().isEmpty())
            GTEST_SKIP() << WholeApp::skipReason().toStdString();
        ASSERT_TRUE(app) << WholeApp::failure().toStdString();
        ASSERT_TRUE(app->backToMainPage());
        app->driver().forgetPagesShown();
    }

    void TearDown() override
    {
        if (app && HasFailure()) {
            const auto *test = ::testing::UnitTest::GetInstance()->current_test_info();
            std::cerr << "The window at the failure: "
                      << app->driver().saveScreenshot(QStringLiteral("wholeapp_") + QString::fromLatin1(test->name())).toStdString()
                      << "\nPages shown: " << app->driver().pagesShown().join(QStringLiteral(", ")).toStdString() << std::endl;
        }
        receiver.reset();
        if (app)
            app->backToMainPage();
    }

    // The reference receiver (or another receiver program) at 10.77.0.2.
    void startReceiver(const QStringList &arguments, const QString &program = QStringLiteral(QUORVEL_RECEIVER_PROGRAM))
    {
        receiver = std::make_unique<ReceiverProcess>(
            app->net(), program, QStringList{QStringLiteral("--address"), QStringLiteral("10.77.0.2")} + arguments);
        code = receiver->waitForDisplayCode();
        ASSERT_FALSE(code.isEmpty()) << receiver->output().toStdString();
    }

    // Types the code and the password as a person does: a click into the
    // code field, the digits, Return to reach the password field.
    void enterCodeAndPassword(const QString &password)
    {
        AppDriver &ui = app->driver();
        ASSERT_TRUE(ui.click(codeField));
        ui.clearFocusedField();
        ui.type(code);
        ui.pressReturn();
        ASSERT_TRUE(waitFor([&] { return fieldHasFocus(passwordField); }));
        ui.clearFocusedField();
        ui.type(password);
        ASSERT_TRUE(waitFor([&] { return fieldText(passwordField) == password; }))
            << fieldText(passwordField).toStdString();
        QString grouped = code;
        for (qsizetype at = 4; at < grouped.size(); at += 5)
            grouped.insert(at, QLatin1Char(' '));
        EXPECT_EQ(fieldText(codeField), grouped);
    }

    // The receiver's code and password, Next, then that tile of the role page.
    void connectAndChooseRole(const QString &tile)
    {
        ASSERT_NO_FATAL_FAILURE(enterCodeAndPassword(QStringLiteral("1234")));
        AppDriver &ui = app->driver();
        ASSERT_TRUE(ui.click(nextButton));
        ASSERT_TRUE(ui.waitForHomePage(QStringLiteral("RoleSelectionPage"))) << receiver->output().toStdString();
        ASSERT_TRUE(ui.waitForItem(tile));
        ASSERT_TRUE(ui.click(tile));
    }

    // The receiver's code, Next, then Share on the role page.
    void connectAndShare() { connectAndChooseRole(QStringLiteral("v3_qa_select_role_share")); }

    // On the name page: the name typed, then its action (when receiving,
    // Return: the receive form's note pushes its button below the window's
    // 480 pixels).
    void enterName(const QString &name, bool receiving = false)
    {
        AppDriver &ui = app->driver();
        ASSERT_TRUE(ui.waitForHomePage(QStringLiteral("ModeratorNamePage"))) << ui.homePage().toStdString();
        const QString nameField = QStringLiteral("v3_qa_main_moderator_input_hint");
        ASSERT_TRUE(ui.waitForItem(nameField));
        ASSERT_TRUE(ui.click(nameField));
        ui.type(name);
        if (receiving)
            ui.pressReturn();
        else
            ASSERT_TRUE(ui.click(QStringLiteral("v3_qa_main_moderator_action")));
    }

    QString fieldText(const QString &name) const
    {
        QQuickItem *field = app->driver().item(name);
        return field ? field->property("text").toString() : QString();
    }

    QString fieldError(const QString &name) const
    {
        QQuickItem *field = app->driver().item(name);
        return field ? field->property("errorText").toString() : QString();
    }

    bool fieldHasFocus(const QString &name) const
    {
        QQuickItem *field = app->driver().item(name);
        return field && field->hasActiveFocus();
    }

    WholeApp *app = nullptr;
    std::unique_ptr<ReceiverProcess> receiver;
    QString code;
};

} // namespace quorvel::test

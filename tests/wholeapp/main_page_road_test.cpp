// The main page of the running program against the reference receiver in its
// own network namespace, driven with real mouse and keyboard input.
#include "receiver_process.h"
#include "test_support.h"
#include "whole_app.h"

#include <QQuickItem>

#include <gtest/gtest.h>

using namespace quorvel::test;

namespace {

const QString codeField = QStringLiteral("v3_qa_main_display_code");
const QString passwordField = QStringLiteral("v3_qa_main_password");
const QString nextButton = QStringLiteral("v3_qa_main_present_action");

class WholeAppMainPage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        app = WholeApp::get();
        if (!app && !WholeApp::skipReason().isEmpty())
            GTEST_SKIP() << WholeApp::skipReason().toStdString();
        ASSERT_TRUE(app) << WholeApp::failure().toStdString();
        ASSERT_TRUE(app->backToMainPage());
    }

    void TearDown() override
    {
        receiver.reset();
        if (app)
            app->backToMainPage();
    }

    void startReceiver(const QStringList &arguments)
    {
        receiver = std::make_unique<ReceiverProcess>(
            app->net(), QStringLiteral(QUORVEL_RECEIVER_PROGRAM),
            QStringList{QStringLiteral("--address"), QStringLiteral("10.77.0.2")} + arguments);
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

TEST_F(WholeAppMainPage, AWrongPasswordIsShownAsInvalidUnderThePasswordField)
{
    ASSERT_NO_FATAL_FAILURE(startReceiver({QStringLiteral("--password"), QStringLiteral("2468")}));
    ASSERT_NO_FATAL_FAILURE(enterCodeAndPassword(QStringLiteral("1357")));
    ASSERT_TRUE(app->driver().click(nextButton));

    ASSERT_TRUE(waitFor([&] { return !fieldError(passwordField).isEmpty(); }, 15000))
        << receiver->output().toStdString();
    EXPECT_TRUE(fieldError(passwordField).contains(QStringLiteral("invalid"), Qt::CaseInsensitive))
        << fieldError(passwordField).toStdString();
    EXPECT_TRUE(app->driver().item(QStringLiteral("errorRow")));
    EXPECT_EQ(fieldError(codeField), QString());
    EXPECT_EQ(app->driver().homePage(), QStringLiteral("MainPage"));
    // The receiver did see the attempt, and nobody joined.
    EXPECT_TRUE(receiver->hasLine({QStringLiteral("channel-closed")})) << receiver->output().toStdString();
    EXPECT_FALSE(receiver->hasLine({QStringLiteral("joined")}));
}

TEST_F(WholeAppMainPage, TheReceiversCodeAndNextLeadToTheRolePage)
{
    ASSERT_NO_FATAL_FAILURE(startReceiver({QStringLiteral("--password"), QStringLiteral("2468")}));
    ASSERT_NO_FATAL_FAILURE(enterCodeAndPassword(QStringLiteral("2468")));
    ASSERT_TRUE(app->driver().click(nextButton));

    EXPECT_TRUE(app->driver().waitForHomePage(QStringLiteral("RoleSelectionPage")))
        << app->driver().homePage().toStdString() << "\n" << receiver->output().toStdString();
    EXPECT_TRUE(receiver->hasLine({QStringLiteral("joined")}));
    EXPECT_TRUE(receiver->hasLine({QStringLiteral("display-status")}));
}

} // namespace

// The main page of the running program against the reference receiver in its
// own network namespace, driven with real mouse and keyboard input.
#include "whole_app_test.h"

using namespace quorvel::test;

namespace {

using WholeAppMainPage = WholeAppTest;

// The receiver expects 2468 and the sender types 1357, so the connect has to fail at the password
// and leave the user on the main page.
TEST_F(WholeAppMainPage, AWrongPasswordIsShownAsInvalidUnderThePasswordField)
{
    // Without the macro, a fatal failure in the helper would end only the helper, and the test
    // would go on.
    ASSERT_NO_FATAL_FAILURE(startReceiver({QStringLiteral("--password"), QStringLiteral("2468")}));
    ASSERT_NO_FATAL_FAILURE(enterCodeAndPassword(QStringLiteral("1357")));
    ASSERT_TRUE(app->driver().click(nextButton));

    // Waits for any error text and checks the wording afterwards, so a different message fails
    // with its own text printed.
    ASSERT_TRUE(waitFor([&] { return !fieldError(passwordField).isEmpty(); }, 15000))
        << receiver->output().toStdString();
    EXPECT_TRUE(fieldError(passwordField).contains(QStringLiteral("invalid"), Qt::CaseInsensitive))
        << fieldError(passwordField).toStdString();
    EXPECT_TRUE(app->driver().item(QStringLiteral("errorRow")));
    // The code itself was right, so its field must stay without an error.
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

    // Not fatal, so the receiver's lines are still checked when the page fails to come.
    EXPECT_TRUE(app->driver().waitForHomePage(QStringLiteral("RoleSelectionPage")))
        << app->driver().homePage().toStdString() << "\n" << receiver->output().toStdString();
    EXPECT_TRUE(receiver->hasLine({QStringLiteral("joined")}));
    EXPECT_TRUE(receiver->hasLine({QStringLiteral("display-status")}));
}

} // namespace

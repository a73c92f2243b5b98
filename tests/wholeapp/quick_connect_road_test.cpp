// Quick connect in the running program: the reference receiver answers the
// discovery probe in its own network namespace, appears in the device list,
// and after Next asks for its one-time password, which leads to the role page.
#include "whole_app_test.h"

using namespace quorvel::test;

namespace {

using WholeAppQuickConnect = WholeAppTest;

TEST_F(WholeAppQuickConnect, TheReceiverIsListedAndItsOneTimePasswordLeadsToTheRolePage)
{
    ASSERT_NO_FATAL_FAILURE(
        startReceiver({QStringLiteral("--udp"), QStringLiteral("--password"), QStringLiteral("8642")}));
    AppDriver &ui = app->driver();
    ASSERT_TRUE(ui.click(QStringLiteral("v3_qa_device_list_button_device_list")));
    ASSERT_TRUE(ui.waitForHomePage(QStringLiteral("DeviceListPage")));
    // The probe goes out every 2 seconds; the answer lists the receiver.
    ASSERT_TRUE(ui.waitForItem(QStringLiteral("v3_qa_device_list_item_0"), 15000)) << receiver->output().toStdString();
    QQuickItem *row = ui.item(QStringLiteral("v3_qa_device_list_item_0"));
    // The receiver prints its code padded to the eight characters a person
    // types; it advertises the code's value.
    EXPECT_EQ(row->property("semanticLabel").toString(),
              QStringLiteral("Quorvel Reference Receiver ") + QString::number(code.toULongLong()));
    ASSERT_TRUE(ui.click(QStringLiteral("v3_qa_device_list_item_0")));
    ASSERT_TRUE(ui.click(QStringLiteral("v3_qa_device_list_next")));

    // No password yet: the receiver asks for one.
    ASSERT_TRUE(ui.waitForItem(QStringLiteral("v3_qa_device_list_otp_input"), 15000)) << receiver->output().toStdString();
    ASSERT_TRUE(ui.click(QStringLiteral("v3_qa_device_list_otp_input")));
    ui.type(QStringLiteral("1111"));
    ASSERT_TRUE(ui.click(QStringLiteral("v3_qa_device_list_otp_connect")));
    // A wrong one: asked again, with the error under the field.
    ASSERT_TRUE(waitFor([&] {
        QQuickItem *error = ui.item(QStringLiteral("otpErrorText"));
        return error && !error->property("text").toString().isEmpty();
    }, 15000)) << receiver->output().toStdString();
    ASSERT_TRUE(ui.click(QStringLiteral("v3_qa_device_list_otp_input")));
    ui.type(QStringLiteral("8642"));
    ASSERT_TRUE(ui.click(QStringLiteral("v3_qa_device_list_otp_connect")));

    EXPECT_TRUE(ui.waitForHomePage(QStringLiteral("RoleSelectionPage")))
        << ui.homePage().toStdString() << "\n" << receiver->output().toStdString();
    EXPECT_TRUE(receiver->hasLine({QStringLiteral("joined")}));
    ui.saveScreenshot(QStringLiteral("wholeapp_quick_connect_role_page"));
}

} // namespace

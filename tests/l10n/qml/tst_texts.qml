import QtQuick
import QtTest
import Quorvel

TestCase {
    id: root
    name: "Texts"

    Text {
        id: label
        text: Texts.v3_main_display_code
        textFormat: Text.PlainText
    }
    property string version: Texts.localeName, Texts.appVersion(2026, "1.0")

    function test_1_storedChoiceIsAppliedOnceLoaded() {
        tryCompare(PrefLanguageProvider, "language", "\u65e5\u672c\u8a9e")
        tryCompare(Texts, "localeName", "ja")
        compare(label.text, "[ja] Display code")
    }

    function test_2_pickSwitchesTheTextsAtOnce() {
        PrefLanguageProvider.setLanguage("Deutsch")
        compare(PrefLanguageProvider.currentLanguageName, "Deutsch")
        compare(Texts.localeName, "de")
        compare(label.text, "[de] Display code")
        compare(Texts.v3_setting_language, "[de] Language")
        // A key the table lacks shows its English text.
        compare(Texts.v3_lbl_v3_exit_close, "close")

        PrefLanguageProvider.setLanguage("English")
        compare(Texts.localeName, "en")
        compare(label.text, "Display code")
        compare(Texts.v3_setting_language, "Language")
    }

    function test_3_nameOutsideTheListFollowsTheSystem() {
        PrefLanguageProvider.setLanguage("\u65e5\u672c\u8a9e")
        compare(Texts.localeName, "ja")
        PrefLanguageProvider.setLanguage("deutsch")
        compare(PrefLanguageProvider.currentLocaleName, "")
        compare(Texts.localeName, "en")
        compare(label.text, "Display code")
    }

    function test_4_messagesWithArguments() {
        PrefLanguageProvider.setLanguage("English")
        compare(root.version, "Quorvel \u00a92026. version 1.0")
        compare(Texts.presentWait(30), "Please select a screen to share within 30 seconds...")
        compare(Texts.appVersionIndependent(2026, "1.0"), "Quorvel \u00a92026. version 1.0 (Ind.)")
        compare(Texts.copyRights(2026), "Copyright \u00a9 Tessavine Corporation 2026. All rights reserved.")
        compare(Texts.fill(Texts.v3_main_receive_app_receive_from, "<img src=x>%s"),
                "Receive from <img src=x>%s")
        compare(Texts.fill(Texts.v3_main_receive_app_receive_from, ""), "Receive from ")
    }

    function test_5_textsAreReadOnly() {
        try {
            Texts.v3_main_display_code = "changed"
        } catch (e) {
        }
        compare(Texts.v3_main_display_code, "Display code")
    }
}

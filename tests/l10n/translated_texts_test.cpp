// What a UI in each written language shows, read the way the program reads it:
// the language loaded, each text through its accessor, arguments passed and
// "%s" filled as the pages fill it. The form of every text is the table
// validator's (fixtures/<code>.json); these are the places where the texts meet
// the code that reads them. One row per language, or per case where a language
// has a form of its own.
#include "base/preference_keys.h"
#include "base/preferences.h"
#include "l10n/brand_names.h"
#include "l10n/localized_texts.h"
#include "l10n/message_keys.h"
#include "l10n/system_locale.h"
#include "l10n/text_table_registry.h"
#include "test_program.h"
#include "test_support.h"
#include "ui/components/placeholder_rich_text.h"
#include "ui/components/toast_center.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace quorvel::l10n {
namespace {

// The languages whose texts are written, English aside.
const char *const kWrittenLanguages[] = {"da", "de", "es", "et", "fi", "fr", "ja", "zh",
                                         "lt", "lv", "no", "pl", "ru", "sv", "tr"};

std::shared_ptr<const LocalizedTexts> loadLanguage(const char *code)
{
    return LocalizedTexts::load(UiLocale(QString::fromLatin1(code)));
}

using Read = std::function<QString(const LocalizedTexts &)>;

// How the cases read a text: the version lines with a year of 2026 and version
// "2.3.1", the source-selection countdown, the copyright line, the exit
// dialog's close label.
const Read kVersion = [](const LocalizedTexts &t) {
    return t.v3_setting_app_version(2026, QStringLiteral("2.3.1"));
};
const Read kIndependentVersion = [](const LocalizedTexts &t) {
    return t.v3_setting_app_version_independent(2026, QStringLiteral("2.3.1"));
};
Read presentWait(int seconds)
{
    return [seconds](const LocalizedTexts &t) { return t.present_wait(seconds); };
}
const Read kCopyRights = [](const LocalizedTexts &t) { return t.v3_main_copy_rights(2026); };
const Read kExitClose = [](const LocalizedTexts &t) { return t.v3_lbl_v3_exit_close(); };
// The source dialog's name line and subtitle and the receive page's sender
// line, with "%s" filled as the pages fill it.
Read sourceName(const char *name)
{
    return [name](const LocalizedTexts &t) {
        return fillPlaceholder(t.v3_lbl_select_screen_source_name(), QString::fromUtf8(name));
    };
}
Read subtitle(const char *name)
{
    return [name](const LocalizedTexts &t) {
        return fillPlaceholder(t.v3_present_select_screen_subtitle(), QString::fromUtf8(name));
    };
}
Read receiveFrom(const char *name)
{
    return [name](const LocalizedTexts &t) {
        return fillEveryPlaceholder(t.v3_main_receive_app_receive_from(), QString::fromUtf8(name));
    };
}

// Every key shows the text of the language's own table, or the English text
// where the table lacks the key.
TEST(L10nTranslatedTexts, EveryKeyShowsItsTablesTextOrTheEnglish)
{
    const LanguageTextTable *english = findExactTextTable(QStringLiteral("en"));
    ASSERT_NE(english, nullptr);
    for (const char *code : kWrittenLanguages) {
        SCOPED_TRACE(code);
        const auto texts = loadLanguage(code);
        const LanguageTextTable *table = findExactTextTable(QString::fromLatin1(code));
        ASSERT_NE(table, nullptr);
        for (const CatalogueEntry &entry : messageCatalogue()) {
            if (!entry.englishText)
                continue; // takes arguments: see TextsAsShown
            const QString key = QString::fromLatin1(entry.key);
            const MessageFunction *own = table->find(key);
            EXPECT_EQ(texts->text(key), (*(own ? own : english->find(key)))({})) << entry.key;
        }
    }
}

// Single texts as the UI shows them, arguments passed and "%s" filled.
TEST(L10nTranslatedTexts, TextsAsShown)
{
    struct Case {
        const char *code;
        const char *what;
        Read read;
        QString expected;
    };
    const Case cases[] = {
        {"da", "version", kVersion, QStringLiteral("Quorvel \u00a92026. version 2.3.1")},
        {"da", "independent version", kIndependentVersion,
         QStringLiteral("Quorvel \u00a92026. version 2.3.1 (Ind.)")},
        {"de", "version", kVersion, QStringLiteral("Quorvel \u00a92026. Version 2.3.1")},
        {"de", "independent version", kIndependentVersion,
         QStringLiteral("Quorvel \u00a92026. Version 2.3.1 (Ind.)")},
        {"es", "exit dialog's close label", kExitClose, QStringLiteral("Cerrar")},
        {"es", "countdown", presentWait(7),
         QStringLiteral("Por favor seleccione una pantalla para compartir en 7 segundos...")},
        // Spanish: the English version texts with "versión".
        {"es", "version", kVersion, QStringLiteral("Quorvel \u00a92026. versi\u00f3n 2.3.1")},
        {"es", "independent version", kIndependentVersion,
         QStringLiteral("Quorvel \u00a92026. versi\u00f3n 2.3.1 (Ind.)")},
        {"et", "exit dialog's close label", kExitClose, QStringLiteral("Sulgema")},
        {"et", "countdown", presentWait(7),
         QStringLiteral("Valige ekraan, mida jagada 7 sekundi jooksul...")},
        // Estonian: a comma after the year in one version text; a blank after
        // the sign and a full stop after the year in the other.
        {"et", "version", kVersion, QStringLiteral("Quorvel \u00a92026, versioon 2.3.1")},
        {"et", "independent version", kIndependentVersion,
         QStringLiteral("Quorvel \u00a9 2026. versioon 2.3.1 (Ind.)")},
        {"fi", "exit dialog's close label", kExitClose, QStringLiteral("Sulje")},
        // The case ending joins the receiver's name right after it, also when
        // there is no name.
        {"fi", "receive from", receiveFrom("Neuvotteluhuone 4"),
         QStringLiteral("Vastaanota Neuvotteluhuone 4:lta")},
        {"fi", "receive from no name", receiveFrom(""), QStringLiteral("Vastaanota :lta")},
        {"fi", "one blank after the colon", sourceName("N\u00e4ytt\u00f6 1"),
         QStringLiteral("N\u00e4yt\u00f6n l\u00e4hde: N\u00e4ytt\u00f6 1")},
        // The English version texts with "versio".
        {"fi", "version", kVersion, QStringLiteral("Quorvel \u00a92026. versio 2.3.1")},
        {"fi", "independent version", kIndependentVersion,
         QStringLiteral("Quorvel \u00a92026. versio 2.3.1 (Ind.)")},
        // The table lacks the close label: the English shows.
        {"fr", "exit dialog's close label", kExitClose, QStringLiteral("close")},
        {"fr", "a blank before the colon, two after", sourceName("\u00c9cran 1"),
         QStringLiteral("Source de l'\u00e9cran :  \u00c9cran 1")},
        // Japanese: one text serves messages that English tells apart.
        {"ja", "control channel reconnecting",
         [](const LocalizedTexts &t) { return t.main_feature_reconnecting_toast(); },
         QStringLiteral("再接続しています")},
        {"ja", "WebRTC reconnecting",
         [](const LocalizedTexts &t) { return t.main_webrtc_reconnecting_toast(); },
         QStringLiteral("再接続しています")},
        {"ja", "control channel reconnect failed",
         [](const LocalizedTexts &t) { return t.main_feature_reconnect_fail_toast(); },
         QStringLiteral("再接続に失敗しました")},
        {"ja", "WebRTC reconnect failed",
         [](const LocalizedTexts &t) { return t.main_webrtc_reconnect_fail_toast(); },
         QStringLiteral("再接続に失敗しました")},
        {"ja", "one-time password dialog",
         [](const LocalizedTexts &t) { return t.v3_device_list_dialog_title(); },
         QStringLiteral("クイック接続")},
        {"ja", "password field", [](const LocalizedTexts &t) { return t.v3_main_password(); },
         QStringLiteral("ワンタイムパスワード")},
        {"ja", "split screens full: title",
         [](const LocalizedTexts &t) { return t.v3_present_screen_full(); },
         QStringLiteral("画面分割数は上限に達しました")},
        {"ja", "split screens full: text",
         [](const LocalizedTexts &t) { return t.v3_present_screen_full_description(); },
         QStringLiteral("画面分割数は上限に達しました")},
        // The number first, one blank, the sentence, and nothing after it.
        {"ja", "countdown", presentWait(30),
         QStringLiteral("30 秒以内に共有したい画面を選択してください")},
        {"ja", "short countdown", presentWait(5),
         QStringLiteral("5 秒以内に共有したい画面を選択してください")},
        // The version line keeps the English word (AsInEnglish); the independent one does not.
        {"ja", "independent version", kIndependentVersion,
         QStringLiteral("Quorvel \u00a92026. バージョン 2.3.1 (Ind.)")},
        // The Chinese table lacks the close label: the English shows; the rest
        // of the exit dialog is Chinese.
        {"zh", "exit dialog's close label", kExitClose, QStringLiteral("close")},
        {"zh", "exit dialog's title", [](const LocalizedTexts &t) { return t.v3_exit_title(); },
         QStringLiteral("確定離開？")},
        // The source dialog's subtitle leaves out the receiver's name.
        {"zh", "subtitle with a name", subtitle("Room 4"), QStringLiteral("請選擇螢幕分享的方式")},
        {"zh", "subtitle without a name", subtitle(""), QStringLiteral("請選擇螢幕分享的方式")},
        {"zh", "subtitle with a placeholder as the name", subtitle("%s"),
         QStringLiteral("請選擇螢幕分享的方式")},
        // No blank on either side of the number.
        {"zh", "countdown", presentWait(30), QStringLiteral("請在30秒內選擇要分享的螢幕")},
        {"zh", "version", kVersion, QStringLiteral("Quorvel \u00a92026. 版本 2.3.1")},
        {"zh", "independent version", kIndependentVersion,
         QStringLiteral("Quorvel \u00a92026. 版本 2.3.1 (Ind.)")},
        {"lt", "countdown", presentWait(45),
         QStringLiteral("Pasirinkite ekraną, kurį norite bendrinti per 45 sekundes...")},
        // A comma after the year in one version text; a blank after the sign
        // in the other.
        {"lt", "version", kVersion, QStringLiteral("Quorvel \u00a92026, versija 2.3.1")},
        {"lt", "independent version", kIndependentVersion,
         QStringLiteral("Quorvel \u00a9 2026. versija 2.3.1 (Ind.)")},
        // English words the table keeps.
        {"lt", "feedback", [](const LocalizedTexts &t) { return t.v3_main_feedback(); },
         QStringLiteral("Feedback")},
        {"lt", "largest text size",
         [](const LocalizedTexts &t) { return t.v3_setting_accessibility_size_xlarge(); },
         QStringLiteral("XLarge")},
        // The update error dialog's labels end at the colon.
        {"lt", "update error type",
         [](const LocalizedTexts &t) { return t.main_update_error_type(); },
         QStringLiteral("Klaidos priežastis:")},
        {"lt", "update error detail",
         [](const LocalizedTexts &t) { return t.main_update_error_detail(); },
         QStringLiteral("Aprašymas:")},
        // A blank after the sign and a lower-case "ind." in the independent one.
        {"lv", "version", kVersion, QStringLiteral("Quorvel \u00a92026. versija 2.3.1")},
        {"lv", "independent version", kIndependentVersion,
         QStringLiteral("Quorvel \u00a9 2026. versija 2.3.1 (ind.)")},
        // Both connection-mode texts name the product and read alike.
        {"lv", "connection mode unsupported",
         [](const LocalizedTexts &t) { return t.v3_main_connection_mode_unsupported(); },
         QStringLiteral("Quorvel nevar izveidot savienojumu ar internetu.")},
        {"lv", "connection mode unsupported, older key",
         [](const LocalizedTexts &t) { return t.main_connection_mode_unsupported(); },
         QStringLiteral("Quorvel nevar izveidot savienojumu ar internetu.")},
        {"no", "countdown", presentWait(45),
         QStringLiteral("Vennligst velg en skjerm å dele innen 45 sekunder...")},
        {"no", "version", kVersion, QStringLiteral("Quorvel \u00a92026. versjon 2.3.1")},
        {"no", "independent version", kIndependentVersion,
         QStringLiteral("Quorvel \u00a92026. versjon 2.3.1 (Ind.)")},
        {"sv", "countdown", presentWait(45),
         QStringLiteral("Välj en skärm att dela inom 45 sekunder...")},
        // The version line as in English (AsInEnglish); a blank after the sign
        // in the independent one.
        {"sv", "independent version", kIndependentVersion,
         QStringLiteral("Quorvel \u00a9 2026. version 2.3.1 (Ind.)")},
        {"pl", "independent version", kIndependentVersion,
         QStringLiteral("Quorvel \u00a92026. wersja 2.3.1 (niezależna)")},
        // The countdown has one form for every number: the genitive plural
        // after "w ciągu" reads right for the few and the many alike.
        {"pl", "countdown, few", presentWait(3),
         QStringLiteral("Wybierz ekran do udostępnienia w ciągu 3 sekund...")},
        {"pl", "countdown, many", presentWait(25),
         QStringLiteral("Wybierz ekran do udostępnienia w ciągu 25 sekund...")},
        {"ru", "independent version", kIndependentVersion,
         QStringLiteral("Quorvel \u00a92026. версия 2.3.1 (Отд.)")},
        // The abbreviated unit stands for one, few and many.
        {"ru", "countdown, one", presentWait(21),
         QStringLiteral("Выберите экран для передачи через 21 сек...")},
        {"ru", "countdown, few", presentWait(3),
         QStringLiteral("Выберите экран для передачи через 3 сек...")},
        {"ru", "countdown, many", presentWait(11),
         QStringLiteral("Выберите экран для передачи через 11 сек...")},
        // The number stands second; a noun after a number keeps its singular.
        {"tr", "countdown", presentWait(30),
         QStringLiteral("Lütfen 30 saniye içinde paylaşılacak bir ekran seçin...")},
        {"tr", "countdown, one", presentWait(1),
         QStringLiteral("Lütfen 1 saniye içinde paylaşılacak bir ekran seçin...")},
        // The suffix joins the receiver's name, by an apostrophe.
        {"tr", "receive from", receiveFrom("Salon 4"), QStringLiteral("Salon 4'den al")},
        {"tr", "independent version", kIndependentVersion,
         QStringLiteral("Quorvel \u00a92026. sürüm 2.3.1 (Bağım.)")},
        {"tr", "update error type",
         [](const LocalizedTexts &t) { return t.main_update_error_type(); },
         QStringLiteral("Hata nedeni: ")},
    };
    for (const Case &c : cases) {
        const auto texts = loadLanguage(c.code);
        EXPECT_EQ(c.read(*texts), c.expected) << c.code << " " << c.what;
    }
}

// Texts that read as the English ones do.
TEST(L10nTranslatedTexts, AsInEnglish)
{
    struct Case {
        const char *code;
        const char *what;
        Read read;
    };
    const Case cases[] = {
        {"fr", "version", kVersion},
        {"fr", "independent version", kIndependentVersion},
        {"ja", "version", kVersion},
        {"ja", "copyright", kCopyRights},
        {"zh", "copyright", kCopyRights},
        {"sv", "version", kVersion},
        // The Chinese table lacks the privacy statement.
        {"zh", "privacy statement",
         [](const LocalizedTexts &t) { return t.v3_setting_privacy_policy_description(); }},
    };
    for (const Case &c : cases) {
        const QString english = c.read(*loadLanguage("en"));
        EXPECT_EQ(c.read(*loadLanguage(c.code)), english) << c.code << " " << c.what;
    }
}

// Texts whose form, not their every word, is the point: each must match the
// whole pattern.
TEST(L10nTranslatedTexts, TextForms)
{
    struct Case {
        const char *code;
        const char *what;
        Read read;
        const char *pattern;
    };
    const Case cases[] = {
        // Reads as the English statement up to the year, then closes in Spanish.
        {"es", "copyright", kCopyRights,
         "Copyright \u00a9 Tessavine Corporation 2026\\. (?!All rights reserved)\\S.*\\."},
        // Opens with the Estonian word for copyright.
        {"et", "copyright", kCopyRights,
         "(?!Copyright)\\S+ \u00a9 Tessavine Corporation 2026\\. \\S.*\\."},
    };
    for (const Case &c : cases) {
        const QString shown = c.read(*loadLanguage(c.code));
        const QRegularExpression form(
            QRegularExpression::anchoredPattern(QString::fromUtf8(c.pattern)));
        EXPECT_TRUE(form.match(shown).hasMatch())
            << c.code << " " << c.what << ": " << shown.toStdString();
    }
}

// The end-of-sharing notice with "00:12:05" as the sharing time: its lines as
// the text gives them, and the toast, which breaks its lines where the text
// does, and only there, with the time highlighted.
TEST(L10nTranslatedTexts, EndOfSharingNotice)
{
    struct Case {
        const char *code;
        QStringList lines;
    };
    const Case cases[] = {
        {"da", {QStringLiteral("Skærmdeling er stoppet. Samlet delingstid 00:12:05.")}},
        {"de",
         {QStringLiteral("Bildschirmfreigabe wurde beendet."),
          QStringLiteral("Gesamte Freigabezeit 00:12:05.")}},
        {"es",
         {QStringLiteral("La compartici\u00f3n de pantalla se ha detenido."),
          QStringLiteral("Tiempo total de compartici\u00f3n 00:12:05.")}},
        // Each line ends in two blanks.
        {"et",
         {QStringLiteral("Ekraani jagamine on peatatud.  "),
          QStringLiteral("Kogu jagamisaeg 00:12:05.  ")}},
        {"fi",
         {QStringLiteral("N\u00e4yt\u00f6n jakaminen on pys\u00e4ytetty."),
          QStringLiteral("Kokonaisaika jaettu 00:12:05.")}},
        {"fr",
         {QStringLiteral("Le partage d'\u00e9cran a \u00e9t\u00e9 arr\u00eat\u00e9."),
          QStringLiteral("Temps total de partage 00:12:05.")}},
        {"ja",
         {QStringLiteral("画面共有が停止しました。"),
          QStringLiteral("合計共有時間は 00:12:05 です。")}},
        {"zh", {QStringLiteral("已停止分享，共計使用 00:12:05 分鐘")}},
        // One line: the sharing time right after the words, then a full stop.
        {"lt", {QStringLiteral("Ekrano bendrinimas sustabdytas 00:12:05.")}},
        // Two lines, each ending in two blanks that stay.
        {"lv",
         {QStringLiteral("Ekrāna kopīgošana ir apturēta.  "),
          QStringLiteral("Kopējais kopīgošanas laiks: 00:12:05.  ")}},
        // Norwegian says it on one line; Swedish breaks the line after the
        // first sentence as English does.
        {"no", {QStringLiteral("Skjermdeling er stoppet. Total delingstid 00:12:05.")}},
        {"sv",
         {QStringLiteral("Skärmdelningen har stoppats."),
          QStringLiteral("Total delningstid 00:12:05.")}},
        {"pl",
         {QStringLiteral("Udostępnianie ekranu zostało zatrzymane."),
          QStringLiteral("Łączny czas udostępniania 00:12:05.")}},
        {"ru",
         {QStringLiteral("Демонстрация экрана остановлена."),
          QStringLiteral("Общее время демонстрации 00:12:05.")}},
        {"tr",
         {QStringLiteral("Ekran paylaşımı durduruldu."),
          QStringLiteral("Toplam paylaşım süresi 00:12:05.")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        const auto texts = loadLanguage(c.code);
        EXPECT_EQ(fillPlaceholder(texts->v3_present_end_information(), QStringLiteral("00:12:05"))
                      .split(u'\n'),
                  c.lines);

        ToastCenter toasts(nullptr);
        QSignalSpy requested(&toasts, &ToastCenter::toastRequested);
        toasts.showShareEndedToast(texts->v3_present_end_information(), QStringLiteral("00:12:05"));
        ASSERT_EQ(requested.size(), 1);
        const QString styled =
            c.lines.join(u'\n').toHtmlEscaped().replace(u'\n', QStringLiteral("<br>"));
        EXPECT_EQ(
            requested.at(0).at(1).toString(),
            QString(styled).replace(QStringLiteral("00:12:05"),
                                    QStringLiteral("<font color=\"#5d80ed\">00:12:05</font>")));
    }
}

// The privacy statement: paragraphs apart by one empty line, none broken
// inside or opening with a blank, each ending alike; the maker's web domain
// stands in one paragraph, and a third paragraph is one sentence pointing to
// the links.
TEST(L10nTranslatedTexts, PrivacyStatementParagraphs)
{
    struct Case {
        const char *code;
        qsizetype paragraphs;
        const char *ending; // how every paragraph ends, the last included
        qsizetype domainIn; // the paragraph with the maker's web domain, from 0
    };
    const Case cases[] = {
        {"da", 2, ".", 1},
        // The linked websites come second, after the maker's commitment.
        {"de", 3, ".", 1},
        {"es", 3, ".", 1},
        {"et", 3, ".  ", 1},
        // The commitment and the linked websites in one paragraph, then the
        // pointer to the links.
        {"ja", 2, "。", 0},
        // Every paragraph ends in two blanks.
        {"lt", 3, ".  ", 1},
        {"lv", 3, ".  ", 1},
        {"pl", 3, ".", 1},
        {"ru", 3, ".", 1},
        {"tr", 3, ".", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        const QString statement = loadLanguage(c.code)->v3_setting_privacy_policy_description();
        EXPECT_FALSE(statement.contains(QStringLiteral("\n\n\n")));
        const QStringList paragraphs = statement.split(QStringLiteral("\n\n"));
        ASSERT_EQ(paragraphs.size(), c.paragraphs);
        const QString ending = QString::fromUtf8(c.ending);
        for (qsizetype i = 0; i < paragraphs.size(); ++i) {
            const QString &paragraph = paragraphs[i];
            EXPECT_FALSE(paragraph.contains(u'\n')) << paragraph.toStdString();
            EXPECT_FALSE(paragraph.startsWith(u' ')) << paragraph.toStdString();
            EXPECT_TRUE(paragraph.endsWith(ending) && !paragraph.endsWith(u' ' + ending))
                << paragraph.toStdString();
            EXPECT_EQ(paragraph.contains(QStringLiteral(QUORVEL_MAKER_DOMAIN)), i == c.domainIn)
                << "paragraph " << i;
        }
        if (paragraphs.size() == 3) {
            EXPECT_EQ(paragraphs[2].count(u'.'), 1) << paragraphs[2].toStdString();
        }
    }
}

// An instance of LocalizedTexts that an earlier load gave answers in the
// language loaded last.
TEST(L10nTranslatedTexts, InstancesOfEarlierLoadsFollowTheLoadedLanguage)
{
    const auto earlier = loadLanguage("en");
    EXPECT_EQ(earlier->v3_main_presenting_message(),
              QStringLiteral("quorvel.example is sharing your screen."));
    loadLanguage("ja");
    EXPECT_EQ(earlier->v3_main_presenting_message(),
              QStringLiteral("あなたの画面が共有されています"));
    EXPECT_EQ(LocalizedTexts::current()->v3_main_presenting_message(),
              QStringLiteral("あなたの画面が共有されています"));
}

// Every locale of Chinese reaches the Traditional Chinese table.
TEST(L10nTranslatedTexts, EveryChineseLocaleIsServed)
{
    const UiLocale locales[] = {
        UiLocale(QStringLiteral("zh")),
        UiLocale(QStringLiteral("zh"), QStringLiteral("Hant"), QStringLiteral("TW")),
        UiLocale(QStringLiteral("zh"), QStringLiteral("Hans"), QStringLiteral("CN")),
        UiLocale(QStringLiteral("zh"), std::nullopt, QStringLiteral("HK")),
        UiLocale(QStringLiteral("zh"), QStringLiteral("Hant")),
    };
    for (const UiLocale &locale : locales) {
        loadLanguage("en");
        EXPECT_EQ(LocalizedTexts::load(locale)->v3_main_presenting_message(),
                  QStringLiteral("畫面分享中"))
            << locale.toString().toStdString();
    }
}

// The nine keys whose English text is "OK" or "Ok": each language's one word
// for them, but for the keys that hold another.
TEST(L10nTranslatedTexts, OkButtons)
{
    struct Case {
        const char *code;
        QString ok;
        const char *otherKey; // the key with another text, if any
        QString other;
    };
    const Case cases[] = {
        {"lv", QStringLiteral("Labi"), nullptr, QString()},
        // Cyrillic letters, but for the moderator notice's Latin "OK".
        {"ru", QStringLiteral("\u041e\u041a"), "v3_present_joined_before_moderator_on_action",
         QStringLiteral("OK")},
        // Capitals, but for the key whose English text is "Ok".
        {"tr", QStringLiteral("TAMAM"), "v3_setting_software_update_no_available_action",
         QStringLiteral("Tamam")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        const auto texts = loadLanguage(c.code);
        int okKeys = 0;
        for (const CatalogueEntry &entry : messageCatalogue()) {
            const QString english = QString::fromUtf8(entry.englishText ? entry.englishText : "");
            if (english.compare(u"ok", Qt::CaseInsensitive) != 0)
                continue;
            ++okKeys;
            const bool other = c.otherKey && qstrcmp(entry.key, c.otherKey) == 0;
            EXPECT_EQ(texts->text(QString::fromLatin1(entry.key)), other ? c.other : c.ok)
                << entry.key;
        }
        EXPECT_EQ(okKeys, 9);
    }
}

// With no language chosen, the system's locale picks the table: only "no"
// reaches the Norwegian one, never another Norwegian code.
TEST(L10nTranslatedTexts, TheSystemLocaleChoosesTheTableWhenNothingIsChosen)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    Preferences::setStoreFile(dir.filePath(QStringLiteral("prefs.ini")));
    struct Case {
        const char *systemName, *preferred, *displayCode;
    };
    const Case cases[] = {
        {"no_NO", "no-NO", "Visningskode"}, {"nb_NO", "nb-NO", "Display code"},
        {"nn_NO", "nn-NO", "Display code"}, {"sv_SE", "sv-SE", "Visningskod"},
        {"sv_FI", "sv-FI", "Visningskod"},
    };
    for (const Case &c : cases) {
        overrideSystemLocaleForTesting(QString::fromLatin1(c.systemName),
                                       {QString::fromLatin1(c.preferred)});
        // A fresh engine: its language choice has loaded nothing stored yet,
        // so it follows the system.
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        quorvel::test::TestProgram::instance().provideTo(&engine);
        QQmlComponent component(&engine);
        component.setData("import QtQml\nimport Quorvel\n"
                          "QtObject { property string code: Texts.v3_main_display_code }",
                          QUrl());
        const std::unique_ptr<QObject> object(component.create());
        ASSERT_TRUE(object) << component.errorString().toStdString();
        EXPECT_EQ(object->property("code").toString(), QString::fromUtf8(c.displayCode))
            << c.systemName;
    }
    clearSystemLocaleOverride();
    EXPECT_FALSE(LocalizedTextsDelegate::isSupported(UiLocale(QStringLiteral("nb"))));
    EXPECT_FALSE(LocalizedTextsDelegate::isSupported(UiLocale(QStringLiteral("nn"))));
}

// Polish, Russian and Turkish are not in the language list: the system's
// locale reaches their tables only when the stored language name is not empty
// and is none of the list's names. With no name stored, or an empty one, the
// system's language is not in the list and the window is English.
TEST(L10nTranslatedTexts, LanguagesOutsideTheListNeedAStoredNameOutsideIt)
{
    static QTemporaryDir dir; // a private store, if this test makes the first
    Preferences::setStoreFile(dir.filePath(QStringLiteral("prefs.ini")));
    struct Case {
        const char *systemName, *preferred;
        std::optional<QString> stored;
        const char *displayCode;
    };
    const Case cases[] = {
        {"pl_PL", "pl-PL", std::nullopt, "Display code"},
        {"pl_PL", "pl-PL", QStringLiteral("Polski"), "Kod ekranu"},
        {"ru_RU", "ru-RU", std::nullopt, "Display code"},
        {"ru_RU", "ru-RU", QStringLiteral("Русский"), "Код экрана"},
        {"tr_TR", "tr-TR", QString(), "Display code"},
        {"tr_TR", "tr-TR", QStringLiteral("Türkçe"), "Ekran kodu"},
        // A listed name wins over the system's language.
        {"tr_TR", "tr-TR", QStringLiteral("Deutsch"), "Anzeigecode"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.systemName) + " " +
                     (c.stored ? '"' + c.stored->toStdString() + '"' : "nothing stored"));
        const QString key = QString::fromLatin1(prefkeys::kLanguage);
        if (c.stored)
            Preferences::instance().setString(key, *c.stored);
        else
            QSettings(Preferences::instance().fileName(), QSettings::IniFormat).remove(key);
        overrideSystemLocaleForTesting(QString::fromLatin1(c.systemName),
                                       {QString::fromLatin1(c.preferred)});
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        quorvel::test::TestProgram::instance().provideTo(&engine);
        QQmlComponent component(&engine);
        component.setData("import QtQml\nimport Quorvel\n"
                          "QtObject {\n"
                          "    property string code: Texts.v3_main_display_code\n"
                          "    property int loads: 0\n"
                          "    property Connections c: Connections {\n"
                          "        target: PrefLanguageProvider\n"
                          "        function onChanged() { ++loads }\n"
                          "    }\n"
                          "}",
                          QUrl());
        const std::unique_ptr<QObject> object(component.create());
        ASSERT_TRUE(object) << component.errorString().toStdString();
        // The stored name is read once the engine runs its event loop.
        ASSERT_TRUE(quorvel::test::waitFor([&] { return object->property("loads").toInt() > 0; }));
        EXPECT_EQ(object->property("code").toString(), QString::fromUtf8(c.displayCode));
    }
    clearSystemLocaleOverride();
}

} // namespace
} // namespace quorvel::l10n

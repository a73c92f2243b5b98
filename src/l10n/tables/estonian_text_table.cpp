// The Estonian table ("et"): every catalogue key.
#include "l10n/brand_names.h"
#include "l10n/text_table_data.h"

namespace quorvel::l10n {
namespace {

// clang-format off
const TextEntry kEntries[] = {
    {"device_list_enter_pin", "Ühekordne parool"},
    {"device_list_enter_pin_ok", "OK"},
    {"main_connect_network_error", "Võrguviga. Kontrollige võrguühendust ja proovige uuesti."},
    {"main_connect_rate_limited", "Quorveli eksemplar on hõivatud. Palun proovige hiljem uuesti."},
    {"main_connect_unknown_error", "Tundmatu viga."},
    {"main_connection_mode_unsupported", "Quorvel ei saa Internetiga ühendust luua."},
    {"main_device_list", "Kiirühendus"},
    {"main_display_code", "Ekraanikood"},
    {"main_display_code_description", "Sisestage ekraanil kuvatud ekraanikood"},
    {"main_display_code_error", "Lubab ainult tähti ja numbreid."},
    {"main_display_code_exceed", "Osalejate maksimumarv (6) on saavutatud."},
    {"main_display_code_exceed_split_screen", "Esitajate maksimumarv (4) on saavutatud."},
    {"main_display_code_invalid", "Vigane ekraanikood"},
    {"main_feature_reconnect_fail_toast", "Võrk (Control) taastamine ebaõnnestus"},
    {"main_feature_reconnect_success_toast", "Võrk (Control) taastamine õnnestus"},
    {"main_feature_reconnecting_toast", "Võrk (Control) taastub"},
    {"main_instance_not_found_or_offline", "Ekraanikoodi ei leitud või eksemplar on võrguühenduseta."},
    {"main_language", "Keel"},
    {"main_language_name", "Inglise"},
    {"main_notice_not_support_description",
     "Jagamine brauseri kaudu ei ole mobiilseadmetes toetatud. "
     "Parima kogemuse saamiseks laadige alla ja kasutage Quorveli saatjarakendust."},
    {"main_notice_positive_button", "Laadi alla Quorvel saatjarakendus."},
    {"main_notice_title", "Teade"},
    {"main_otp_error", "Lubab ainult numbreid."},
    {"main_password", "Parool"},
    {"main_password_description", "Sisestage ühekordne parool"},
    {"main_password_invalid", "Vigane parool."},
    {"main_present", "Edasi"},
    {"main_setting", "Seaded"},
    {"main_touch_back", "Tagasiside"},
    {"main_update_deny_button", "Hiljem"},
    {"main_update_description_android", "Uue versiooni installimiseks klõpsake \"Uuenda\"."},
    {"main_update_description_apple", "Uue versiooni installimiseks klõpsake \"Uuenda\"."},
    {"main_update_description_windows", "Uue versiooni installimiseks klõpsake \"Uuenda\"."},
    {"main_update_error_detail", "Kirjeldus:"},
    {"main_update_error_title", "Versiooni uuendamine ebaõnnestus"},
    {"main_update_error_type", "Ebaõnnestumise põhjus:"},
    {"main_update_positive_button", "Uuendamine"},
    {"main_update_title", "Saadaval on uus versioon"},
    {"main_webrtc_reconnect_fail_toast", "Võrk (WebRTC) taastamine ebaõnnestus"},
    {"main_webrtc_reconnect_success_toast", "Võrk (WebRTC) taastamine õnnestus"},
    {"main_webrtc_reconnecting_toast", "Võrk (WebRTC) taastub"},
    {"moderator", "Sisestage oma nimi"},
    {"moderator_back", "Tagasi"},
    {"moderator_exit", "VÄLJU"},
    {"moderator_fill_out", "Kohustuslik väli"},
    {"moderator_name", "Nimi"},
    {"moderator_wait", "Palun oodake, kuni moderaator valib esitajad..."},
    {"present_role_cast_screen", "Jaga ekraani"},
    {"present_role_receive", "Võta ekraan vastu"},
    {"present_select_screen_cancel", "Tühista"},
    {"present_select_screen_description", "Valige, mida jagada"},
    {"present_select_screen_entire", "Kogu ekraan"},
    {"present_select_screen_ios_restart", "Jagamine on peatatud"},
    {"present_select_screen_ios_restart_description",
     "Klõpsake \"Alusta edastamist\", et jätkata jagamist enne aegumist, "
     "või klõpsake \"Tagasi\", et naasta algekraanile."},
    {"present_select_screen_share", "Jaga"},
    {"present_select_screen_share_audio", "Jaga arvuti heli"},
    {"present_select_screen_window", "Aken"},
    {"present_state_high_quality_description", "Saada teravam pilt, kui võrk seda võimaldab"},
    {"present_state_high_quality_title", "Kõrge kvaliteet"},
    {"present_state_pause", "Paus"},
    {"present_state_resume", "Jätka"},
    {"present_state_stop", "Lõpeta"},
    {"present_time", "Jagamisaeg"},
    {"present_time_unit_hour", "t"},
    {"present_time_unit_min", "min"},
    {"present_time_unit_sec", "sek"},
    {"remote_screen_connect_error", "Kaugekraani ühenduse viga"},
    {"remote_screen_wait", "Jagamist töödeldakse. Palun oodake."},
    {"settings_audio_configuration", "Heliseaded"},
    {"settings_knowledge_base", "Teadmusbaas"},
    {"toast_enable_remote_screen", "Palun lubage ekraanijagamine seadmega Quorvelis."},
    {"toast_install_audio_driver", "Palun installige virtuaalne helidraiver."},
    {"toast_maximum_moderated", "Modereeritud seansside maksimumarv on saavutatud."},
    {"toast_maximum_remote_screen", "Jagatud ekraanide maksimumarv on saavutatud."},
    {"toast_maximum_split_screen", "Opdelt ekraan maksimumarv on saavutatud."},
    {"v3_device_list_button_device_list", "Seadmete nimekiri"},
    {"v3_device_list_button_text", "Kiirühendus"},
    {"v3_device_list_dialog_connect", "Ühenda"},
    {"v3_device_list_dialog_invalid_otp", "Vale ühekordne parool"},
    {"v3_device_list_dialog_title", "Sisestage ühekordne parool"},
    {"v3_device_list_next", "Edasi"},
    {"v3_eula_agree", "Nõustun"},
    {"v3_eula_disagree", "Ei nõustu"},
    {"v3_eula_title", "Lõppkasutaja litsentsileping"},
    {"v3_exit_action_cancel", "Tühista"},
    {"v3_exit_action_exit", "Välju"},
    {"v3_exit_title", "Kas soovite tõesti väljuda?"},
    {"v3_lbl_change_language", "Muuda keelt"},
    {"v3_lbl_device_list_button_device_list", "Seadmete loend"},
    {"v3_lbl_device_list_close", "Sulge seadmete loend"},
    {"v3_lbl_device_list_next", "Edasi"},
    {"v3_lbl_download_independent_version", "Hankige sõltumatu Mac-versioon"},
    {"v3_lbl_download_menu_minimal", "Allalaadimismenüü"},
    {"v3_lbl_exit_action_cancel", "Tühista"},
    {"v3_lbl_exit_action_exit", "Välju"},
    {"v3_lbl_main_display_code", "Sisestage ekraanikood"},
    {"v3_lbl_main_display_code_remove", "Tühjenda ekraanikood"},
    {"v3_lbl_main_download", "Laadi alla saatjarakendus"},
    {"v3_lbl_main_download_mac_store", "Hankige Mac App Store'i versioon"},
    {"v3_lbl_main_download_mobile", "Laadi alla mobiilirakendus"},
    {"v3_lbl_main_download_windows", "Laadi alla Windowsi rakendus"},
    {"v3_lbl_main_feedback", "Feedback"},
    {"v3_lbl_main_knowledge_base", "Teadmistepagas"},
    {"v3_lbl_main_moderator_action", "Kinnita ja jaga"},
    {"v3_lbl_main_moderator_input_hint", "Sisestage oma nimi"},
    {"v3_lbl_main_password", "Sisestage parool"},
    {"v3_lbl_main_present_action", "Kinnita ja jätka"},
    {"v3_lbl_main_privacy", "Privaatsuspoliitika"},
    {"v3_lbl_main_receive_app_action", "Kinnita ja ühenda"},
    {"v3_lbl_moderator_back", "Mine tagasi"},
    {"v3_lbl_moderator_disconnect", "Katkesta ühendus"},
    {"v3_lbl_present_idle_audio_driver_warning_close", "Sulge helidraiveri hoiatus"},
    {"v3_lbl_present_idle_audio_driver_warning_download", "Laadi alla helidraiver"},
    {"v3_lbl_qr_close", "Sulge QR-kood"},
    {"v3_lbl_qr_code", "Näita QR-koodi"},
    {"v3_lbl_select_language", "Valige %s"},
    {"v3_lbl_select_role_receive", "Võta ekraan vastu"},
    {"v3_lbl_select_role_share", "Jaga ekraani"},
    {"v3_lbl_select_screen_audio", "Jaga arvuti heli"},
    {"v3_lbl_select_screen_cancel", "Tühista jagamine"},
    {"v3_lbl_select_screen_close", "Sulge ekraani valik"},
    {"v3_lbl_select_screen_ios_back", "Tagasi"},
    {"v3_lbl_select_screen_ios_start_sharing", "Alusta jagamist"},
    {"v3_lbl_select_screen_share", "Jaga ekraani"},
    {"v3_lbl_select_screen_source_name", "Ekraani allikas: %s"},
    {"v3_lbl_setting", "Seaded"},
    {"v3_lbl_setting_language_select", "Vali keel: %s"},
    {"v3_lbl_setting_legal_policy", "Vaata õiguspoliitikat: %s"},
    {"v3_lbl_setting_menu_back", "Tagasi seadete menüüsse"},
    {"v3_lbl_setting_menu_close", "Sulge seadete menüü"},
    {"v3_lbl_setting_privacy_policy", "Privaatsuspoliitika"},
    {"v3_lbl_setting_select", "Valige %s"},
    {"v3_lbl_setting_software_update_deny_action", "Hiljem"},
    {"v3_lbl_setting_software_update_fail_close", "Sulge uuendusvea dialoog"},
    {"v3_lbl_setting_software_update_fail_ok", "OK"},
    {"v3_lbl_setting_software_update_no_available", "Uuendusi pole saadaval"},
    {"v3_lbl_setting_software_update_no_available_action", "OK"},
    {"v3_lbl_setting_software_update_now_action", "Uuenda kohe"},
    {"v3_lbl_setting_software_update_positive_action", "Värskenda"},
    {"v3_lbl_setting_update_close", "Sulge uuenduse dialoog"},
    {"v3_lbl_sharing_pause_off", "Paus väljas"},
    {"v3_lbl_sharing_pause_on", "Paus sees"},
    {"v3_lbl_sharing_stop", "Lõpeta jagamine"},
    {"v3_lbl_streaming_expand_button", "Laienda voogedastuse juhtnuppe"},
    {"v3_lbl_streaming_minimize_button", "Minimeeri voogedastuse juhtnupud"},
    {"v3_lbl_streaming_stop_button", "Lõpeta voogedastus"},
    {"v3_lbl_touch_back_off", "Touchbacki keelamine"},
    {"v3_lbl_touch_back_on", "Touchbacki lubamine"},
    {"v3_lbl_v3_exit_close", "Sulgema"},
    {"v3_main_accessibility", "Juurdepääsetavus"},
    {"v3_main_authorize_wait", "Palun oodake, kuni korraldaja teie taotluse heaks kiidab."},
    {"v3_main_connect_network_error", "Võrguühenduse viga."},
    {"v3_main_connect_rate_limited", "Quorvel eksemplar on hõivatud. Palun proovige hiljem uuesti."},
    {"v3_main_connect_unknown_error", "Tundmatu viga."},
    {"v3_main_connection_mode_unsupported", "Quorvel ei ühendu Internetiga."},
    {"v3_main_display_code", "Ekraanikood"},
    {"v3_main_display_code_error", "Lubab ainult numbreid."},
    {"v3_main_display_code_invalid", "Vigane ekraanikood"},
    {"v3_main_download", "Laadi alla saatjarakendus"},
    {"v3_main_download_action_download", "Laadi alla"},
    {"v3_main_download_action_get", "Hangi"},
    {"v3_main_download_app_dialog_desc", "Allalaadimiseks skannige QR-koodi oma iOS- või Android-seadmega"},
    {"v3_main_download_app_dialog_title", "Laadi alla saatjarakendus"},
    {"v3_main_download_app_subtitle", "iOS ja Android"},
    {"v3_main_download_app_title", "Quorvel rakendus"},
    {"v3_main_download_desc", "Jagage oma ekraani mis tahes oma seadmest."},
    {"v3_main_download_mac_pkg_label", "Parima kasutuskogemuse jaoks!"},
    {"v3_main_download_mac_store", "App Store"},
    {"v3_main_download_mac_store_label", "Laadige alla Mac App Store poest"},
    {"v3_main_download_mac_subtitle", "macOS 10.15+"},
    {"v3_main_download_mac_title", "macOS"},
    {"v3_main_download_title", "Hankige oma Quorvel saatjarakendus"},
    {"v3_main_download_win_subtitle", "Win 10 (1709+)/ Win 11"},
    {"v3_main_download_win_title", "Windows"},
    {"v3_main_feedback", "Feedback"},
    {"v3_main_instance_not_found_or_offline", "Ekraanikoodi ei leitud või eksemplar on võrguühenduseta."},
    {"v3_main_knowledge_base", "Teadmistepagas"},
    {"v3_main_moderator_action", "Jaga"},
    {"v3_main_moderator_app_subtitle", "Enne ekraani jagamist sisestage oma nimi"},
    {"v3_main_moderator_app_title", "Jaga"},
    {"v3_main_moderator_disconnect", "Katkesta ühendus"},
    {"v3_main_moderator_input_hint", "Sisestage oma nimi"},
    {"v3_main_moderator_input_limit", "Palun piirake nimi 20 tähemärgiga."},
    {"v3_main_moderator_subtitle", "Seansiga liitumiseks sisestage oma nimi"},
    {"v3_main_moderator_title", "Moderaatori režiim"},
    {"v3_main_moderator_wait", "Oodake, kuni moderaator kutsub teid jagama"},
    {"v3_main_otp_error", "Lubab ainult numbreid."},
    {"v3_main_password", "Parool"},
    {"v3_main_password_invalid", "Vigane parool."},
    {"v3_main_present_action", "Edasi"},
    {"v3_main_present_or", "või"},
    {"v3_main_present_subtitle", "Sisestage ekraanil kuvatud ekraanikood"},
    {"v3_main_present_title", "Jagage oma ekraani"},
    {"v3_main_presenting_message", QUORVEL_PRODUCT_DOMAIN " jagab teie ekraani."},
    {"v3_main_privacy", "Privaatsuspoliitika"},
    {"v3_main_receive_app_action", "Ühenda"},
    {"v3_main_receive_app_receive_from", "Võtke vastu alates %s"},
    {"v3_main_receive_app_stop", "Lõpeta"},
    {"v3_main_receive_app_subtitle", "Jaga ekraani minu seadmesse"},
    {"v3_main_receive_app_title", "Võta vastu"},
    {"v3_main_select_role_receive", "Võta vastu"},
    {"v3_main_select_role_share", "Jaga"},
    {"v3_main_select_role_title", "Valige esitlusrežiim"},
    {"v3_main_terms", "Kasutustingimused"},
    {"v3_main_web_nonsupport", "Praegu toetatakse ainult Chrome'i ja Edge'i brausereid."},
    {"v3_main_web_nonsupport_confirm", "Selge!"},
    {"v3_present_end_information", "Ekraani jagamine on peatatud.  \nKogu jagamisaeg %s.  "},
    {"v3_present_idle_download_virtual_audio_device", "Arvuti heli jagamiseks laadige alla virtuaalne heliseade."},
    {"v3_present_joined_before_moderator_on", "Moderaatori režiim on sees"},
    {"v3_present_joined_before_moderator_on_action", "OK"},
    {"v3_present_joined_before_moderator_on_description", "Moderaatori režiim on sees. Palun looge uuesti ühendus."},
    {"v3_present_moderator_exited", "Moderaator on lahkunud"},
    {"v3_present_moderator_exited_action", "OK"},
    {"v3_present_moderator_exited_description", "Moderaator on lahkunud. Palun looge uuesti ühendus."},
    {"v3_present_options_menu_he_subtitle", "Kasuta voo kodeerimiseks graafikariistvara"},
    {"v3_present_options_menu_he_title", "Riistvaraline kodeerimine"},
    {"v3_present_options_menu_hq_subtitle", "Saada teravam voog, kui võrk seda võimaldab"},
    {"v3_present_options_menu_hq_title", "Kõrge kvaliteet"},
    {"v3_present_screen_full", "Ekraan on täis"},
    {"v3_present_screen_full_action", "OK"},
    {"v3_present_screen_full_description", "Opdelt ekraan maksimumarv on saavutatud."},
    {"v3_present_select_screen_extension", "Ekraani laiendus"},
    {"v3_present_select_screen_extension_desc", "Laiendage oma tööruumi"},
    {"v3_present_select_screen_extension_desc2",
     "Lohistage sisu oma isikliku seadme ja IFP vahel, et parandada reaalajas suhtlust ja juhtimist."},
    {"v3_present_select_screen_mac_audio_driver", "Heli ei saa jagada. Palun installige helidraiver."},
    {"v3_present_select_screen_share_audio", "Jaga arvuti heli."},
    {"v3_present_select_screen_subtitle", "%s soovib jagada teie ekraani. Valige, mida jagada."},
    {"v3_present_session_full", "Seanss on täis"},
    {"v3_present_session_full_action", "OK"},
    {"v3_present_session_full_description", "Liitumine ei õnnestu. Seanss on jõudnud oma maksimumpiirini."},
    {"v3_present_touch_back_allow", "Luba tagasiside"},
    {"v3_present_touch_back_dialog_allow", "Luba"},
    {"v3_present_touch_back_dialog_description",
     "Kui ekraanijagamine on sees, jäädvustab Quorvel teie ekraani ja saadab selle teie valitud ekraanile, "
     "interaktiivsele puutepaneelile (IFP). "
     "Touchback vajab teie süsteemi hõlbustusteenuse luba, et ekraan saaks seda arvutit eemalt juhtida. "
     "Quorvel ei kogu mingeid isikuandmeid ega jälgi teie tegevust. "
     "Quorvel kasutab seda luba üksnes puutejuhtimiseks."},
    {"v3_present_touch_back_dialog_not_now", "Mitte praegu"},
    {"v3_present_touch_back_dialog_title", "Luba tagasilöök"},
    {"v3_receiver_remote_screen_busy_action", "OK"},
    {"v3_receiver_remote_screen_busy_description", "Ekraan edastab teistele ekraanidele. Palun proovige hiljem uuesti."},
    {"v3_receiver_remote_screen_busy_title", "Ekraan edastab"},
    {"v3_scan_qr_reminder", "Kiireks ühendamiseks skannige ekraanil olevat QR-koodi"},
    {"v3_select_screen_ios_countdown", "Järelejäänud aeg"},
    {"v3_select_screen_ios_start_sharing", "Alusta jagamist"},
    {"v3_setting_accessibility", "Juurdepääsetavus"},
    {"v3_setting_accessibility_size_large", "Suur"},
    {"v3_setting_accessibility_size_normal", "Tavaline"},
    {"v3_setting_accessibility_size_xlarge", "XLarge"},
    {"v3_setting_accessibility_text_size", "Teksti suurus"},
    {"v3_setting_check_update", "Otsi uuendusi"},
    {"v3_setting_knowledge_base", "Teadmusbaas"},
    {"v3_setting_language", "Keel"},
    {"v3_setting_legal_policy", "Õigusteave ja privaatsus"},
    {"v3_setting_open_source_license", "Avatud lähtekoodi litsentsid"},
    {"v3_setting_privacy_policy", "Privaatsuspoliitika"},
    {"v3_setting_privacy_policy_description",
     "Tessavine austab teie privaatsust ja on pühendunud teie isikuandmete kaitsmisele. "
     "See avaldus selgitab, kuidas Tessavine kogub, kasutab, säilitab ja kaitseb isikuandmeid, mida ta oma "
     "veebisaidi kaudu saab. "
     "Tessavine kasutab neid andmeid ainult teie päringutele vastamiseks, oma toodete ja teenuste pakkumiseks ja "
     "täiustamiseks ning seaduslike kohustuste täitmiseks. "
     "Tessavineu töötajad hoiavad kõiki isikuandmeid rangelt konfidentsiaalsena ja neid ei müüda ega anta "
     "kellelegi.  "
     "\n\n"
     "Meie veebisait võib sisaldada linke teistele veebisaitidele ja " QUORVEL_MAKER_DOMAIN "-ist lingitud "
     "saitidel võivad olla oma privaatsuspoliitikad. "
     "Tessavineu vastutus ei laiene nende saitide sisule ega privaatsustavadele; palun lugege iga saidi "
     "poliitikat hoolikalt.  "
     "\n\n"
     "Lisateabe saamiseks järgige palun allolevaid linke, mis viivad meie täielike poliitikateni.  "},
    {"v3_setting_software_update", "Tarkvarauuendus"},
    {"v3_setting_software_update_deny_action", "Hiljem"},
    {"v3_setting_software_update_description", "Saadaval on uus versioon. Kas soovite kohe uuendada?"},
    {"v3_setting_software_update_force_action", "Uuenda kohe"},
    {"v3_setting_software_update_force_description", "Nüüd on saadaval uus versioon."},
    {"v3_setting_software_update_no_available", "Uuendusi pole saadaval"},
    {"v3_setting_software_update_no_available_action", "OK"},
    {"v3_setting_software_update_no_available_description", "Quorvel on juba ajakohane ja kasutab uusimat versiooni."},
    {"v3_setting_software_update_no_internet_description", "Kontrollige oma internetiühendust ja proovige uuesti."},
    {"v3_setting_software_update_no_internet_tittle", "Internetiühendus puudub"},
    {"v3_setting_software_update_positive_action", "Värskenda"},
    {"v3_setting_title", "Seaded"},
};
// clang-format on

QString presentWait(const MessageArguments &arguments)
{
    // Argument 0 is the number of seconds, as in the English text. It stands inside the sentence
    // here, so the literal before it ends in a blank and the one after it begins with one: "30"
    // gives "Valige ekraan, mida jagada 30 sekundi jooksul...". Dropping either blank would join
    // the number to a word.
    return QStringLiteral("Valige ekraan, mida jagada ") + argumentText(arguments, 0)
           + QStringLiteral(" sekundi jooksul...");
}

QString copyRights(const MessageArguments &arguments)
{
    return QStringLiteral("Autoriõigus \u00a9 " QUORVEL_MAKER_COMPANY " ")
           + argumentText(arguments, 0) + QStringLiteral(". Kõik õigused kaitstud.");
}

// Unlike the English form, a comma follows the year.
QString appVersion(const MessageArguments &arguments)
{
    // Argument 0 is the year and argument 1 the version. "2024" and "1.5" give the product name
    // followed by "©2024, versioon 1.5", with no blank after the sign.
    return QStringLiteral(QUORVEL_PRODUCT_NAME " \u00a9") + argumentText(arguments, 0)
           + QStringLiteral(", versioon ") + argumentText(arguments, 1);
}

// Not appVersion with a suffix: a blank after the copyright sign and a full
// stop after the year.
QString appVersionIndependent(const MessageArguments &arguments)
{
    // The same arguments, "2024" and "1.5", give the product name followed by "© 2024. versioon
    // 1.5 (Ind.)". The English table derives this text from its plain version text; here the
    // sentence is written out, so a change to the wording of appVersion has to be made here
    // separately if both should follow it.
    return QStringLiteral(QUORVEL_PRODUCT_NAME " \u00a9 ") + argumentText(arguments, 0)
           + QStringLiteral(". versioon ") + argumentText(arguments, 1) + QStringLiteral(" (Ind.)");
}

} // namespace

// Joins the two kinds of Estonian text: the fixed rows, looked up by key, and the four functions
// for messages that need arguments. A message with a fixed text belongs in the rows. The rows
// stand in ascending key order by character code, like the catalogue, so put a new one in its
// sorted place: "main_connect_unknown_error" comes before "main_connection_mode_unsupported",
// because the underscore sorts before "i". A "%s" in a row is part of its fixed text and is not
// filled in by the functions here.
const TextTableData &estonianTextTableData()
{
    static const TextTableData data{kEntries,
                                    {presentWait, copyRights, appVersion, appVersionIndependent}};
    // The reference is to a function-local static, built at the first call and kept until the
    // program ends. Callers can therefore hold on to it, and further calls return the same object
    // without building the table again.
    return data;
}

} // namespace quorvel::l10n

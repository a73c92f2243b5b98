// The Lithuanian table: every catalogue key, in Lithuanian.
#include "l10n/brand_names.h"
#include "l10n/text_table_data.h"

namespace quorvel::l10n {
namespace {

// clang-format off
const TextEntry kEntries[] = {
    {"device_list_enter_pin", "Vienkartinis slaptažodis"},
    {"device_list_enter_pin_ok", "GERAI"},
    {"main_connect_network_error", "Tinklo klaida. Patikrinkite tinklo ryšį ir bandykite dar kartą."},
    {"main_connect_rate_limited", "Quorvel sesija užimta. Bandykite vėliau."},
    {"main_connect_unknown_error", "Nežinoma klaida."},
    {"main_connection_mode_unsupported", "Quorvel negali prisijungti prie interneto."},
    {"main_device_list", "Greitasis prisijungimas"},
    {"main_display_code", "Ekrano kodas"},
    {"main_display_code_description", "Įveskite ekrane rodomą ekrano kodą"},
    {"main_display_code_error", "Galima įvesti tik raides ir skaičius."},
    {"main_display_code_exceed", "Pasiektas didžiausias dalyvių skaičius (6)."},
    {"main_display_code_exceed_split_screen", "Pasiektas didžiausias pranešėjų skaičius (4)."},
    {"main_display_code_invalid", "Neteisingas ekrano kodas"},
    {"main_feature_reconnect_fail_toast", "Nepavyko atkurti tinklo (valdymo) ryšio"},
    {"main_feature_reconnect_success_toast", "Tinklo (valdymo) ryšys atkurtas"},
    {"main_feature_reconnecting_toast", "Atkuriamas tinklo (valdymo) ryšys"},
    {"main_instance_not_found_or_offline", "Ekrano kodas nerastas arba egzempliorius neprisijungęs."},
    {"main_language", "Kalba"},
    {"main_language_name", "Anglų"},
    {"main_notice_not_support_description",
     "Bendrinimas per naršyklę mobiliuosiuose įrenginiuose nepalaikomas. "
     "Geresnei patirčiai atsisiųskite ir naudokite Quorvel siuntėjo programėlę."},
    {"main_notice_positive_button", "Atsisiųskite Quorvel siuntėjo programėlę."},
    {"main_notice_title", "Pranešimas"},
    {"main_otp_error", "Galima įvesti tik skaičius."},
    {"main_password", "Slaptažodis"},
    {"main_password_description", "Įveskite ekrane rodomą vienkartinį slaptažodį"},
    {"main_password_invalid", "Neteisingas slaptažodis."},
    {"main_present", "Toliau"},
    {"main_setting", "Nustatymai"},
    {"main_touch_back", "Grįžtamasis ryšys"},
    {"main_update_deny_button", "Vėliau"},
    {"main_update_description_android", "Paspauskite „Atnaujinti“, kad įdiegtumėte naują versiją."},
    {"main_update_description_apple", "Paspauskite „Atnaujinti“, kad įdiegtumėte naują versiją."},
    {"main_update_description_windows", "Paspauskite „Atnaujinti“, kad įdiegtumėte naują versiją."},
    {"main_update_error_detail", "Aprašymas:"},
    {"main_update_error_title", "Nepavyko atnaujinti versijos"},
    {"main_update_error_type", "Klaidos priežastis:"},
    {"main_update_positive_button", "Atnaujinti"},
    {"main_update_title", "Yra nauja versija"},
    {"main_webrtc_reconnect_fail_toast", "Nepavyko atkurti tinklo (WebRTC) ryšio"},
    {"main_webrtc_reconnect_success_toast", "Tinklo (WebRTC) ryšys atkurtas"},
    {"main_webrtc_reconnecting_toast", "Atkuriamas tinklo (WebRTC) ryšys"},
    {"moderator", "Įveskite savo vardą"},
    {"moderator_back", "Atgal"},
    {"moderator_exit", "IŠEITI"},
    {"moderator_fill_out", "Privalomas laukas"},
    {"moderator_name", "Vardas"},
    {"moderator_wait", "Palaukite, kol moderatorius atrinks pranešėjus..."},
    {"present_role_cast_screen", "Bendrinti ekraną"},
    {"present_role_receive", "Gauti ekraną"},
    {"present_select_screen_cancel", "Atšaukti"},
    {"present_select_screen_description", "Pasirinkite, ką bendrinti"},
    {"present_select_screen_entire", "Visas ekranas"},
    {"present_select_screen_ios_restart", "Bendrinimas pristabdytas"},
    {"present_select_screen_ios_restart_description",
     "Spustelėkite „Pradėti transliaciją“, kad tęstumėte bendrinimą, kol nesibaigė laikas, "
     "arba spustelėkite „Atgal“, kad grįžtumėte į pradinį ekraną."},
    {"present_select_screen_share", "Bendrinti"},
    {"present_select_screen_share_audio", "Bendrinti kompiuterio garsą"},
    {"present_select_screen_window", "Langas"},
    {"present_state_high_quality_description", "Siųsti ryškesnį vaizdą, kai tinklas leidžia"},
    {"present_state_high_quality_title", "Aukšta kokybė"},
    {"present_state_pause", "Pristabdyti"},
    {"present_state_resume", "Tęsti"},
    {"present_state_stop", "Sustabdyti"},
    {"present_time", "Bendrinimo laikas"},
    {"present_time_unit_hour", "val"},
    {"present_time_unit_min", "min"},
    {"present_time_unit_sec", "sek"},
    {"remote_screen_connect_error", "Nuotolinio ekrano ryšio klaida"},
    {"remote_screen_wait", "Bendrinimas apdorojamas. Palaukite."},
    {"settings_audio_configuration", "Garso konfigūracija"},
    {"settings_knowledge_base", "Žinių bazė"},
    {"toast_enable_remote_screen", "Įjunkite funkciją „bendrinti ekraną įrenginyje“ Quorvel programoje."},
    {"toast_install_audio_driver", "Įdiekite virtualią garso tvarkyklę."},
    {"toast_maximum_moderated", "Pasiektas didžiausias moderuojamų sesijų skaičius."},
    {"toast_maximum_remote_screen", "Pasiektas didžiausias bendrinamų ekranų skaičius."},
    {"toast_maximum_split_screen", "Pasiektas didžiausias padalytų ekranų skaičius."},
    {"v3_device_list_button_device_list", "Įrenginių sąrašas"},
    {"v3_device_list_button_text", "Greitai prisijungti per"},
    {"v3_device_list_dialog_connect", "Prisijungti"},
    {"v3_device_list_dialog_invalid_otp", "Neteisingas vienkartinis slaptažodis"},
    {"v3_device_list_dialog_title", "Įveskite vienkartinį slaptažodį"},
    {"v3_device_list_next", "Toliau"},
    {"v3_eula_agree", "Sutinku"},
    {"v3_eula_disagree", "Nesutinku"},
    {"v3_eula_title", "Galutinio naudotojo licencijos sutartis"},
    {"v3_exit_action_cancel", "Atšaukti"},
    {"v3_exit_action_exit", "Išeiti"},
    {"v3_exit_title", "Ar tikrai norite išeiti?"},
    {"v3_lbl_change_language", "Keisti kalbą"},
    {"v3_lbl_device_list_button_device_list", "Įrenginių sąrašas"},
    {"v3_lbl_device_list_close", "Uždaryti įrenginių sąrašą"},
    {"v3_lbl_device_list_next", "Toliau"},
    {"v3_lbl_download_independent_version", "Gaukite nepriklausomą \"Mac\" versiją"},
    {"v3_lbl_download_menu_minimal", "Atsisiuntimo meniu"},
    {"v3_lbl_exit_action_cancel", "Atšaukti"},
    {"v3_lbl_exit_action_exit", "Išeiti"},
    {"v3_lbl_main_display_code", "Įveskite ekrano kodą"},
    {"v3_lbl_main_display_code_remove", "Išvalyti ekrano kodą"},
    {"v3_lbl_main_download", "Atsisiųsti siuntėjo programėlę"},
    {"v3_lbl_main_download_mac_store", "Gaukite \"Mac App Store\" versiją"},
    {"v3_lbl_main_download_mobile", "Atsisiųsti mobiliąją programėlę"},
    {"v3_lbl_main_download_windows", "Atsisiųsti \"Windows\" programėlę"},
    {"v3_lbl_main_feedback", "Feedback"},
    {"v3_lbl_main_knowledge_base", "Žinių bazė"},
    {"v3_lbl_main_moderator_action", "Pateikti ir bendrinti"},
    {"v3_lbl_main_moderator_input_hint", "Įveskite savo vardą"},
    {"v3_lbl_main_password", "Įveskite slaptažodį"},
    {"v3_lbl_main_present_action", "Pateikti ir tęsti"},
    {"v3_lbl_main_privacy", "Privatumo politika"},
    {"v3_lbl_main_receive_app_action", "Pateikti ir prisijungti"},
    {"v3_lbl_moderator_back", "Grįžti atgal"},
    {"v3_lbl_moderator_disconnect", "Atsijungti"},
    {"v3_lbl_present_idle_audio_driver_warning_close", "Uždaryti garso tvarkyklės įspėjimą"},
    {"v3_lbl_present_idle_audio_driver_warning_download", "Atsisiųsti garso tvarkyklę"},
    {"v3_lbl_qr_close", "Uždaryti QR kodą"},
    {"v3_lbl_qr_code", "Rodyti QR kodą"},
    {"v3_lbl_select_language", "Pasirinkite %s"},
    {"v3_lbl_select_role_receive", "Gauti ekraną"},
    {"v3_lbl_select_role_share", "Bendrinti ekraną"},
    {"v3_lbl_select_screen_audio", "Bendrinti kompiuterio garsą"},
    {"v3_lbl_select_screen_cancel", "Atšaukti bendrinimą"},
    {"v3_lbl_select_screen_close", "Uždaryti ekrano pasirinkimą"},
    {"v3_lbl_select_screen_ios_back", "Atgal"},
    {"v3_lbl_select_screen_ios_start_sharing", "Pradėti bendrinti"},
    {"v3_lbl_select_screen_share", "Bendrinti ekraną"},
    {"v3_lbl_select_screen_source_name", "Ekrano šaltinis: %s"},
    {"v3_lbl_setting", "Nustatymai"},
    {"v3_lbl_setting_language_select", "Pasirinkite kalbą: %s"},
    {"v3_lbl_setting_legal_policy", "Peržiūrėti teisinę politiką: %s"},
    {"v3_lbl_setting_menu_back", "Atgal į nustatymų meniu"},
    {"v3_lbl_setting_menu_close", "Uždaryti nustatymų meniu"},
    {"v3_lbl_setting_privacy_policy", "Privatumo politika"},
    {"v3_lbl_setting_select", "Pasirinkite %s"},
    {"v3_lbl_setting_software_update_deny_action", "Vėliau"},
    {"v3_lbl_setting_software_update_fail_close", "Uždaryti naujinimo klaidos dialogo langą"},
    {"v3_lbl_setting_software_update_fail_ok", "Gerai"},
    {"v3_lbl_setting_software_update_no_available", "Naujinimų nėra"},
    {"v3_lbl_setting_software_update_no_available_action", "Gerai"},
    {"v3_lbl_setting_software_update_now_action", "Atnaujinti dabar"},
    {"v3_lbl_setting_software_update_positive_action", "Atnaujinti"},
    {"v3_lbl_setting_update_close", "Uždaryti naujinimo dialogo langą"},
    {"v3_lbl_sharing_pause_off", "Pauzė išjungta"},
    {"v3_lbl_sharing_pause_on", "Pauzė įjungta"},
    {"v3_lbl_sharing_stop", "Sustabdyti bendrinimą"},
    {"v3_lbl_streaming_expand_button", "Išskleisti transliacijos valdiklius"},
    {"v3_lbl_streaming_minimize_button", "Suskleisti transliacijos valdiklius"},
    {"v3_lbl_streaming_stop_button", "Sustabdyti transliaciją"},
    {"v3_lbl_touch_back_off", "Išjungti jutiklinį grąžinimą"},
    {"v3_lbl_touch_back_on", "Įgalinti jutiklinį grąžinimą"},
    {"v3_lbl_v3_exit_close", "uždaryti"},
    {"v3_main_accessibility", "Pritaikymas neįgaliesiems"},
    {"v3_main_authorize_wait", "Palaukite, kol organizatorius patvirtins jūsų užklausą."},
    {"v3_main_connect_network_error", "Tinklo ryšio klaida."},
    {"v3_main_connect_rate_limited", "Quorvel sesija užimta. Bandykite vėliau."},
    {"v3_main_connect_unknown_error", "Nežinoma klaida."},
    {"v3_main_connection_mode_unsupported", "Quorvel neprisijungia prie interneto."},
    {"v3_main_display_code", "Ekrano kodas"},
    {"v3_main_display_code_error", "Galima įvesti tik skaičius."},
    {"v3_main_display_code_invalid", "Neteisingas ekrano kodas"},
    {"v3_main_download", "Atsisiųsti siuntėjo programėlę"},
    {"v3_main_download_action_download", "Atsisiųsti"},
    {"v3_main_download_action_get", "Gauti"},
    {"v3_main_download_app_dialog_desc", "Nuskaitykite QR kodą iOS arba Android įrenginiu, kad atsisiųstumėte"},
    {"v3_main_download_app_dialog_title", "Atsisiųsti siuntėjo programėlę"},
    {"v3_main_download_app_subtitle", "iOS ir Android"},
    {"v3_main_download_app_title", "Quorvel programėlė"},
    {"v3_main_download_desc", "Bendrinkite ekraną iš bet kurio savo įrenginio."},
    {"v3_main_download_mac_pkg_label", "Geriausiai naudotojo patirčiai!"},
    {"v3_main_download_mac_store", "\"App Store\""},
    {"v3_main_download_mac_store_label", "Atsisiųskite iš Mac App Store"},
    {"v3_main_download_mac_subtitle", "macOS 10.15+"},
    {"v3_main_download_mac_title", "macOS"},
    {"v3_main_download_title", "Gaukite savo Quorvel siuntėjo programėlę"},
    {"v3_main_download_win_subtitle", "Win 10 (1709+)/ Win 11"},
    {"v3_main_download_win_title", "Windows"},
    {"v3_main_feedback", "Feedback"},
    {"v3_main_instance_not_found_or_offline", "Ekrano kodas nerastas arba egzempliorius neprisijungęs."},
    {"v3_main_knowledge_base", "Žinių bazė"},
    {"v3_main_moderator_action", "Bendrinti"},
    {"v3_main_moderator_app_subtitle", "Prieš bendrindami ekraną įveskite savo vardą"},
    {"v3_main_moderator_app_title", "Bendrinti"},
    {"v3_main_moderator_disconnect", "Atsijungti"},
    {"v3_main_moderator_input_hint", "Įveskite savo vardą"},
    {"v3_main_moderator_input_limit", "Vardas gali būti ne ilgesnis nei 20 simbolių."},
    {"v3_main_moderator_subtitle", "Įveskite savo vardą, kad prisijungtumėte prie sesijos"},
    {"v3_main_moderator_title", "Moderatoriaus režimas"},
    {"v3_main_moderator_wait", "Palaukite, kol moderatorius pakvies jus bendrinti"},
    {"v3_main_otp_error", "Galima įvesti tik skaičius."},
    {"v3_main_password", "Slaptažodis"},
    {"v3_main_password_invalid", "Neteisingas slaptažodis."},
    {"v3_main_present_action", "Toliau"},
    {"v3_main_present_or", "arba"},
    {"v3_main_present_subtitle", "Įveskite ekrane rodomą ekrano kodą"},
    {"v3_main_present_title", "Bendrinkite savo ekraną"},
    {"v3_main_presenting_message", QUORVEL_PRODUCT_DOMAIN " bendrina jūsų ekraną."},
    {"v3_main_privacy", "Privatumo politika"},
    {"v3_main_receive_app_action", "Prisijungti"},
    {"v3_main_receive_app_receive_from", "Gauti iš %s"},
    {"v3_main_receive_app_stop", "Sustabdyti"},
    {"v3_main_receive_app_subtitle", "Bendrinti ekraną į mano įrenginį"},
    {"v3_main_receive_app_title", "Gauti"},
    {"v3_main_select_role_receive", "Gauti"},
    {"v3_main_select_role_share", "Bendrinti"},
    {"v3_main_select_role_title", "Pasirinkite pristatymo režimą"},
    {"v3_main_terms", "Naudojimo sąlygos"},
    {"v3_main_web_nonsupport", "Šiuo metu palaikomos tik Chrome ir Edge naršyklės."},
    {"v3_main_web_nonsupport_confirm", "Supratau!"},
    {"v3_present_end_information", "Ekrano bendrinimas sustabdytas %s."},
    {"v3_present_idle_download_virtual_audio_device",
     "Atsisiųskite virtualų garso įrenginį, kad galėtumėte bendrinti kompiuterio garsą."},
    {"v3_present_joined_before_moderator_on", "Moderatoriaus režimas įjungtas"},
    {"v3_present_joined_before_moderator_on_action", "Gerai"},
    {"v3_present_joined_before_moderator_on_description", "Moderatoriaus režimas įjungtas. Prisijunkite iš naujo."},
    {"v3_present_moderator_exited", "Moderatorius uždarė sesiją"},
    {"v3_present_moderator_exited_action", "GERAI"},
    {"v3_present_moderator_exited_description", "Moderatorius uždarė sesiją. Prisijunkite iš naujo."},
    {"v3_present_options_menu_he_subtitle", "Srautui koduoti naudoti grafikos aparatinę įrangą"},
    {"v3_present_options_menu_he_title", "Aparatinis kodavimas"},
    {"v3_present_options_menu_hq_subtitle", "Siųsti ryškesnį srautą, kai tinklas leidžia"},
    {"v3_present_options_menu_hq_title", "Aukšta kokybė"},
    {"v3_present_screen_full", "Ekranas pilnas"},
    {"v3_present_screen_full_action", "GERAI"},
    {"v3_present_screen_full_description", "Pasiektas didžiausias padalytų ekranų skaičius."},
    {"v3_present_select_screen_extension", "Ekrano išplėtimas"},
    {"v3_present_select_screen_extension_desc", "Išplėskite savo darbo sritį"},
    {"v3_present_select_screen_extension_desc2",
     "Vilkite turinį tarp savo asmeninio įrenginio ir IFP, gerindami sąveiką ir valdymą realiuoju laiku."},
    {"v3_present_select_screen_mac_audio_driver", "Nepavyko bendrinti garso. Įdiekite garso tvarkyklę."},
    {"v3_present_select_screen_share_audio", "Bendrinti kompiuterio garsą."},
    {"v3_present_select_screen_subtitle", "%s nori bendrinti jūsų ekraną. Pasirinkite, ką norite bendrinti."},
    {"v3_present_session_full", "Sesija pilna"},
    {"v3_present_session_full_action", "GERAI"},
    {"v3_present_session_full_description", "Nepavyko prisijungti. Sesija pasiekė didžiausią leistiną ribą."},
    {"v3_present_touch_back_allow", "Leisti grįžtamąjį ryšį"},
    {"v3_present_touch_back_dialog_allow", "Leisti"},
    {"v3_present_touch_back_dialog_description",
     "Leisti \"Touchback\"\n"
     "Kai ekrano bendrinimas įjungtas, \"Quorvel\" užfiksuoja jūsų ekraną ir siunčia jį į pasirinktą ekraną, "
     "interaktyvųjį plokščiąjį skydelį (IFP). "
     "Grįžtamajam ryšiui reikia jūsų sistemos pritaikymo neįgaliesiems paslaugos leidimo, "
     "kad ekranas galėtų nuotoliniu būdu valdyti šį kompiuterį. "
     "\"Quorvel\" nerenka jokių asmens duomenų ir nestebi jūsų veiksmų. "
     "\"Quorvel\" šį leidimą naudoja tik jutikliniam valdymui."},
    {"v3_present_touch_back_dialog_not_now", "Ne dabar"},
    {"v3_present_touch_back_dialog_title", "Leisti \"Touchback\""},
    {"v3_receiver_remote_screen_busy_action", "Gerai"},
    {"v3_receiver_remote_screen_busy_description", "Ekranas transliuojamas į kitus ekranus. Bandykite vėliau."},
    {"v3_receiver_remote_screen_busy_title", "Vyksta ekrano transliacija"},
    {"v3_scan_qr_reminder", "Nuskaitykite ekrane rodomą QR kodą, kad greitai prisijungtumėte"},
    {"v3_select_screen_ios_countdown", "Bendrinimo laikas iš viso:"},
    {"v3_select_screen_ios_start_sharing", "Pradėti bendrinti"},
    {"v3_setting_accessibility", "Pritaikymas neįgaliesiems"},
    {"v3_setting_accessibility_size_large", "Didelis"},
    {"v3_setting_accessibility_size_normal", "Įprastas"},
    {"v3_setting_accessibility_size_xlarge", "XLarge"},
    {"v3_setting_accessibility_text_size", "Teksto dydis"},
    {"v3_setting_check_update", "Tikrinti, ar yra naujinimų"},
    {"v3_setting_knowledge_base", "Žinių bazė"},
    {"v3_setting_language", "Kalba"},
    {"v3_setting_legal_policy", "Teisinė informacija ir privatumas"},
    {"v3_setting_open_source_license", "Atvirojo kodo licencijos"},
    {"v3_setting_privacy_policy", "Privatumo politika"},
    {"v3_setting_privacy_policy_description",
     "Tessavine gerbia jūsų privatumą ir įsipareigoja saugoti asmens duomenis, kuriais su mumis dalijatės. "
     "Šiame pareiškime paaiškinama, kaip Tessavine renka, naudoja, saugo ir apsaugo per savo svetainę "
     "gaunamus asmens duomenis. "
     "Tessavine tokius duomenis naudoja tik tam, kad atsakytų į jūsų užklausas, teiktų ir tobulintų savo "
     "produktus bei paslaugas ir vykdytų teisines prievoles. "
     "Tessavine darbuotojai visus asmens duomenis laiko griežtai konfidencialiais, ir jie niekada "
     "neparduodami, nenuomojami ir neperduodami kitiems.  "
     "\n\n"
     "Mūsų svetainėje " QUORVEL_MAKER_DOMAIN " gali būti nuorodų į kitas svetaines. "
     "Tessavine neatsako už tų svetainių turinį ar privatumo praktiką; jos gali turėti savo privatumo "
     "politiką, tad atidžiai skaitykite kiekvienos svetainės politiką.  "
     "\n\n"
     "Daugiau informacijos rasite toliau pateiktose nuorodose į visą politiką.  "},
    {"v3_setting_software_update", "Programinės įrangos naujinimas"},
    {"v3_setting_software_update_deny_action", "Vėliau"},
    {"v3_setting_software_update_description", "Yra nauja versija. Ar norite atnaujinti dabar?"},
    {"v3_setting_software_update_force_action", "Atnaujinti dabar"},
    {"v3_setting_software_update_force_description", "Jau yra nauja versija."},
    {"v3_setting_software_update_no_available", "Naujinimų nėra"},
    {"v3_setting_software_update_no_available_action", "Gerai"},
    {"v3_setting_software_update_no_available_description", "Quorvel jau atnaujinta į naujausią versiją."},
    {"v3_setting_software_update_no_internet_description", "Patikrinkite interneto ryšį ir bandykite dar kartą."},
    {"v3_setting_software_update_no_internet_tittle", "Nėra interneto ryšio"},
    {"v3_setting_software_update_positive_action", "Atnaujinti"},
    {"v3_setting_title", "Nustatymai"},
};
// clang-format on

QString presentWait(const MessageArguments &arguments)
{
    // The sentence is joined from three pieces, and the join adds no blanks of its own. The blank
    // after "per" and the one before "sekundes" therefore sit inside the literals, and dropping
    // either would glue the number to a word. If argument 0 reads as 30, the result is
    // "Pasirinkite ekraną, kurį norite bendrinti per 30 sekundes...". The caller must put the
    // number of seconds at index 0; nothing else is read from the arguments. The declared QString
    // return type turns the joined expression into one finished string before it leaves the
    // function.
    return QStringLiteral("Pasirinkite ekraną, kurį norite bendrinti per ") + argumentText(arguments, 0)
           + QStringLiteral(" sekundes...");
}

// Takes a single run-time value, argument 0, and sets it between two fixed pieces of text. The
// maker's name isn't an argument: it comes from a macro and is fixed when the program is compiled,
// so a caller passes nothing for it. No code in this file calls the function by name. It is
// reached through the second formatter slot of the table built in lithuanianTextTableData, so its
// signature has to stay the same as that of the other three formatters there.
QString copyRights(const MessageArguments &arguments)
{
    return QStringLiteral("Autorių teisės \u00a9 " QUORVEL_MAKER_COMPANY " ") + argumentText(arguments, 0)
           + QStringLiteral(". Visos teisės saugomos.");
}

// A comma, not a full stop, before the word for version.
QString appVersion(const MessageArguments &arguments)
{
    return QStringLiteral(QUORVEL_PRODUCT_NAME " \u00a9") + argumentText(arguments, 0)
           + QStringLiteral(", versija ") + argumentText(arguments, 1);
}

// Unlike appVersion: a blank after the copyright sign and a full stop after the year.
QString appVersionIndependent(const MessageArguments &arguments)
{
    // The whole line is spelled out here because it differs from appVersion in the middle, before
    // and after the year, and not just at the end. Calling appVersion and adding a suffix could
    // not give this result. With 2000 and 1.2.3 the text after the product name is "© 2000.
    // versija 1.2.3 (Ind.)". The argument order matches appVersion, year first and version second,
    // so one argument list serves both. A change to the wording of appVersion doesn't reach this
    // line; if both should change, both have to be edited.
    return QStringLiteral(QUORVEL_PRODUCT_NAME " \u00a9 ") + argumentText(arguments, 0)
           + QStringLiteral(". versija ") + argumentText(arguments, 1) + QStringLiteral(" (Ind.)");
}

} // namespace

// The one way into this file from outside. The rows and the four formatters sit in an unnamed
// namespace, which gives them internal linkage. That is why the Russian table can define its own
// kEntries, presentWait and the rest inside the same quorvel::l10n namespace without a clash at
// link time. This function stands outside the unnamed namespace, so other files can link to it,
// and its name has to differ from that of every other table's function. It returns a const
// reference, so a caller can read the table but can't change it through that reference.
const TextTableData &lithuanianTextTableData()
{
    // Built once, when control first passes here; since C++11 the language makes other threads
    // wait while that happens. The four formatters are matched by position alone. They share one
    // signature, so exchanging two names would still compile and would show the wrong message. The
    // rows of kEntries run in ascending byte order of their keys, with no key twice, and a new row
    // should keep to that. An underscore sorts before lower-case letters, which is why
    // "main_connect_unknown_error" stands before "main_connection_mode_unsupported". Rows with %s
    // hold the bare pattern; nothing in this file fills it in.
    static const TextTableData data{kEntries,
                                    {presentWait, copyRights, appVersion, appVersionIndependent}};
    // Returning a reference is sound only because data is static: it outlives the call and stays
    // in place until static objects are destroyed at program exit. Without the keyword the
    // reference would point at a dead local variable. Each call hands back the same object, so a
    // caller may keep the reference or compare addresses, and calls after the first cost little
    // more than a check that the object has been built.
    return data;
}

} // namespace quorvel::l10n

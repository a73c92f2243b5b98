// The Turkish table: every catalogue key. Turkish suffixes join names with a
// straight apostrophe ("%s'den al"), and the OK buttons read "TAMAM".
#include "l10n/brand_names.h"
#include "l10n/text_table_data.h"

namespace quorvel::l10n {
namespace {

// clang-format off
const TextEntry kEntries[] = {
    {"device_list_enter_pin", "Tek Kullanımlık Şifre"},
    {"device_list_enter_pin_ok", "TAMAM"},
    {"main_connect_network_error", "Ağ hatası. Lütfen ağ bağlantısını kontrol edip tekrar deneyin."},
    {"main_connect_rate_limited", "Quorvel örneği meşgul. Lütfen daha sonra tekrar deneyin."},
    {"main_connect_unknown_error", "Bilinmeyen hata."},
    {"main_connection_mode_unsupported", "Quorvel internete bağlanamıyor."},
    {"main_device_list", "Hızlı Bağlantı"},
    {"main_display_code", "Ekran kodu"},
    {"main_display_code_description", "Ekranda gösterilen ekran kodunu yazın"},
    {"main_display_code_error", "Yalnızca harf ve rakam kabul eder."},
    {"main_display_code_exceed", "Maksimum katılımcı sayısına (6) ulaşıldı."},
    {"main_display_code_exceed_split_screen", "Maksimum sunucu sayısına (4) ulaşıldı."},
    {"main_display_code_invalid", "Geçersiz ekran kodu"},
    {"main_feature_reconnect_fail_toast", "Ağ (Kontrol) yeniden bağlanamadı"},
    {"main_feature_reconnect_success_toast", "Ağ (Kontrol) yeniden bağlandı"},
    {"main_feature_reconnecting_toast", "Ağ (Kontrol) yeniden bağlanıyor"},
    {"main_instance_not_found_or_offline", "Ekran kodu bulunamadı veya örnek çevrimdışı."},
    {"main_language", "Dil"},
    {"main_language_name", "Türkçe"},
    {"main_notice_not_support_description",
     "Tarayıcı üzerinden paylaşım mobil cihazlarda desteklenmiyor. "
     "Daha iyi bir deneyim için lütfen Quorvel gönderici uygulamasını indirip kullanın."},
    {"main_notice_positive_button", "Quorvel gönderici uygulamasını indirin."},
    {"main_notice_title", "Bildirim"},
    {"main_otp_error", "Sadece rakam kabul eder."},
    {"main_password", "Şifre"},
    {"main_password_description", "Ekranda gösterilen tek kullanımlık şifreyi yazın"},
    {"main_password_invalid", "Şifre geçersiz."},
    {"main_present", "İleri"},
    {"main_setting", "Ayarlar"},
    {"main_touch_back", "Dokunmatik Kontrol"},
    {"main_update_deny_button", "Daha sonra"},
    {"main_update_description_android", "Yeni sürümü yüklemek için lütfen \"Güncelle\"ye tıklayın."},
    {"main_update_description_apple", "Yeni sürümü yüklemek için lütfen \"Güncelle\"ye tıklayın."},
    {"main_update_description_windows", "Yeni sürümü yüklemek için lütfen \"Güncelle\"ye tıklayın."},
    {"main_update_error_detail", "Açıklama: "},
    {"main_update_error_title", "Sürüm güncellemesi başarısız"},
    {"main_update_error_type", "Hata nedeni: "},
    {"main_update_positive_button", "Güncelle"},
    {"main_update_title", "Yeni sürüm mevcut"},
    {"main_webrtc_reconnect_fail_toast", "Ağ (WebRTC) yeniden bağlanamadı"},
    {"main_webrtc_reconnect_success_toast", "Ağ (WebRTC) yeniden bağlandı"},
    {"main_webrtc_reconnecting_toast", "Ağ (WebRTC) yeniden bağlanıyor"},
    {"moderator", "Lütfen adınızı yazın"},
    {"moderator_back", "Geri"},
    {"moderator_exit", "ÇIKIŞ"},
    {"moderator_fill_out", "Bu alan zorunludur"},
    {"moderator_name", "Ad"},
    {"moderator_wait", "Lütfen moderatör sunucuları seçerken bekleyin..."},
    {"present_role_cast_screen", "Ekranı paylaş"},
    {"present_role_receive", "Ekranı al"},
    {"present_select_screen_cancel", "İptal"},
    {"present_select_screen_description", "Neyin paylaşılacağını seçin"},
    {"present_select_screen_entire", "Tüm ekran"},
    {"present_select_screen_ios_restart", "Paylaşım duraklatıldı"},
    {"present_select_screen_ios_restart_description",
     "Zaman aşımından önce paylaşıma devam etmek için \"Yayını Başlat\"a, ilk ekrana dönmek için "
     "\"Geri\"ye tıklayın."},
    {"present_select_screen_share", "Paylaş"},
    {"present_select_screen_share_audio", "Bilgisayar sesini paylaş"},
    {"present_select_screen_window", "Pencere"},
    {"present_state_high_quality_description", "Ağ izin verdiğinde IFP'ye daha net bir görüntü gönder"},
    {"present_state_high_quality_title", "Yüksek kalite"},
    {"present_state_pause", "Duraklat"},
    {"present_state_resume", "Devam et"},
    {"present_state_stop", "Durdur"},
    {"present_time", "Paylaşım süresi"},
    {"present_time_unit_hour", "sa"},
    {"present_time_unit_min", "dk"},
    {"present_time_unit_sec", "sn"},
    {"remote_screen_connect_error", "Uzak ekran bağlantı hatası"},
    {"remote_screen_wait", "Paylaşım işleniyor. Lütfen bekleyin."},
    {"settings_audio_configuration", "Ses yapılandırması"},
    {"settings_knowledge_base", "Bilgi Bankası"},
    {"toast_enable_remote_screen", "Lütfen Quorvel'de cihaza ekran paylaşımını etkinleştirin."},
    {"toast_install_audio_driver", "Lütfen sanal ses sürücüsünü yükleyin."},
    {"toast_maximum_moderated", "Maksimum moderatörlü oturum sayısına ulaşıldı."},
    {"toast_maximum_remote_screen", "Maksimum paylaşılan ekran sayısına ulaşıldı."},
    {"toast_maximum_split_screen", "Maksimum bölünmüş ekran sayısına ulaşıldı."},
    {"v3_device_list_button_device_list", "Cihaz Listesi"},
    {"v3_device_list_button_text", "Hızlı bağlantı yöntemi"},
    {"v3_device_list_dialog_connect", "Bağlan"},
    {"v3_device_list_dialog_invalid_otp", "Yanlış tek kullanımlık şifre"},
    {"v3_device_list_dialog_title", "Tek kullanımlık şifreyi girin"},
    {"v3_device_list_next", "İleri"},
    {"v3_eula_agree", "Kabul ediyorum"},
    {"v3_eula_disagree", "Kabul etmiyorum"},
    {"v3_eula_title", "Son Kullanıcı Lisans Sözleşmesi"},
    {"v3_exit_action_cancel", "İptal"},
    {"v3_exit_action_exit", "Çıkış"},
    {"v3_exit_title", "Gerçekten çıkmak istiyor musunuz?"},
    {"v3_lbl_change_language", "Dili değiştir"},
    {"v3_lbl_device_list_button_device_list", "Cihaz Listesi"},
    {"v3_lbl_device_list_close", "Cihaz listesini kapat"},
    {"v3_lbl_device_list_next", "İleri"},
    {"v3_lbl_download_independent_version", "Mac bağımsız sürümünü edinin"},
    {"v3_lbl_download_menu_minimal", "İndirme menüsü"},
    {"v3_lbl_exit_action_cancel", "İptal"},
    {"v3_lbl_exit_action_exit", "Çıkış"},
    {"v3_lbl_main_display_code", "Ekran Kodunu Yazın"},
    {"v3_lbl_main_display_code_remove", "Ekran kodunu temizle"},
    {"v3_lbl_main_download", "Gönderici Uygulamasını İndir"},
    {"v3_lbl_main_download_mac_store", "Mac App Store sürümünü edinin"},
    {"v3_lbl_main_download_mobile", "Mobil uygulamayı indirin"},
    {"v3_lbl_main_download_windows", "Windows uygulamasını indirin"},
    {"v3_lbl_main_feedback", "Geri bildirim"},
    {"v3_lbl_main_knowledge_base", "Bilgi Bankası"},
    {"v3_lbl_main_moderator_action", "Gönder ve Paylaş"},
    {"v3_lbl_main_moderator_input_hint", "Adınızı Yazın"},
    {"v3_lbl_main_password", "Şifreyi Yazın"},
    {"v3_lbl_main_present_action", "Gönder ve İleri"},
    {"v3_lbl_main_privacy", "Gizlilik politikası"},
    {"v3_lbl_main_receive_app_action", "Gönder ve Bağlan"},
    {"v3_lbl_moderator_back", "Geri dön"},
    {"v3_lbl_moderator_disconnect", "Bağlantıyı kes"},
    {"v3_lbl_present_idle_audio_driver_warning_close", "Ses sürücüsü uyarısını kapat"},
    {"v3_lbl_present_idle_audio_driver_warning_download", "Ses sürücüsünü indir"},
    {"v3_lbl_qr_close", "QR kodunu kapat"},
    {"v3_lbl_qr_code", "QR kodunu göster"},
    {"v3_lbl_select_language", "%s Seç"},
    {"v3_lbl_select_role_receive", "Ekranı al"},
    {"v3_lbl_select_role_share", "Ekranı paylaş"},
    {"v3_lbl_select_screen_audio", "Bilgisayar sesini paylaş"},
    {"v3_lbl_select_screen_cancel", "Paylaşımı iptal et"},
    {"v3_lbl_select_screen_close", "Ekran seçimini kapat"},
    {"v3_lbl_select_screen_ios_back", "Geri"},
    {"v3_lbl_select_screen_ios_start_sharing", "Paylaşımı başlat"},
    {"v3_lbl_select_screen_share", "Ekranı paylaş"},
    {"v3_lbl_select_screen_source_name", "Ekran kaynağı: %s"},
    {"v3_lbl_setting", "Ayarlar"},
    {"v3_lbl_setting_language_select", "Dil seçin: %s"},
    {"v3_lbl_setting_legal_policy", "Yasal politikayı görüntüle: %s"},
    {"v3_lbl_setting_menu_back", "Ayarlar menüsüne dön"},
    {"v3_lbl_setting_menu_close", "Ayarlar menüsünü kapat"},
    {"v3_lbl_setting_privacy_policy", "Gizlilik politikası"},
    {"v3_lbl_setting_select", "%s Seç"},
    {"v3_lbl_setting_software_update_deny_action", "Daha sonra"},
    {"v3_lbl_setting_software_update_fail_close", "Güncelleme hatası penceresini kapat"},
    {"v3_lbl_setting_software_update_fail_ok", "TAMAM"},
    {"v3_lbl_setting_software_update_no_available", "Güncelleme Yok"},
    {"v3_lbl_setting_software_update_no_available_action", "TAMAM"},
    {"v3_lbl_setting_software_update_now_action", "Şimdi Güncelle"},
    {"v3_lbl_setting_software_update_positive_action", "Güncelle"},
    {"v3_lbl_setting_update_close", "Güncelleme penceresini kapat"},
    {"v3_lbl_sharing_pause_off", "Duraklatma kapalı"},
    {"v3_lbl_sharing_pause_on", "Duraklatma açık"},
    {"v3_lbl_sharing_stop", "Paylaşımı durdur"},
    {"v3_lbl_streaming_expand_button", "Yayın denetimlerini genişlet"},
    {"v3_lbl_streaming_minimize_button", "Yayın denetimlerini küçült"},
    {"v3_lbl_streaming_stop_button", "Yayını durdur"},
    {"v3_lbl_touch_back_off", "Dokunmatik kontrolü devre dışı bırak"},
    {"v3_lbl_touch_back_on", "Dokunmatik kontrolü etkinleştir"},
    {"v3_lbl_v3_exit_close", "Kapat"},
    {"v3_main_accessibility", "Erişilebilirlik"},
    {"v3_main_authorize_wait", "Lütfen toplantı sahibinin isteğinizi onaylamasını bekleyin."},
    {"v3_main_connect_network_error", "Ağ bağlantısı hatası."},
    {"v3_main_connect_rate_limited", "Quorvel örneği meşgul. Lütfen daha sonra tekrar deneyin."},
    {"v3_main_connect_unknown_error", "Bilinmeyen hata."},
    {"v3_main_connection_mode_unsupported",
     "Alıcınız internet üzerinden ekran paylaşımını geçici olarak desteklemiyor."},
    {"v3_main_display_code", "Ekran kodu"},
    {"v3_main_display_code_error", "Sadece rakam kabul eder."},
    {"v3_main_display_code_invalid", "Geçersiz ekran kodu"},
    {"v3_main_download", "Gönderici Uygulamasını İndir"},
    {"v3_main_download_action_download", "İndir"},
    {"v3_main_download_action_get", "Edinin"},
    {"v3_main_download_app_dialog_desc", "İndirmek için QR kodunu iOS veya Android cihazınızla tarayın"},
    {"v3_main_download_app_dialog_title", "Gönderici Uygulamasını İndir"},
    {"v3_main_download_app_subtitle", "iOS ve Android"},
    {"v3_main_download_app_title", "Quorvel Uygulaması"},
    {"v3_main_download_desc", "Ekranınızı herhangi bir cihazınızdan paylaşın."},
    {"v3_main_download_mac_pkg_label", "En İyi Kullanıcı Deneyimi İçin!"},
    {"v3_main_download_mac_store", "App Store"},
    {"v3_main_download_mac_store_label", "Mac App Store üzerinden edinin"},
    {"v3_main_download_mac_subtitle", "macOS 10.15+"},
    {"v3_main_download_mac_title", "macOS"},
    {"v3_main_download_title", "Quorvel gönderici uygulamanızı edinin"},
    {"v3_main_download_win_subtitle", "Win 10 (1709+)/ Win 11"},
    {"v3_main_download_win_title", "Windows"},
    {"v3_main_feedback", "Geri bildirim"},
    {"v3_main_instance_not_found_or_offline", "Ekran kodu bulunamadı veya örnek çevrimdışı."},
    {"v3_main_knowledge_base", "Bilgi Bankası"},
    {"v3_main_moderator_action", "Paylaş"},
    {"v3_main_moderator_app_subtitle", "Ekranınızı paylaşmadan önce adınızı yazın"},
    {"v3_main_moderator_app_title", "Paylaş"},
    {"v3_main_moderator_disconnect", "Bağlantıyı kes"},
    {"v3_main_moderator_input_hint", "Adınızı yazın"},
    {"v3_main_moderator_input_limit", "Lütfen adı 20 karakterle sınırlayın."},
    {"v3_main_moderator_subtitle", "Oturuma katılmak için adınızı yazın"},
    {"v3_main_moderator_title", "Moderatör Modu"},
    {"v3_main_moderator_wait", "Moderatörün sizi paylaşmaya davet etmesini bekleyin"},
    {"v3_main_otp_error", "Sadece rakam kabul eder."},
    {"v3_main_password", "Şifre"},
    {"v3_main_password_invalid", "Şifre geçersiz."},
    {"v3_main_present_action", "İleri"},
    {"v3_main_present_or", "veya"},
    {"v3_main_present_subtitle", "Ekranda gösterilen ekran kodunu yazın"},
    {"v3_main_present_title", "Ekranınızı paylaşın"},
    {"v3_main_presenting_message", QUORVEL_PRODUCT_DOMAIN " ekranınızı paylaşıyor."},
    {"v3_main_privacy", "Gizlilik politikası"},
    {"v3_main_receive_app_action", "Bağlan"},
    {"v3_main_receive_app_receive_from", "%s'den al"},
    {"v3_main_receive_app_stop", "Durdur"},
    {"v3_main_receive_app_subtitle", "Ekranı cihazıma paylaş"},
    {"v3_main_receive_app_title", "Al"},
    {"v3_main_select_role_receive", "Al"},
    {"v3_main_select_role_share", "Paylaş"},
    {"v3_main_select_role_title", "Sunum modunuzu seçin"},
    {"v3_main_terms", "Kullanım koşulları"},
    {"v3_main_web_nonsupport", "Şu anda yalnızca Chrome ve Edge tarayıcıları destekleniyor."},
    {"v3_main_web_nonsupport_confirm", "Anladım!"},
    {"v3_present_end_information", "Ekran paylaşımı durduruldu.\nToplam paylaşım süresi %s."},
    {"v3_present_idle_download_virtual_audio_device",
     "Bilgisayar sesini paylaşmak için sanal ses cihazını indirin."},
    {"v3_present_joined_before_moderator_on", "Moderatör Modu Açık"},
    {"v3_present_joined_before_moderator_on_action", "TAMAM"},
    {"v3_present_joined_before_moderator_on_description", "Moderatör açık. Lütfen yeniden bağlanın."},
    {"v3_present_moderator_exited", "Moderatör kapattı"},
    {"v3_present_moderator_exited_action", "TAMAM"},
    {"v3_present_moderator_exited_description", "Moderatör kapattı. Lütfen yeniden bağlanın."},
    {"v3_present_options_menu_he_subtitle", "Akışı kodlamak için grafik donanımını kullan"},
    {"v3_present_options_menu_he_title", "Donanım kodlaması"},
    {"v3_present_options_menu_hq_subtitle", "Ağ izin verdiğinde daha net bir akış gönder"},
    {"v3_present_options_menu_hq_title", "Yüksek kalite"},
    {"v3_present_screen_full", "Ekran Dolu"},
    {"v3_present_screen_full_action", "TAMAM"},
    {"v3_present_screen_full_description", "Maksimum bölünmüş ekran sayısına ulaşıldı."},
    {"v3_present_select_screen_extension", "Ekran genişletme"},
    {"v3_present_select_screen_extension_desc", "Çalışma Alanınızı Genişletin"},
    {"v3_present_select_screen_extension_desc2",
     "Kişisel cihazınız ile IFP arasında içerik sürükleyerek gerçek zamanlı etkileşimi ve "
     "kontrolü geliştirin."},
    {"v3_present_select_screen_mac_audio_driver", "Ses paylaşılamıyor. Lütfen ses sürücüsünü yükleyin."},
    {"v3_present_select_screen_share_audio", "Bilgisayar sesini paylaş."},
    {"v3_present_select_screen_subtitle", "%s ekranınızı paylaşmak istiyor. Neyin paylaşılacağını seçin."},
    {"v3_present_session_full", "Oturum Dolu"},
    {"v3_present_session_full_action", "TAMAM"},
    {"v3_present_session_full_description", "Katılınamıyor. Oturum maksimum sınırına ulaştı."},
    {"v3_present_touch_back_allow", "Dokunmatik kontrole izin ver"},
    {"v3_present_touch_back_dialog_allow", "İzin ver"},
    {"v3_present_touch_back_dialog_description",
     "Ekran paylaşımı açıkken Quorvel ekranınızı yakalar ve seçtiğiniz ekrana, yani etkileşimli "
     "düz panele (IFP) gönderir. "
     "Dokunmatik kontrol, IFP'nin bu bilgisayarı uzaktan kontrol edebilmesi için sisteminizin "
     "erişilebilirlik hizmeti iznine ihtiyaç duyar. "
     "Quorvel hiçbir kişisel veri toplamaz ve eylemlerinizi izlemez. "
     "Quorvel bu izni yalnızca dokunmatik kontrol için kullanır."},
    {"v3_present_touch_back_dialog_not_now", "Şimdi değil"},
    {"v3_present_touch_back_dialog_title", "Dokunmatik Kontrole İzin Ver"},
    {"v3_receiver_remote_screen_busy_action", "TAMAM"},
    {"v3_receiver_remote_screen_busy_description",
     "Ekran diğer ekranlara yayın yapıyor. Lütfen daha sonra tekrar deneyin."},
    {"v3_receiver_remote_screen_busy_title", "Ekran yayın yapıyor"},
    {"v3_scan_qr_reminder", "Hızlıca bağlanmak için ekrandaki QR kodunu tarayın"},
    {"v3_select_screen_ios_countdown", "Kalan süre"},
    {"v3_select_screen_ios_start_sharing", "Paylaşımı başlat"},
    {"v3_setting_accessibility", "Erişilebilirlik"},
    {"v3_setting_accessibility_size_large", "Büyük"},
    {"v3_setting_accessibility_size_normal", "Normal"},
    {"v3_setting_accessibility_size_xlarge", "Çok büyük"},
    {"v3_setting_accessibility_text_size", "Metin Boyutu"},
    {"v3_setting_check_update", "Güncellemeleri Denetle"},
    {"v3_setting_knowledge_base", "Bilgi Bankası"},
    {"v3_setting_language", "Dil"},
    {"v3_setting_legal_policy", "Yasal ve Gizlilik"},
    {"v3_setting_open_source_license", "Açık kaynak lisansları"},
    {"v3_setting_privacy_policy", "Gizlilik politikası"},
    {"v3_setting_privacy_policy_description",
     "Tessavine gizliliğinize saygı duyar ve bizimle paylaştığınız kişisel verileri korumayı "
     "taahhüt eder. "
     "Bu beyan, Tessavine'in web sitesi aracılığıyla aldığı kişisel verileri nasıl topladığını, "
     "kullandığını, sakladığını ve koruduğunu açıklar. "
     "Tessavine bu verileri yalnızca taleplerinizi yanıtlamak, ürünlerini ve hizmetlerini sunmak "
     "ve geliştirmek ile yasal yükümlülüklerini yerine getirmek için kullanır. "
     "Tessavine'in çalışanları tüm kişisel verileri kesinlikle gizli tutar; bu veriler hiçbir "
     "zaman başka kimseye satılmaz, kiralanmaz veya devredilmez."
     "\n\n"
     QUORVEL_MAKER_DOMAIN "'daki web sitemiz başka web sitelerine bağlantılar içerebilir. "
     "Tessavine, kendi gizlilik politikaları olabilecek bu web sitelerinin içeriğinden veya "
     "gizlilik uygulamalarından sorumlu değildir; "
     "lütfen her sitenin gizlilik politikasını dikkatlice okuyun."
     "\n\n"
     "Daha fazla ayrıntı için lütfen aşağıdaki bağlantıları izleyerek tüm politikalarımızı "
     "inceleyin."},
    {"v3_setting_software_update", "Yazılım güncellemesi"},
    {"v3_setting_software_update_deny_action", "Daha sonra"},
    {"v3_setting_software_update_description", "Yeni bir sürüm mevcut. Şimdi güncellemek ister misiniz?"},
    {"v3_setting_software_update_force_action", "Şimdi Güncelle"},
    {"v3_setting_software_update_force_description", "Yeni bir sürüm artık mevcut."},
    {"v3_setting_software_update_no_available", "Güncelleme Yok"},
    {"v3_setting_software_update_no_available_action", "Tamam"},
    {"v3_setting_software_update_no_available_description", "Quorvel zaten en son sürümde."},
    {"v3_setting_software_update_no_internet_description",
     "Lütfen internet bağlantınızı kontrol edip tekrar deneyin."},
    {"v3_setting_software_update_no_internet_tittle", "İnternet Bağlantısı Yok"},
    {"v3_setting_software_update_positive_action", "Güncelle"},
    {"v3_setting_title", "Ayarlar"},
};
// clang-format on

QString presentWait(const MessageArguments &arguments)
{
    // The number sits in the middle of the Turkish sentence, so the text is built from a head, the
    // value and a tail. With "30" as argument 0 the result is "Lütfen 30 saniye içinde
    // paylaşılacak bir ekran seçin...". The spaces on both sides of the number belong to the
    // literals: drop one and the number runs into the neighbouring word. Turkish keeps the noun
    // singular after a number, so "saniye" fits 1 as well as 30 and no plural branch is needed.
    return QStringLiteral("Lütfen ") + argumentText(arguments, 0)
           + QStringLiteral(" saniye içinde paylaşılacak bir ekran seçin...");
}

QString copyRights(const MessageArguments &arguments)
{
    // The preprocessor puts the maker macro between two quoted pieces, and the compiler then joins
    // all three into one literal before QStringLiteral builds the string. This works just as long
    // as the macro expands to a string literal; a variable or a function call in its place would
    // not compile. The blank after the macro separates the name from the argument, and the full
    // stop that follows the argument comes from the last literal. With "2024" the line ends in "
    // 2024. Tüm hakları saklıdır.".
    return QStringLiteral("Telif Hakkı \u00a9 " QUORVEL_MAKER_COMPANY " ")
           + argumentText(arguments, 0) + QStringLiteral(". Tüm hakları saklıdır.");
}

QString appVersion(const MessageArguments &arguments)
{
    return QStringLiteral(QUORVEL_PRODUCT_NAME " \u00a9") + argumentText(arguments, 0)
           + QStringLiteral(". sürüm ") + argumentText(arguments, 1);
}

QString appVersionIndependent(const MessageArguments &arguments)
{
    // Reusing appVersion() keeps the two version lines identical up to the marker, so a correction
    // to the shared wording is made once. The leading blank inside the literal is needed because
    // the first part ends directly with argument 1: "3.1.0" becomes "3.1.0 (Bağım.)", and without
    // the blank it would read "3.1.0(Bağım.)". The marker is a shortened "bağımsız", the word the
    // catalogue also uses for the independent Mac version; its full stop marks the abbreviation
    // and does not end a sentence.
    return appVersion(arguments) + QStringLiteral(" (Bağım.)");
}

} // namespace

// The one function here outside the unnamed namespace, and so the way in to both halves of the
// table: the fixed texts in kEntries and the four messages that need code. The fixed texts are
// handed over as written, so a "%s" such as the one in "Dil seçin: %s" is still in place and has
// to be filled in by whoever uses the text. When a translation is edited, its placeholders must
// stay in number and kind. The caller gets a const reference to shared data and must not delete
// it.
const TextTableData &turkishTextTableData()
{
    static const TextTableData data{kEntries,
                                    {presentWait, copyRights, appVersion, appVersionIndependent}};
    // Returning a reference is valid here because the object is static and outlives the call; with
    // a plain local variable the reference would dangle. Each call yields the same object, so a
    // caller may keep the reference or compare addresses instead of asking again. It lasts until
    // static objects are destroyed at program exit, so destructors of other static objects should
    // not count on it. Because it is const, threads can share the reference without being able to
    // change the table through it.
    return data;
}

} // namespace quorvel::l10n

// The Russian table: every catalogue key. The OK buttons read "ОК" in Cyrillic
// letters, but for the moderator-mode notice, which keeps the Latin "OK".
#include "l10n/brand_names.h"
#include "l10n/text_table_data.h"

namespace quorvel::l10n {
namespace {

// clang-format off
const TextEntry kEntries[] = {
    {"device_list_enter_pin", "Одноразовый пароль"},
    {"device_list_enter_pin_ok", "ОК"},
    {"main_connect_network_error", "Ошибка сети. Проверьте подключение к сети и повторите попытку."},
    {"main_connect_rate_limited", "Экземпляр Quorvel занят. Повторите попытку позже."},
    {"main_connect_unknown_error", "Неизвестная ошибка."},
    {"main_connection_mode_unsupported", "Quorvel не может подключиться к Интернету."},
    {"main_device_list", "Быстрое подключение"},
    {"main_display_code", "Код экрана"},
    {"main_display_code_description", "Введите код, показанный на экране"},
    {"main_display_code_error", "Допускаются только буквы и цифры."},
    {"main_display_code_exceed", "Достугнуто максимальное число участников (6)"},
    {"main_display_code_exceed_split_screen", "Достугнуто максимальное число презентующих (4)"},
    {"main_display_code_invalid", "Неверный код экрана"},
    {"main_feature_reconnect_fail_toast", "Сеть (управление): не удалось переподключиться"},
    {"main_feature_reconnect_success_toast", "Сеть (управление): подключение восстановлено"},
    {"main_feature_reconnecting_toast", "Сеть (управление): переподключение"},
    {"main_instance_not_found_or_offline", "Код экрана не найден или экземпляр не в сети."},
    {"main_language", "Язык"},
    {"main_language_name", "Русский"},
    {"main_notice_not_support_description",
     "Демонстрация экрана через браузер не поддерживается на мобильных устройствах. "
     "Для удобной работы загрузите и используйте приложение-отправитель Quorvel."},
    {"main_notice_positive_button", "Загрузить приложение-отправитель Quorvel."},
    {"main_notice_title", "Уведомление"},
    {"main_otp_error", "Допускаются только цифры."},
    {"main_password", "Пароль"},
    {"main_password_description", "Введите одноразовый пароль, показанный на экране"},
    {"main_password_invalid", "Неверный пароль."},
    {"main_present", "Далее"},
    {"main_setting", "Настройки"},
    {"main_touch_back", "Сенсорное управление"},
    {"main_update_deny_button", "Позже"},
    {"main_update_description_android", "Пожалуйста, нажмите «Обновить», чтобы установить новую версию."},
    {"main_update_description_apple", "Пожалуйста, нажмите «Обновить», чтобы установить новую версию."},
    {"main_update_description_windows", "Пожалуйста, нажмите «Обновить», чтобы установить новую версию."},
    {"main_update_error_detail", "Описание:"},
    {"main_update_error_title", "Не удалось обновить версию"},
    {"main_update_error_type", "Причина сбоя:"},
    {"main_update_positive_button", "Обновить"},
    {"main_update_title", "Доступна новая версия"},
    {"main_webrtc_reconnect_fail_toast", "Сеть (WebRTC): не удалось переподключиться"},
    {"main_webrtc_reconnect_success_toast", "Сеть (WebRTC): подключение восстановлено"},
    {"main_webrtc_reconnecting_toast", "Сеть (WebRTC): переподключение"},
    {"moderator", "Пожалуйста, введите ваше имя"},
    {"moderator_back", "Назад"},
    {"moderator_exit", "ВЫХОД"},
    {"moderator_fill_out", "Обязательное поле"},
    {"moderator_name", "Имя"},
    {"moderator_wait", "Подождите, пока модератор выберет презентующих..."},
    {"present_role_cast_screen", "Демонстрация экрана"},
    {"present_role_receive", "Приём экрана"},
    {"present_select_screen_cancel", "Отмена"},
    {"present_select_screen_description", "Выберите, что показать"},
    {"present_select_screen_entire", "Весь экран"},
    {"present_select_screen_ios_restart", "Демонстрация приостановлена"},
    {"present_select_screen_ios_restart_description",
     "Нажмите «Начать трансляцию», чтобы продолжить демонстрацию до истечения времени ожидания, "
     "или нажмите «Назад», чтобы вернуться на начальный экран."},
    {"present_select_screen_share", "Показать"},
    {"present_select_screen_share_audio", "Передавать звук компьютера"},
    {"present_select_screen_window", "Окно"},
    {"present_state_high_quality_description", "Передавать более чёткое изображение, когда позволяет сеть"},
    {"present_state_high_quality_title", "Высокое качество"},
    {"present_state_pause", "Пауза"},
    {"present_state_resume", "Продолжить"},
    {"present_state_stop", "Остановить"},
    {"present_time", "Время демонстрации"},
    {"present_time_unit_hour", "ч"},
    {"present_time_unit_min", "мин"},
    {"present_time_unit_sec", "сек"},
    {"remote_screen_connect_error", "Ошибка подключения к удалённому экрану"},
    {"remote_screen_wait", "Демонстрация обрабатывается. Подождите."},
    {"saved_codes_set_aside", "Не удалось прочитать сохранённые коды экрана. Повреждённый файл перемещён в:"},
    {"settings_audio_configuration", "Настройка звука"},
    {"settings_knowledge_base", "База знаний"},
    {"toast_enable_remote_screen", "Включите в Quorvel демонстрацию экрана на устройство."},
    {"toast_install_audio_driver", "Установите виртуальный аудиодрайвер."},
    {"toast_maximum_moderated", "Достигнуто максимальное число сеансов с модерацией."},
    {"toast_maximum_remote_screen", "Достигнуто максимальное число общих экранов."},
    {"toast_maximum_split_screen", "Достигнуто максимальное число разделённых экранов."},
    {"v3_annotation_hidden_without_tray", "Окно аннотаций скрыто. Чтобы снова показать его, нажмите кнопку аннотаций на странице демонстрации."},
    {"v3_debug_logs_folder_unopened", "Не удаётся открыть папку %s."},
    {"v3_debug_logs_location", "Журналы находятся в папке %s."},
    {"v3_debug_logs_unwritten", "Не удалось записать журналы: %s"},
    {"v3_device_list_button_device_list", "Список устройств"},
    {"v3_device_list_button_text", "Быстрое подключение через"},
    {"v3_device_list_dialog_connect", "Подключить"},
    {"v3_device_list_dialog_invalid_otp", "Неверный одноразовый пароль"},
    {"v3_device_list_dialog_title", "Введите одноразовый пароль"},
    {"v3_device_list_next", "Далее"},
    {"v3_eula_agree", "Принимаю"},
    {"v3_eula_disagree", "Не принимаю"},
    {"v3_eula_title", "Лицензионное соглашение с конечным пользователем"},
    {"v3_exit_action_cancel", "Отмена"},
    {"v3_exit_action_exit", "Выйти"},
    {"v3_exit_title", "Вы действительно хотите выйти?"},
    {"v3_lbl_change_language", "Сменить язык"},
    {"v3_lbl_device_list_button_device_list", "Список устройств"},
    {"v3_lbl_device_list_close", "Закрыть список устройств"},
    {"v3_lbl_device_list_next", "Далее"},
    {"v3_lbl_download_independent_version", "Получить независимую версию для Mac"},
    {"v3_lbl_download_menu_minimal", "Меню загрузки"},
    {"v3_lbl_exit_action_cancel", "Отмена"},
    {"v3_lbl_exit_action_exit", "Выйти"},
    {"v3_lbl_main_display_code", "Введите код экрана"},
    {"v3_lbl_main_display_code_remove", "Очистить код экрана"},
    {"v3_lbl_main_download", "Загрузить приложение-отправитель"},
    {"v3_lbl_main_download_mac_store", "Получить версию из Mac App Store"},
    {"v3_lbl_main_download_mobile", "Загрузить мобильное приложение"},
    {"v3_lbl_main_download_windows", "Загрузить приложение для Windows"},
    {"v3_lbl_main_feedback", "Обратная связь"},
    {"v3_lbl_main_knowledge_base", "База знаний"},
    {"v3_lbl_main_moderator_action", "Отправить и показать"},
    {"v3_lbl_main_moderator_input_hint", "Введите имя"},
    {"v3_lbl_main_password", "Введите пароль"},
    {"v3_lbl_main_present_action", "Отправить и продолжить"},
    {"v3_lbl_main_privacy", "Политика конфиденциальности"},
    {"v3_lbl_main_receive_app_action", "Отправить и подключить"},
    {"v3_lbl_moderator_back", "Назад"},
    {"v3_lbl_moderator_disconnect", "Отключиться"},
    {"v3_lbl_present_idle_audio_driver_warning_close", "Закрыть предупреждение об аудиодрайвере"},
    {"v3_lbl_present_idle_audio_driver_warning_download", "Загрузить аудиодрайвер"},
    {"v3_lbl_qr_close", "Закрыть QR-код"},
    {"v3_lbl_qr_code", "Показать QR-код"},
    {"v3_lbl_select_language", "Выбрать %s"},
    {"v3_lbl_select_role_receive", "Приём экрана"},
    {"v3_lbl_select_role_share", "Демонстрация экрана"},
    {"v3_lbl_select_screen_audio", "Передавать звук компьютера"},
    {"v3_lbl_select_screen_cancel", "Отменить демонстрацию"},
    {"v3_lbl_select_screen_close", "Закрыть выбор экрана"},
    {"v3_lbl_select_screen_ios_back", "Назад"},
    {"v3_lbl_select_screen_ios_start_sharing", "Начать демонстрацию"},
    {"v3_lbl_select_screen_share", "Демонстрация экрана"},
    {"v3_lbl_select_screen_source_name", "Источник экрана: %s"},
    {"v3_lbl_setting", "Настройки"},
    {"v3_lbl_setting_language_select", "Выбрать язык: %s"},
    {"v3_lbl_setting_legal_policy", "Просмотреть правовую информацию: %s"},
    {"v3_lbl_setting_menu_back", "Назад в меню настроек"},
    {"v3_lbl_setting_menu_close", "Закрыть меню настроек"},
    {"v3_lbl_setting_privacy_policy", "Политика конфиденциальности"},
    {"v3_lbl_setting_select", "Выбрать %s"},
    {"v3_lbl_setting_software_update_deny_action", "Позже"},
    {"v3_lbl_setting_software_update_fail_close", "Закрыть окно ошибки обновления"},
    {"v3_lbl_setting_software_update_fail_ok", "ОК"},
    {"v3_lbl_setting_software_update_no_available", "Нет доступных обновлений"},
    {"v3_lbl_setting_software_update_no_available_action", "ОК"},
    {"v3_lbl_setting_software_update_now_action", "Обновить сейчас"},
    {"v3_lbl_setting_software_update_positive_action", "Обновить"},
    {"v3_lbl_setting_update_close", "Закрыть окно обновления"},
    {"v3_lbl_sharing_pause_off", "Снять с паузы"},
    {"v3_lbl_sharing_pause_on", "Поставить на паузу"},
    {"v3_lbl_sharing_stop", "Остановить демонстрацию"},
    {"v3_lbl_streaming_expand_button", "Развернуть панель трансляции"},
    {"v3_lbl_streaming_minimize_button", "Свернуть панель трансляции"},
    {"v3_lbl_streaming_stop_button", "Остановить трансляцию"},
    {"v3_lbl_touch_back_off", "Выключить сенсорное управление"},
    {"v3_lbl_touch_back_on", "Включить сенсорное управление"},
    {"v3_lbl_v3_exit_close", "Закрыть"},
    {"v3_main_accessibility", "Специальные возможности"},
    {"v3_main_authorize_wait", "Подождите, пока организатор одобрит ваш запрос."},
    {"v3_main_connect_network_error", "Ошибка сетевого подключения."},
    {"v3_main_connect_rate_limited", "Экземпляр Quorvel занят. Повторите попытку позже."},
    {"v3_main_connect_unknown_error", "Неизвестная ошибка."},
    {"v3_main_connection_mode_unsupported",
     "Ваш приёмник временно не поддерживает демонстрацию экрана через Интернет."},
    {"v3_main_display_code", "Код экрана"},
    {"v3_main_display_code_error", "Принимаются только цифры."},
    {"v3_main_display_code_invalid", "Неверный код экрана"},
    {"v3_main_download", "Загрузить приложение-отправитель"},
    {"v3_main_download_action_download", "Загрузить"},
    {"v3_main_download_action_get", "Получить"},
    {"v3_main_download_app_dialog_desc", "Отсканируйте QR-код устройством iOS или Android, чтобы загрузить приложение"},
    {"v3_main_download_app_dialog_title", "Загрузить приложение-отправитель"},
    {"v3_main_download_app_subtitle", "iOS и Android"},
    {"v3_main_download_app_title", "Приложение Quorvel"},
    {"v3_main_download_desc", "Показывайте экран с любого из своих устройств."},
    {"v3_main_download_mac_pkg_label", "Для максимального удобства!"},
    {"v3_main_download_mac_store", "App Store"},
    {"v3_main_download_mac_store_label", "Загрузите в Mac App Store"},
    {"v3_main_download_mac_subtitle", "macOS 10.15+"},
    {"v3_main_download_mac_title", "macOS"},
    {"v3_main_download_title", "Получите приложение-отправитель Quorvel"},
    {"v3_main_download_win_subtitle", "Win 10 (1709+)/ Win 11"},
    {"v3_main_download_win_title", "Windows"},
    {"v3_main_feedback", "Обратная связь"},
    {"v3_main_instance_not_found_or_offline", "Код экрана не найден или экземпляр не в сети."},
    {"v3_main_knowledge_base", "База знаний"},
    {"v3_main_moderator_action", "Показать"},
    {"v3_main_moderator_app_subtitle", "Введите своё имя, прежде чем показывать экран"},
    {"v3_main_moderator_app_title", "Показать"},
    {"v3_main_moderator_disconnect", "Отключиться"},
    {"v3_main_moderator_input_hint", "Введите ваше имя"},
    {"v3_main_moderator_input_limit", "Имя должно содержать не более 20 символов."},
    {"v3_main_moderator_subtitle", "Введите своё имя, чтобы присоединиться к сеансу"},
    {"v3_main_moderator_title", "Режим модератора"},
    {"v3_main_moderator_wait", "Дождитесь, пока модератор пригласит вас показать экран"},
    {"v3_main_otp_error", "Принимаются только цифры."},
    {"v3_main_password", "Пароль"},
    {"v3_main_password_invalid", "Неверный пароль."},
    {"v3_main_present_action", "Далее"},
    {"v3_main_present_or", "или"},
    {"v3_main_present_subtitle", "Введите код, показанный на экране"},
    {"v3_main_present_title", "Покажите свой экран"},
    {"v3_main_presenting_message", QUORVEL_PRODUCT_DOMAIN " демонстрирует ваш экран."},
    {"v3_main_privacy", "Политика конфиденциальности"},
    {"v3_main_receive_app_action", "Подключить"},
    {"v3_main_receive_app_receive_from", "Приём от %s"},
    {"v3_main_receive_app_stop", "Остановить"},
    {"v3_main_receive_app_subtitle", "Показать экран на моём устройстве"},
    {"v3_main_receive_app_title", "Получить"},
    {"v3_main_select_role_receive", "Получить"},
    {"v3_main_select_role_share", "Показать"},
    {"v3_main_select_role_title", "Выберите режим презентации"},
    {"v3_main_terms", "Условия использования"},
    {"v3_main_web_nonsupport", "Сейчас поддерживаются только браузеры Chrome и Edge."},
    {"v3_main_web_nonsupport_confirm", "Понятно!"},
    {"v3_present_end_information", "Демонстрация экрана остановлена.\nОбщее время демонстрации %s."},
    {"v3_present_idle_download_virtual_audio_device",
     "Загрузите виртуальное аудиоустройство, чтобы передавать звук компьютера."},
    {"v3_present_joined_before_moderator_on", "Режим модератора включён"},
    {"v3_present_joined_before_moderator_on_action", "OK"},
    {"v3_present_joined_before_moderator_on_description", "Модератор включён. Подключитесь заново."},
    {"v3_present_moderator_exited", "Модератор завершил сеанс"},
    {"v3_present_moderator_exited_action", "ОК"},
    {"v3_present_moderator_exited_description", "Модератор завершил сеанс. Подключитесь заново."},
    {"v3_present_options_menu_he_subtitle", "Кодировать поток с помощью графического оборудования"},
    {"v3_present_options_menu_he_title", "Аппаратное кодирование"},
    {"v3_present_options_menu_hq_subtitle", "Передавать более чёткий поток, когда позволяет сеть"},
    {"v3_present_options_menu_hq_title", "Высокое качество"},
    {"v3_present_screen_full", "Экраны заняты"},
    {"v3_present_screen_full_action", "ОК"},
    {"v3_present_screen_full_description", "Достигнут предел числа разделённых экранов."},
    {"v3_present_select_screen_extension", "Расширение экрана"},
    {"v3_present_select_screen_extension_desc", "Расширьте рабочее пространство"},
    {"v3_present_select_screen_extension_desc2",
     "Перетаскивайте содержимое между личным устройством и IFP, улучшая взаимодействие и "
     "управление в реальном времени."},
    {"v3_present_select_screen_mac_audio_driver", "Не удаётся передать звук. Установите аудиодрайвер."},
    {"v3_present_select_screen_share_audio", "Передавать звук компьютера."},
    {"v3_present_select_screen_sound_server_missing", "Не удаётся передать звук: не отвечает ни один звуковой сервер PulseAudio или PipeWire (%s). Запустите его (например, pulseaudio --start или pipewire-pulse) и снова откройте это окно."},
    {"v3_present_select_screen_subtitle", "%s хочет показать ваш экран. Выберите, что показать."},
    {"v3_present_session_full", "Сеанс заполнен"},
    {"v3_present_session_full_action", "ОК"},
    {"v3_present_session_full_description",
     "Не удаётся присоединиться. Сеанс достиг максимального числа участников."},
    {"v3_present_touch_back_allow", "Разрешить сенсорное управление"},
    {"v3_present_touch_back_dialog_allow", "Разрешить"},
    {"v3_present_touch_back_dialog_description",
     "Пока идёт демонстрация экрана, Quorvel захватывает ваш экран и передаёт его на выбранный "
     "дисплей — интерактивную сенсорную панель (IFP). "
     "Для сенсорного управления нужно разрешение службы специальных возможностей вашей системы, "
     "чтобы дисплей мог удалённо управлять этим компьютером. "
     "Quorvel не собирает персональные данные и не следит за вашими действиями. "
     "Quorvel использует это разрешение только для сенсорного управления."},
    {"v3_present_touch_back_dialog_not_now", "Не сейчас"},
    {"v3_present_touch_back_dialog_title", "Разрешить сенсорное управление"},
    {"v3_receiver_remote_screen_busy_action", "ОК"},
    {"v3_receiver_remote_screen_busy_description",
     "Экран транслируется на другие экраны. Повторите попытку позже."},
    {"v3_receiver_remote_screen_busy_title", "Экран транслируется"},
    {"v3_scan_qr_reminder", "Отсканируйте QR-код на экране для быстрого подключения"},
    {"v3_select_screen_ios_countdown", "Осталось времени"},
    {"v3_select_screen_ios_start_sharing", "Начать демонстрацию"},
    {"v3_setting_accessibility", "Специальные возможности"},
    {"v3_setting_accessibility_size_large", "Крупный"},
    {"v3_setting_accessibility_size_normal", "Обычный"},
    {"v3_setting_accessibility_size_xlarge", "Очень крупный"},
    {"v3_setting_accessibility_text_size", "Размер текста"},
    {"v3_setting_check_update", "Проверить обновления"},
    {"v3_setting_knowledge_base", "База знаний"},
    {"v3_setting_language", "Язык"},
    {"v3_setting_legal_policy", "Правовая информация и конфиденциальность"},
    {"v3_setting_open_source_license", "Лицензии открытого ПО"},
    {"v3_setting_privacy_policy", "Политика конфиденциальности"},
    {"v3_setting_privacy_policy_description",
     "Tessavine уважает вашу конфиденциальность и защищает персональные данные, которые вы нам "
     "передаёте. "
     "В этом заявлении описывается, как Tessavine собирает, использует, хранит и защищает "
     "персональные данные, полученные через свой веб-сайт. "
     "Tessavine использует эти данные только для ответа на ваши запросы, улучшения своих "
     "продуктов и услуг, а также для выполнения юридических обязательств. "
     "Сотрудники Tessavine считают эти данные строго конфиденциальными; они никогда не продаются, "
     "не сдаются в аренду и не передаются третьим лицам. "
     "Пользуясь сайтом, вы соглашаетесь с этими условиями."
     "\n\n"
     "Наш веб-сайт " QUORVEL_MAKER_DOMAIN " может содержать ссылки на другие веб-сайты. "
     "Переходя по таким ссылкам, вы покидаете наш сайт. "
     "Tessavine не несёт ответственности за содержание и политику конфиденциальности этих "
     "веб-сайтов, у которых может быть собственная политика конфиденциальности; "
     "внимательно читайте политику конфиденциальности всех сайтов."
     "\n\n"
     "Для получения дополнительной информации перейдите по ссылкам ниже к полным версиям наших "
     "политик."},
    {"v3_setting_software_update", "Обновление программы"},
    {"v3_setting_software_update_deny_action", "Позже"},
    {"v3_setting_software_update_description", "Доступна новая версия. Обновить сейчас?"},
    {"v3_setting_software_update_force_action", "Обновить сейчас"},
    {"v3_setting_software_update_force_description", "Доступна новая версия."},
    {"v3_setting_software_update_force_no_updater_description",
     "Эта версия больше не поддерживается, и обновление нельзя установить отсюда. Установите новую версию с помощью менеджера программ вашей системы или обратитесь к администратору, затем снова запустите приложение."},
    {"v3_setting_software_update_no_available", "Нет доступных обновлений"},
    {"v3_setting_software_update_no_available_action", "ОК"},
    {"v3_setting_software_update_no_available_description", "У вас уже установлена последняя версия Quorvel."},
    {"v3_setting_software_update_no_internet_description", "Проверьте подключение к Интернету и повторите попытку."},
    {"v3_setting_software_update_no_internet_tittle", "Нет подключения к Интернету"},
    {"v3_setting_software_update_not_configured_description", "Обновления программы не настроены для этой установки, поэтому проверка не выполнялась."},
    {"v3_setting_software_update_positive_action", "Обновить"},
    {"v3_setting_title", "Настройки"},
};
// clang-format on

QString presentWait(const MessageArguments &arguments)
{
    // Argument 0 is the number of seconds left to choose a screen. The unit is the abbreviation
    // "сек", which reads the same after any number. The full Russian word would change its ending,
    // as in 1 секунда, 2 секунды and 5 секунд, and would need a choice of form that this function
    // doesn't make. With 5 as argument 0 the result is "Выберите экран для передачи через 5
    // сек...". The blanks on both sides of the number come from the two literals, so they must
    // survive any rewording.
    return QStringLiteral("Выберите экран для передачи через ") + argumentText(arguments, 0)
           + QStringLiteral(" сек...");
}

// Reads argument 0 alone; anything further in the list is left untouched. The maker's name is
// compiled in through a macro, so changing it means rebuilding and not passing another argument.
// The function is reached through the table, where it fills the second formatter slot, and that
// slot is all that ties it to its message: there is no row for it in kEntries. Renaming it is
// harmless as long as the list in russianTextTableData follows; moving it to another slot is not.
QString copyRights(const MessageArguments &arguments)
{
    // The first literal is three neighbouring pieces that the compiler joins into one, which works
    // only while QUORVEL_MAKER_COMPANY expands to a quoted string. The piece holding a single
    // blank after the macro is easy to overlook, but it is what separates the maker's name from
    // argument 0. With 2000 as the argument, the text runs from "Авторское право ©" through the
    // maker's name to "2000. Все права защищены.". The full stop after the year belongs to the
    // closing literal, so the caller passes the year without punctuation.
    return QStringLiteral("Авторское право \u00a9 " QUORVEL_MAKER_COMPANY " ")
           + argumentText(arguments, 0) + QStringLiteral(". Все права защищены.");
}

// Serves two purposes: it is the third formatter in the table, and it is also the base on which
// appVersionIndependent builds its own text. An edit to the wording, the punctuation or the
// argument order here therefore changes both messages at once. The Lithuanian table is laid out
// differently, with two separate texts, so a change carried over from one language to the other
// may need one edit here and two there. The caller supplies the year first and the version second.
QString appVersion(const MessageArguments &arguments)
{
    return QStringLiteral(QUORVEL_PRODUCT_NAME " \u00a9") + argumentText(arguments, 0)
           + QStringLiteral(". версия ") + argumentText(arguments, 1);
}

// Gets its text by calling appVersion and adding a mark at the end, so in Russian the two version
// lines can't drift apart: up to the suffix they are the same, character for character. It needs
// the same two arguments in the same order and reads none of them itself. If the two messages ever
// have to differ before the suffix, this function must stop delegating and build its own sentence,
// as its Lithuanian counterpart does.
QString appVersionIndependent(const MessageArguments &arguments)
{
    // The argument list is handed on unchanged, so index 0 is still the year and index 1 the
    // version when appVersion reads them. The suffix starts with a blank because the text it
    // follows ends in the version itself. With 2000 and 1.2.3, appVersion returns a string ending
    // in "©2000. версия 1.2.3", and the result here ends in "©2000. версия 1.2.3 (Отд.)". Text
    // added to the end of appVersion would land between the version and this bracket.
    return appVersion(arguments) + QStringLiteral(" (Отд.)");
}

} // namespace

// Gives the rest of the program its access to the Russian rows and formatters, which are otherwise
// invisible outside this file because they sit in an unnamed namespace. It takes no arguments and
// makes no choice of language; whoever calls it has already settled on Russian. The shape is the
// same as in lithuanianTextTableData: same return type, same four formatters, only the name and
// the contents differ. Code that handles one table through a TextTableData reference can therefore
// handle the other in the same way.
const TextTableData &russianTextTableData()
{
    static const TextTableData data{kEntries,
                                    {presentWait, copyRights, appVersion, appVersionIndependent}};
    // Hands out the one shared object and not a fresh table, so the static on the declaration
    // above must stay for the reference to remain valid after the return. A caller that wants only
    // to read should bind the result to a const reference; storing it in a plain TextTableData
    // variable would make a separate copy of that object. As data is const and is never altered
    // after it has been built, several threads can read it at the same time without a lock.
    return data;
}

} // namespace quorvel::l10n

#pragma once
// The message catalogue: every key of the program's localized texts, in
// ascending order of the key, with its English default.
//
//   QUORVEL_MESSAGE_CATALOGUE(TEXT, PARAM)
//     TEXT(key, "English text")  a message with a fixed text
//     PARAM(key)                 a message that takes arguments; its English form
//                                is a function of the English table
//
// Expand it with two macros of your own to generate code per key. The English
// table answers every key with exactly these texts; other tables may lack keys,
// which then show the English text here.

#include "l10n/brand_names.h"

// clang-format off
#define QUORVEL_MESSAGE_CATALOGUE(TEXT, PARAM) \
    TEXT(device_list_enter_pin, "One-Time Password") \
    TEXT(device_list_enter_pin_ok, "OK") \
    TEXT(main_connect_network_error, "Network error. Please check network connectivity and try again.") \
    TEXT(main_connect_rate_limited, "The Quorvel instance is busy. Please try again later.") \
    TEXT(main_connect_unknown_error, "Unknown error.") \
    TEXT(main_connection_mode_unsupported, "Quorvel cannot connect to the Internet.") \
    TEXT(main_device_list, "Quick Connect") \
    TEXT(main_display_code, "Display code") \
    TEXT(main_display_code_description, "Type the display code shown on the screen") \
    TEXT(main_display_code_error, "Accepts only letters and numbers.") \
    TEXT(main_display_code_exceed, "Maximum participants (6) reached.") \
    TEXT(main_display_code_exceed_split_screen, "Maximum presenters (4) reached.") \
    TEXT(main_display_code_invalid, "Invalid Display code") \
    TEXT(main_feature_reconnect_fail_toast, "Network (Control) reconnect fail") \
    TEXT(main_feature_reconnect_success_toast, "Network (Control) reconnect success") \
    TEXT(main_feature_reconnecting_toast, "Network (Control) reconnecting") \
    TEXT(main_instance_not_found_or_offline, "Display code not found or instance is offline.") \
    TEXT(main_language, "Language") \
    TEXT(main_language_name, "English") \
    TEXT(main_notice_not_support_description, \
         "Sharing through the browser is not supported on mobile devices. " \
         "Please download and use the Quorvel sender app for a better experience.") \
    TEXT(main_notice_positive_button, "Download Quorvel sender app.") \
    TEXT(main_notice_title, "Notice") \
    TEXT(main_otp_error, "Accepts only numbers.") \
    TEXT(main_password, "Password") \
    TEXT(main_password_description, "Type the one-time password shown on the screen") \
    TEXT(main_password_invalid, "Password invalid.") \
    TEXT(main_present, "Next") \
    TEXT(main_setting, "Settings") \
    TEXT(main_touch_back, "Touchback") \
    TEXT(main_update_deny_button, "Later") \
    TEXT(main_update_description_android, "Please click \"Update\" to install the new version.") \
    TEXT(main_update_description_apple, "Please click \"Update\" to install the new version.") \
    TEXT(main_update_description_windows, "Please click \"Update\" to install the new version.") \
    TEXT(main_update_error_detail, "Description: ") \
    TEXT(main_update_error_title, "Version update fail") \
    TEXT(main_update_error_type, "Fail reason: ") \
    TEXT(main_update_positive_button, "Update") \
    TEXT(main_update_title, "New version available") \
    TEXT(main_webrtc_reconnect_fail_toast, "Network (WebRTC) reconnect fail") \
    TEXT(main_webrtc_reconnect_success_toast, "Network (WebRTC) reconnect success") \
    TEXT(main_webrtc_reconnecting_toast, "Network (WebRTC) reconnecting") \
    TEXT(moderator, "Please type your name") \
    TEXT(moderator_back, "Back") \
    TEXT(moderator_exit, "EXIT") \
    TEXT(moderator_fill_out, "Field required") \
    TEXT(moderator_name, "Name") \
    TEXT(moderator_wait, "Please wait while the moderator selects presenters...") \
    TEXT(present_role_cast_screen, "Share screen") \
    TEXT(present_role_receive, "Receive screen") \
    TEXT(present_select_screen_cancel, "Cancel") \
    TEXT(present_select_screen_description, "Choose what to share") \
    TEXT(present_select_screen_entire, "Entire screen") \
    TEXT(present_select_screen_ios_restart, "Sharing paused") \
    TEXT(present_select_screen_ios_restart_description, \
         "Click \"Start broadcast\" to resume sharing before timeout or click \"Back\" to return to initial screen.") \
    TEXT(present_select_screen_share, "Share") \
    TEXT(present_select_screen_share_audio, "Share computer audio") \
    TEXT(present_select_screen_window, "Window") \
    TEXT(present_state_high_quality_description, "Send a sharper picture when the network allows it") \
    TEXT(present_state_high_quality_title, "High quality") \
    TEXT(present_state_pause, "Pause") \
    TEXT(present_state_resume, "Resume") \
    TEXT(present_state_stop, "Stop") \
    TEXT(present_time, "Sharing time") \
    TEXT(present_time_unit_hour, "hr") \
    TEXT(present_time_unit_min, "mins") \
    TEXT(present_time_unit_sec, "secs") \
    PARAM(present_wait) \
    TEXT(remote_screen_connect_error, "Remote screen connection error") \
    TEXT(remote_screen_wait, "Sharing is being processed. Please wait.") \
    TEXT(saved_codes_set_aside, "The saved display codes could not be read. The damaged file was set aside in:") \
    TEXT(settings_audio_configuration, "Audio configuration") \
    TEXT(settings_knowledge_base, "Knowledge Base") \
    TEXT(toast_enable_remote_screen, "Please enable share screen to device in Quorvel.") \
    TEXT(toast_install_audio_driver, "Please install virtual audio driver.") \
    TEXT(toast_maximum_moderated, "The max number of moderated sessions has been reached.") \
    TEXT(toast_maximum_remote_screen, "The max number of shared screens has been reached.") \
    TEXT(toast_maximum_split_screen, "The max number of split screens has been reached.") \
    TEXT(v3_annotation_hidden_without_tray, "The annotation window is hidden. To show it again, tap the annotation button on the sharing page.") \
    TEXT(v3_debug_logs_folder_unopened, "Unable to open the folder %s.") \
    TEXT(v3_debug_logs_location, "The logs are in %s.") \
    TEXT(v3_debug_logs_unwritten, "The logs could not be written: %s") \
    TEXT(v3_device_list_button_device_list, "Device List") \
    TEXT(v3_device_list_button_text, "Quick connect by") \
    TEXT(v3_device_list_dialog_connect, "Connect") \
    TEXT(v3_device_list_dialog_invalid_otp, "Incorrect one-time password") \
    TEXT(v3_device_list_dialog_title, "Enter one-time password") \
    TEXT(v3_device_list_next, "Next") \
    TEXT(v3_eula_agree, "Agree") \
    TEXT(v3_eula_disagree, "Disagree") \
    TEXT(v3_eula_title, "End-User License Agreement") \
    TEXT(v3_exit_action_cancel, "Cancel") \
    TEXT(v3_exit_action_exit, "Exit") \
    TEXT(v3_exit_title, "Do you really want to quit?") \
    TEXT(v3_lbl_change_language, "Change language") \
    TEXT(v3_lbl_device_list_button_device_list, "Device List") \
    TEXT(v3_lbl_device_list_close, "Close device list") \
    TEXT(v3_lbl_device_list_next, "Next") \
    TEXT(v3_lbl_download_independent_version, "Get the Mac independent version") \
    TEXT(v3_lbl_download_menu_minimal, "Download menu") \
    TEXT(v3_lbl_exit_action_cancel, "Cancel") \
    TEXT(v3_lbl_exit_action_exit, "Exit") \
    TEXT(v3_lbl_main_display_code, "Type Display Code") \
    TEXT(v3_lbl_main_display_code_remove, "Clear display code") \
    TEXT(v3_lbl_main_download, "Download Sender App") \
    TEXT(v3_lbl_main_download_mac_store, "Get the Mac App Store version") \
    TEXT(v3_lbl_main_download_mobile, "Download the mobile app") \
    TEXT(v3_lbl_main_download_windows, "Download the Windows app") \
    TEXT(v3_lbl_main_feedback, "Feedback") \
    TEXT(v3_lbl_main_knowledge_base, "Knowledge Base") \
    TEXT(v3_lbl_main_moderator_action, "Submit Share") \
    TEXT(v3_lbl_main_moderator_input_hint, "Type Your Name") \
    TEXT(v3_lbl_main_password, "Type Password") \
    TEXT(v3_lbl_main_present_action, "Submit Next") \
    TEXT(v3_lbl_main_privacy, "Privacy policy") \
    TEXT(v3_lbl_main_receive_app_action, "Submit Connect") \
    TEXT(v3_lbl_moderator_back, "Go back") \
    TEXT(v3_lbl_moderator_disconnect, "Disconnect") \
    TEXT(v3_lbl_present_idle_audio_driver_warning_close, "Close audio driver warning") \
    TEXT(v3_lbl_present_idle_audio_driver_warning_download, "Download audio driver") \
    TEXT(v3_lbl_qr_close, "Close QR code") \
    TEXT(v3_lbl_qr_code, "Show QR code") \
    TEXT(v3_lbl_select_language, "Select %s") \
    TEXT(v3_lbl_select_role_receive, "Receive screen") \
    TEXT(v3_lbl_select_role_share, "Share screen") \
    TEXT(v3_lbl_select_screen_audio, "Share computer audio") \
    TEXT(v3_lbl_select_screen_cancel, "Cancel sharing") \
    TEXT(v3_lbl_select_screen_close, "Close screen selection") \
    TEXT(v3_lbl_select_screen_ios_back, "Back") \
    TEXT(v3_lbl_select_screen_ios_start_sharing, "Start sharing") \
    TEXT(v3_lbl_select_screen_share, "Share screen") \
    TEXT(v3_lbl_select_screen_source_name, "Screen source:  %s") \
    TEXT(v3_lbl_setting, "Settings") \
    TEXT(v3_lbl_setting_language_select, "Select language: %s") \
    TEXT(v3_lbl_setting_legal_policy, "View legal policy: %s") \
    TEXT(v3_lbl_setting_menu_back, "Back to settings menu") \
    TEXT(v3_lbl_setting_menu_close, "Close settings menu") \
    TEXT(v3_lbl_setting_privacy_policy, "Privacy policy") \
    TEXT(v3_lbl_setting_select, "Select %s") \
    TEXT(v3_lbl_setting_software_update_deny_action, "Later") \
    TEXT(v3_lbl_setting_software_update_fail_close, "Close update error dialog") \
    TEXT(v3_lbl_setting_software_update_fail_ok, "OK") \
    TEXT(v3_lbl_setting_software_update_no_available, "No Update Available") \
    TEXT(v3_lbl_setting_software_update_no_available_action, "OK") \
    TEXT(v3_lbl_setting_software_update_now_action, "Update Now") \
    TEXT(v3_lbl_setting_software_update_positive_action, "Update") \
    TEXT(v3_lbl_setting_update_close, "Close update dialog") \
    TEXT(v3_lbl_sharing_pause_off, "Pause off") \
    TEXT(v3_lbl_sharing_pause_on, "Pause on") \
    TEXT(v3_lbl_sharing_stop, "Sharing stop") \
    TEXT(v3_lbl_streaming_expand_button, "Expand streaming controls") \
    TEXT(v3_lbl_streaming_minimize_button, "Minimize streaming controls") \
    TEXT(v3_lbl_streaming_stop_button, "Stop streaming") \
    TEXT(v3_lbl_touch_back_off, "Disable touchback") \
    TEXT(v3_lbl_touch_back_on, "Enable touchback") \
    TEXT(v3_lbl_v3_exit_close, "close") \
    TEXT(v3_main_accessibility, "Accessibility") \
    TEXT(v3_main_authorize_wait, "Please wait for the host to approve your request.") \
    TEXT(v3_main_connect_network_error, "Network connectivity error.") \
    TEXT(v3_main_connect_rate_limited, "Quorvel instance is busy. Please try it later.") \
    TEXT(v3_main_connect_unknown_error, "Unknown error.") \
    TEXT(v3_main_connection_mode_unsupported, "Your receiver does not support Internet screen sharing temporarily.") \
    PARAM(v3_main_copy_rights) \
    TEXT(v3_main_display_code, "Display code") \
    TEXT(v3_main_display_code_error, "Only accept numbers.") \
    TEXT(v3_main_display_code_invalid, "Invalid Display code") \
    TEXT(v3_main_download, "Download Sender App") \
    TEXT(v3_main_download_action_download, "Download") \
    TEXT(v3_main_download_action_get, "Get") \
    TEXT(v3_main_download_app_dialog_desc, "Scan the QR code with your iOS or Android device to download") \
    TEXT(v3_main_download_app_dialog_title, "Download Sender App") \
    TEXT(v3_main_download_app_subtitle, "iOS and Android") \
    TEXT(v3_main_download_app_title, "Quorvel App") \
    TEXT(v3_main_download_desc, "Share your screen from any of your devices.") \
    TEXT(v3_main_download_mac_pkg_label, "For Best User Experience!") \
    TEXT(v3_main_download_mac_store, "App Store") \
    TEXT(v3_main_download_mac_store_label, "Get it on the Mac App Store") \
    TEXT(v3_main_download_mac_subtitle, "macOS 10.15+") \
    TEXT(v3_main_download_mac_title, "macOS") \
    TEXT(v3_main_download_title, "Get your Quorvel sender app") \
    TEXT(v3_main_download_win_subtitle, "Win 10 (1709+)/ Win 11") \
    TEXT(v3_main_download_win_title, "Windows") \
    TEXT(v3_main_feedback, "Feedback") \
    TEXT(v3_main_instance_not_found_or_offline, "Display code not found or instance is offline.") \
    TEXT(v3_main_knowledge_base, "Knowledge Base") \
    TEXT(v3_main_moderator_action, "Share") \
    TEXT(v3_main_moderator_app_subtitle, "Type your name before sharing your screen") \
    TEXT(v3_main_moderator_app_title, "Share") \
    TEXT(v3_main_moderator_disconnect, "Disconnect") \
    TEXT(v3_main_moderator_input_hint, "Type your name") \
    TEXT(v3_main_moderator_input_limit, "Please limit the name to 20 characters.") \
    TEXT(v3_main_moderator_subtitle, "Type your name to join the session") \
    TEXT(v3_main_moderator_title, "Moderator Mode") \
    TEXT(v3_main_moderator_wait, "Wait for moderator to invite you to share") \
    TEXT(v3_main_otp_error, "Only accept numbers.") \
    TEXT(v3_main_password, "Password") \
    TEXT(v3_main_password_invalid, "Password invalid.") \
    TEXT(v3_main_present_action, "Next") \
    TEXT(v3_main_present_or, "or") \
    TEXT(v3_main_present_subtitle, "Type the display code shown on the screen") \
    TEXT(v3_main_present_title, "Share your screen") \
    TEXT(v3_main_presenting_message, QUORVEL_PRODUCT_DOMAIN " is sharing your screen.") \
    TEXT(v3_main_privacy, "Privacy policy") \
    TEXT(v3_main_receive_app_action, "Connect") \
    TEXT(v3_main_receive_app_receive_from, "Receive from %s") \
    TEXT(v3_main_receive_app_stop, "Stop") \
    TEXT(v3_main_receive_app_subtitle, "Share screen to my device") \
    TEXT(v3_main_receive_app_title, "Receive") \
    TEXT(v3_main_select_role_receive, "Receive") \
    TEXT(v3_main_select_role_share, "Share") \
    TEXT(v3_main_select_role_title, "Choose your presentation mode") \
    TEXT(v3_main_terms, "Terms of use") \
    TEXT(v3_main_web_nonsupport, "Currently, only Chrome and Edge browsers are supported.") \
    TEXT(v3_main_web_nonsupport_confirm, "Got it!") \
    TEXT(v3_present_end_information, "Screen sharing has stopped.\nTotal sharing time %s.") \
    TEXT(v3_present_idle_download_virtual_audio_device, "Download the virtual audio device to share computer audio.") \
    TEXT(v3_present_joined_before_moderator_on, "Moderator Mode is On") \
    TEXT(v3_present_joined_before_moderator_on_action, "OK") \
    TEXT(v3_present_joined_before_moderator_on_description, "Moderator is On. Please reconnect.") \
    TEXT(v3_present_moderator_exited, "Moderator has closed") \
    TEXT(v3_present_moderator_exited_action, "OK") \
    TEXT(v3_present_moderator_exited_description, "Moderator has closed. Please reconnect.") \
    TEXT(v3_present_options_menu_he_subtitle, "Use the graphics hardware to encode the stream") \
    TEXT(v3_present_options_menu_he_title, "Hardware encoding") \
    TEXT(v3_present_options_menu_hq_subtitle, "Send a sharper stream when the network allows it") \
    TEXT(v3_present_options_menu_hq_title, "High quality") \
    TEXT(v3_present_screen_full, "Screen Full") \
    TEXT(v3_present_screen_full_action, "OK") \
    TEXT(v3_present_screen_full_description, "The max number of split screens  has been reached.") \
    TEXT(v3_present_select_screen_extension, "Screen extension") \
    TEXT(v3_present_select_screen_extension_desc, "Expand Your Workspace") \
    TEXT(v3_present_select_screen_extension_desc2, "Drag content between your personal device and the IFP, enhancing real-time interaction and control.") \
    TEXT(v3_present_select_screen_mac_audio_driver, "Unable to share audio. Please install audio driver.") \
    TEXT(v3_present_select_screen_share_audio, "Share computer audio.") \
    TEXT(v3_present_select_screen_sound_server_missing, \
         "Unable to share sound: no PulseAudio or PipeWire sound server answers (%s). " \
         "Start one (e.g. pulseaudio --start, or pipewire-pulse) and open this dialog again.") \
    TEXT(v3_present_select_screen_subtitle, "%s wants to share your screen. Choose what to share.") \
    TEXT(v3_present_session_full, "Session Full") \
    TEXT(v3_present_session_full_action, "OK") \
    TEXT(v3_present_session_full_description, "Unable to join. The session has reached its max limit.") \
    TEXT(v3_present_touch_back_allow, "Allow touchback") \
    TEXT(v3_present_touch_back_dialog_allow, "Allow") \
    TEXT(v3_present_touch_back_dialog_description, \
         "While screen sharing is on, Quorvel captures your screen and sends it to the display that you pick, an interactive flat panel (IFP). " \
         "Touchback needs the accessibility service permission of your system so that the display can control this computer remotely. " \
         "Quorvel does not collect any personal data and does not watch your actions. " \
         "Quorvel uses this permission for touch control only.") \
    TEXT(v3_present_touch_back_dialog_not_now, "Not now") \
    TEXT(v3_present_touch_back_dialog_title, "Allow Touchback") \
    TEXT(v3_receiver_remote_screen_busy_action, "OK") \
    TEXT(v3_receiver_remote_screen_busy_description, "The screen is broadcasting to other screens. Please try again later.") \
    TEXT(v3_receiver_remote_screen_busy_title, "The screen is broadcasting") \
    TEXT(v3_scan_qr_reminder, "Scan the QR code on the screen to connect quickly") \
    TEXT(v3_select_screen_ios_countdown, "Time remaining") \
    TEXT(v3_select_screen_ios_start_sharing, "Start sharing") \
    TEXT(v3_setting_accessibility, "Accessibility") \
    TEXT(v3_setting_accessibility_size_large, "Large") \
    TEXT(v3_setting_accessibility_size_normal, "Normal") \
    TEXT(v3_setting_accessibility_size_xlarge, "XLarge") \
    TEXT(v3_setting_accessibility_text_size, "Text Size") \
    PARAM(v3_setting_app_version) \
    PARAM(v3_setting_app_version_independent) \
    TEXT(v3_setting_check_update, "Check for Updates") \
    TEXT(v3_setting_knowledge_base, "Knowledge Base") \
    TEXT(v3_setting_language, "Language") \
    TEXT(v3_setting_legal_policy, "Legal and Privacy") \
    TEXT(v3_setting_open_source_license, "Open source licenses") \
    TEXT(v3_setting_privacy_policy, "Privacy policy") \
    TEXT(v3_setting_privacy_policy_description, \
         "Tessavine respects your privacy and is committed to protecting the personal data that you share with us. " \
         "This statement explains how Tessavine collects, uses, stores and protects the personal data that it receives through its website. " \
         "Tessavine uses such data only to answer your requests, to provide and improve its products and services, and to meet its legal obligations. " \
         "Tessavine\u2019s staff treat all personal data as strictly confidential, and it is never sold, rented or traded to anyone else." \
         "\n\n" \
         "Our website at " QUORVEL_MAKER_DOMAIN " may contain links to other websites. " \
         "Tessavine is not responsible for the content or the privacy practices of those websites, which may have privacy policies of their own; " \
         "please read each site\u2019s policy with caution." \
         "\n\n" \
         "For further details, please follow the links below to our full policies.") \
    TEXT(v3_setting_software_update, "Software update") \
    TEXT(v3_setting_software_update_deny_action, "Later") \
    TEXT(v3_setting_software_update_description, "A new version is available. Would you like to update now?") \
    TEXT(v3_setting_software_update_force_action, "Update Now") \
    TEXT(v3_setting_software_update_force_description, "A new version is now available.") \
    TEXT(v3_setting_software_update_force_no_updater_description, \
         "This version is no longer supported, and the update cannot be installed from here. Install the new version with your system's software manager or ask your administrator, then start the app again.") \
    TEXT(v3_setting_software_update_no_available, "No Update Available") \
    TEXT(v3_setting_software_update_no_available_action, "Ok") \
    TEXT(v3_setting_software_update_no_available_description, "Quorvel is already up to date with the latest version.") \
    TEXT(v3_setting_software_update_no_internet_description, "Please check your internet connection and try again.") \
    TEXT(v3_setting_software_update_no_internet_tittle, "No Internet Connection") \
    TEXT(v3_setting_software_update_not_configured_description, "Software updates are not set up for this installation, so no check was made.") \
    TEXT(v3_setting_software_update_positive_action, "Update") \
    TEXT(v3_setting_title, "Settings")
// clang-format on

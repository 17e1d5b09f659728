<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="en_US">
<context>
    <name></name>
    <message id="loading_preprocessing">
        <source>Loading configuration...</source>
        <translation>Loading configuration...</translation>
    </message>
    <message id="loading_completed">
        <source>Initing...</source>
        <translation>Initing...</translation>
    </message>
    <message id="loading_ready">
        <source>Ready~</source>
        <translation>Ready~</translation>
    </message>
    <message id="server_list_network_error">
        <source>Failed to get server list, please check your network</source>
        <translation>Failed to get server list, please check your network</translation>
    </message>
    <message id="device_info_network_error">
        <source>Failed to get user information, please check your network</source>
        <translation>Failed to get user information, please check your network</translation>
    </message>
    <message id="main_time_left">
        <source>Time left</source>
        <translation>Time left</translation>
    </message>
    <message id="main_time_left_day">
        <source>{day} day {hour}:{minute}:{second}</source>
        <translation>{day} day {hour}:{minute}:{second}</translation>
    </message>
    <message id="main_time_left_hour">
        <source>{hour}:{minute}:{second}</source>
        <translation>{hour}:{minute}:{second}</translation>
    </message>
    <message id="main_pux_btn_waiting">
        <source>Waiting to connect</source>
        <translation>Waiting to connect</translation>
    </message>
    <message id="main_pux_btn_connecting">
        <source>Connecting...</source>
        <translation>Connecting...</translation>
    </message>
    <message id="main_pux_btn_connected">
        <source>Connected ✅</source>
        <translation>Connected ✅</translation>
    </message>
    <message id="main_what_help_tips">
        <source>See what we can do for you!</source>
        <translation>See what we can do for you!</translation>
    </message>
    <message id="location_page_name">
        <source>Location</source>
        <translation>Location</translation>
    </message>
    <message id="location_search_hint">
        <source>Search by country or city</source>
        <translation>Search by country or city</translation>
    </message>
    <message id="location_no_match">
        <source>No server matches</source>
        <translation>No server matches</translation>
    </message>
    <message id="location_section_favourites">
        <source>Favourites</source>
        <translation>Favourites</translation>
    </message>
    <message id="location_section_recent">
        <source>Recently used</source>
        <translation>Recently used</translation>
    </message>
    <message id="location_section_all">
        <source>All servers</source>
        <translation>All servers</translation>
    </message>
    <message id="location_favourite_add">
        <source>Add to favourites</source>
        <translation>Add to favourites</translation>
    </message>
    <message id="location_favourite_remove">
        <source>Remove from favourites</source>
        <translation>Remove from favourites</translation>
    </message>
    <message id="user_center_page_name">
        <source>User Center</source>
        <translation>User Center</translation>
    </message>
    <message id="user_center_my_devices">
        <source>My Devices</source>
        <translation>My Devices</translation>
    </message>
    <message id="user_center_unbind">
        <source>UnBind</source>
        <translation>UnBind</translation>
    </message>
    <message id="user_center_sign_out">
        <source>Sign out</source>
        <translation>Sign out</translation>
    </message>
    <message id="user_center_sign_in">
        <source>Sign in to use on multiple devices</source>
        <translation>Sign in to use on multiple devices</translation>
    </message>
    <message id="user_center_device_subscribing">
        <source>Subscribing</source>
        <translation>Subscribing</translation>
    </message>
    <message id="user_center_device_sharing">
        <source>Sharing</source>
        <translation>Sharing</translation>
    </message>
    <message id="user_center_device_unknown">
        <source>unknown</source>
        <translation>unknown</translation>
    </message>
    <message id="user_center_device_logged_out">
        <source>Not logged in</source>
        <translation>Not logged in</translation>
    </message>
    <message id="user_center_account_not_sing_in">
        <source>Not logged in</source>
        <translation>Not logged in</translation>
    </message>
    <message id="user_center_account_not_unBind_success">
        <source>UnBind success</source>
        <translation>UnBind success</translation>
    </message>
    <message id="user_center_account_not_unBind_failed">
        <source>UnBind failed</source>
        <translation>UnBind failed</translation>
    </message>
    <message id="user_center_account_sign_in_to_share">
        <source>Log in to share time across multiple devices</source>
        <translation>Log in to share time across multiple devices</translation>
    </message>
    <message id="user_center_account_subscribing">
        <source>Subscribing</source>
        <translation>Subscribing</translation>
    </message>
    <message id="user_center_account_not_subscribing">
        <source>no Subscribing</source>
        <translation>no Subscribing</translation>
    </message>
    <message id="user_center_account_login_email_form_error">
        <source>code must be 6 digits</source>
        <translation>code must be 6 digits</translation>
    </message>
    <message id="user_center_account_login_email_title">
        <source>Email Login</source>
        <translation>Email Login</translation>
    </message>
    <message id="user_center_account_login_email_tips">
        <source>Share with email</source>
        <translation>Share with email</translation>
    </message>
    <message id="user_center_account_login_email_text">
        <source>email</source>
        <translation>email</translation>
    </message>
    <message id="user_center_account_login_email_hint">
        <source>Enter your email</source>
        <translation>Enter your email</translation>
    </message>
    <message id="user_center_account_login_email_from_error">
        <source>The email format is incorrect</source>
        <translation>The email format is incorrect</translation>
    </message>
    <message id="user_center_account_login_qr_code_title">
        <source>Verification Code</source>
        <translation>Verification Code</translation>
    </message>
    <message id="user_center_account_login_qr_code_tips">
        <source>Enter the 6-digit code sent to your email</source>
        <translation>Enter the 6-digit code sent to your email</translation>
    </message>
    <message id="user_center_account_login_qr_code_resend">
        <source>Didn't receive the code? Resend</source>
        <translation>Didn't receive the code? Resend</translation>
    </message>
    <message id="user_center_account_login_qr_code_resend_time_left">
        <source>Resend </source>
        <translation>Resend </translation>
    </message>
    <message id="user_center_account_get_time_by_account">
        <source>The device time has been shared to the account </source>
        <translation>The device time has been shared to the account </translation>
    </message>
    <message id="user_center_account_get_time_by_device">
        <source>Time has been shared from the account </source>
        <translation>Time has been shared from the account </translation>
    </message>
    <message id="user_center_account_no_login">
        <source>Not logged in, cannot do this</source>
        <translation>Not logged in, cannot do this</translation>
    </message>
    <message id="user_center_account_unbind_device_title">
        <source>Unbind Device</source>
        <translation>Unbind Device</translation>
    </message>
    <message id="user_center_account_unbind_device_tips">
        <source>Do you want to unbind this device? After unbinding, it cannot be used during shared time</source>
        <translation>Do you want to unbind this device? After unbinding, it cannot be used during shared time</translation>
    </message>
    <message id="user_center_account_delete_account_title">
        <source>Delete Account</source>
        <translation>Delete Account</translation>
    </message>
    <message id="user_center_account_pl_delete_account">
        <source>DeleteAccount</source>
        <translation>DeleteAccount</translation>
    </message>
    <message id="user_center_account_delete_account_tips">
        <source>Do you want to delete the account? After deletion, all bindings and shares will become invalid</source>
        <translation>Do you want to delete the account? After deletion, all bindings and shares will become invalid</translation>
    </message>
    <message id="user_center_account_delete_account_success">
        <source>Account deleted successfully</source>
        <translation>Account deleted successfully</translation>
    </message>
    <message id="user_center_account_login_qr_code_confirm">
        <source>confirm</source>
        <translation>confirm</translation>
    </message>
    <message id="continue">
        <source>continue</source>
        <translation>continue</translation>
    </message>
    <message id="subscription_title">
        <source>❤️Unlock All Content.❤️</source>
        <translation>❤️Unlock All Content.❤️</translation>
    </message>
    <message id="subscription_secured_by_apple">
        <source>✅Secured by Apple Store.Cancel AnyTime.Auto Renews.</source>
        <translation>✅Secured by Apple Store.Cancel AnyTime.Auto Renews.</translation>
    </message>
    <message id="subscription_privacy_policy">
        <source>Privacy Policy</source>
        <translation>Privacy Policy</translation>
    </message>
    <message id="subscription_restore">
        <source>Restore</source>
        <translation>Restore</translation>
    </message>
    <message id="subscription_terms_of_use">
        <source>Terms of Use</source>
        <translation>Terms of Use</translation>
    </message>
    <message id="subscription_review_dev_team_comment">
        <source>😱 Bro, our new design = super fast ⚡️, no matter where you are in the world!</source>
        <translation>😱 Bro, our new design = super fast ⚡️, no matter where you are in the world!</translation>
    </message>
    <message id="subscription_review_boss_comment">
        <source>😎 Give it a go — you’ll love it!  Stops anyone from seeing your online identity.💪</source>
        <translation>😎 Give it a go — you’ll love it!  Stops anyone from seeing your online identity.💪</translation>
    </message>
    <message id="subscription_review_testing_team_comment">
        <source>✅ Mac, iPhone , iPad, Windows &amp; Android — TarnwickVPN , All Covered!</source>
        <translation>✅ Mac, iPhone , iPad, Windows &amp; Android — TarnwickVPN , All Covered!</translation>
    </message>
    <message id="subscription_platform_unsupported_title">
        <source>Platform Subscription Unsupported</source>
        <translation>Platform Subscription Unsupported</translation>
    </message>
    <message id="subscription_platform_unsupported_message">
        <source>Subscription is not available on this platform. Please subscribe using iOS or macOS, then sync your account to enable access here.</source>
        <translation>Subscription is not available on this platform. Please subscribe using iOS or macOS, then sync your account to enable access here.</translation>
    </message>
    <message id="subscription_platform_unsupported_button_ok">
        <source>Got it</source>
        <translation>Got it</translation>
    </message>
    <message id="what_you_want_script_title">
        <source>Setting up for you</source>
        <translation>Setting up for you</translation>
    </message>
    <message id="what_you_want_script_select_match_server">
        <source>@step. Selecting matching servers...</source>
        <translation>@step. Selecting matching servers...</translation>
    </message>
    <message id="what_you_want_script_select_not_match_server_found">
        <source>@step. ❌Switch failed, no matching server found</source>
        <translation>@step. ❌Switch failed, no matching server found</translation>
    </message>
    <message id="what_you_want_script_select_change_server">
        <source>@step. Switching to @serverName for you...</source>
        <translation>@step. Switching to @serverName for you...</translation>
    </message>
    <message id="what_you_want_script_select_change_error">
        <source>@step. ❌Failed to switch services @error</source>
        <translation>@step. ❌Failed to switch services @error</translation>
    </message>
    <message id="what_you_want_script_select_complete">
        <source>@step. Successfully switched to server</source>
        <translation>@step. Successfully switched to server</translation>
    </message>
    <message id="what_you_want_script_all_done">
        <source>@step. ✅All done, you can start browsing</source>
        <translation>@step. ✅All done, you can start browsing</translation>
    </message>
    <message id="what_you_want_watch_uk_step_opening">
        <source>🎬 Opening Netflix ...</source>
        <translation>🎬 Opening Netflix ...</translation>
    </message>
    <message id="what_you_want_watch_uk_step_launched">
        <source>🌍 Redirected to Netflix, enjoy watching!</source>
        <translation>🌍 Redirected to Netflix, enjoy watching!</translation>
    </message>
    <message id="what_you_want_watch_uk_step_failed">
        <source>❌ Failed to open Netflix, please visit {url} manually</source>
        <translation>❌ Failed to open Netflix, please visit {url} manually</translation>
    </message>
    <message id="confirm">
        <source>Confirm</source>
        <translation>Confirm</translation>
    </message>
    <message id="cancel">
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message id="title_what_you_want">
        <source>Your Smart Helper</source>
        <translation>Your Smart Helper</translation>
    </message>
    <message id="what_you_want_lazy_plan_title">
        <source>Lazy Plan</source>
        <translation>Lazy Plan</translation>
    </message>
    <message id="what_you_want_lazy_plan_subtitle">
        <source>Just one tap to complete the setup automatically.</source>
        <translation>Just one tap to complete the setup automatically.</translation>
    </message>
    <message id="what_you_want_option_remove_verification">
        <source>I want to watch videos without id leak</source>
        <translation>I want to watch videos without id leak</translation>
    </message>
    <message id="what_you_want_option_privacy_protection">
        <source>I'm on public Wi-Fi, I want privacy protection</source>
        <translation>I'm on public Wi-Fi, I want privacy protection</translation>
    </message>
    <message id="what_you_want_option_travel_home_env">
        <source>I'm traveling, I need back my country for work</source>
        <translation>I'm traveling, I need back my country for work</translation>
    </message>
    <message id="what_you_want_option_watch_uk_programs">
        <source>I want to watch UK streaming</source>
        <translation>I want to watch UK streaming</translation>
    </message>
    <message id="what_you_want_option_fastest_speed">
        <source>I just want the fastest speed</source>
        <translation>I just want the fastest speed</translation>
    </message>
    <message id="what_you_want_option_multi_device">
        <source>I want to use multiple devices</source>
        <translation>I want to use multiple devices</translation>
    </message>
    <message id="feedback_subject">
        <source>App Feedback</source>
        <translation>App Feedback</translation>
    </message>
    <message id="feedback_open_email_failed">
        <source>Could not open email app</source>
        <translation>Could not open email app</translation>
    </message>
    <message id="feedback_body">
        <source>App Version: @version   ID: @deviceId

Please describe your issue below:
</source>
        <translation>App Version: @version   ID: @deviceId

Please describe your issue below:
</translation>
    </message>
    <message id="private_title">
        <source>Your privacy comes first</source>
        <translation>Your privacy comes first</translation>
    </message>
    <message id="private_read_more">
        <source>Read more here: </source>
        <translation>Read more here: </translation>
    </message>
    <message id="private_policy">
        <source>Privacy Policy</source>
        <translation>Privacy Policy</translation>
    </message>
    <message id="private_agree">
        <source>Agree and Continue</source>
        <translation>Agree and Continue</translation>
    </message>
    <message id="private_content">
        <source>Welcome to TarnwickVPN. Your privacy comes first in everything we build, and we want you to know exactly how your information is handled before you start.

What we never collect: we do not record your IP address, your browsing history, your DNS requests or any other online activity. We do not track you across apps or websites, and we never sell or share your data with anyone.

What we may collect: your device type, your operating system and app version, your region at country level, and anonymous performance data such as the connection success rate. We use this information only to keep your connections stable and fast, to diagnose crashes, and to make sure the app works properly on all of your devices.

If you give us your email address, it is used only to sign you in or to recover your purchases. Payments are handled by Apple or Google; we never store your payment details.

We keep no logs of your activity.

By pressing "Agree and Continue", you confirm that you have read and accept our Privacy Policy.</source>
        <translation>Welcome to TarnwickVPN. Your privacy comes first in everything we build, and we want you to know exactly how your information is handled before you start.

What we never collect: we do not record your IP address, your browsing history, your DNS requests or any other online activity. We do not track you across apps or websites, and we never sell or share your data with anyone.

What we may collect: your device type, your operating system and app version, your region at country level, and anonymous performance data such as the connection success rate. We use this information only to keep your connections stable and fast, to diagnose crashes, and to make sure the app works properly on all of your devices.

If you give us your email address, it is used only to sign you in or to recover your purchases. Payments are handled by Apple or Google; we never store your payment details.

We keep no logs of your activity.

By pressing "Agree and Continue", you confirm that you have read and accept our Privacy Policy.</translation>
    </message>
    <message id="user_center_account_login_failed">
        <source>Login Failed</source>
        <translation>Login Failed</translation>
    </message>
    <message id="user_center_account_delete_account_failed">
        <source>Account deletion failed</source>
        <translation>Account deletion failed</translation>
    </message>
    <message id="subscription_week">
        <source>/week</source>
        <translation>/week</translation>
    </message>
    <message id="subscription_save">
        <source>Save @rate%</source>
        <translation>Save @rate%</translation>
    </message>
    <message id="subscription_most_popular">
        <source>Most popular</source>
        <translation>Most popular</translation>
    </message>
    <message id="subscription_best_value">
        <source>Best value</source>
        <translation>Best value</translation>
    </message>
    <message id="subscription_optional">
        <source>Optional</source>
        <translation>Optional</translation>
    </message>
    <message id="feedback_hint">
        <source>Please describe your issue here...</source>
        <translation>Please describe your issue here...</translation>
    </message>
    <message id="feedback_send">
        <source>Send Feedback</source>
        <translation>Send Feedback</translation>
    </message>
    <message id="user_center_copy_diagnostics">
        <source>Copy diagnostics</source>
        <translation>Copy diagnostics</translation>
    </message>
    <message id="user_center_copy_diagnostics_tips">
        <source>A short report for support: versions, the tunnel's state and the latest log lines, with tokens, codes and your email address removed.</source>
        <translation>A short report for support: versions, the tunnel's state and the latest log lines, with tokens, codes and your email address removed.</translation>
    </message>
    <message id="user_center_diagnostics_copied">
        <source>Diagnostics copied to the clipboard</source>
        <translation>Diagnostics copied to the clipboard</translation>
    </message>
    <message id="feedback_diagnostics_title">
        <source>Include diagnostics?</source>
        <translation>Include diagnostics?</translation>
    </message>
    <message id="feedback_diagnostics_tips">
        <source>The mail can carry a short report for support: versions, the tunnel's state and the latest log lines, with tokens, codes and your email address removed.</source>
        <translation>The mail can carry a short report for support: versions, the tunnel's state and the latest log lines, with tokens, codes and your email address removed.</translation>
    </message>
    <message id="feedback_without_diagnostics">
        <source>Mail only</source>
        <translation>Mail only</translation>
    </message>
    <message id="feedback_with_diagnostics">
        <source>Include</source>
        <translation>Include</translation>
    </message>
    <message id="system_proxy_manual_title">
        <source>Point your applications at Tarnwick VPN</source>
        <translation>Point your applications at Tarnwick VPN</translation>
    </message>
    <message id="system_proxy_manual_hint">
        <source>This desktop's proxy settings could not be set. To send an application's traffic through the tunnel, set its proxy to SOCKS5 127.0.0.1:10801 or HTTP 127.0.0.1:10808.</source>
        <translation>This desktop's proxy settings could not be set. To send an application's traffic through the tunnel, set its proxy to SOCKS5 127.0.0.1:10801 or HTTP 127.0.0.1:10808.</translation>
    </message>
    <message id="system_proxy_manual_ok">
        <source>Got it</source>
        <translation>Got it</translation>
    </message>
    <!-- The tray icon's menu and the desktop's notifications. -->
    <message id="tray_connect">
        <source>Connect</source>
        <translation>Connect</translation>
    </message>
    <message id="tray_disconnect">
        <source>Disconnect</source>
        <translation>Disconnect</translation>
    </message>
    <message id="tray_location">
        <source>Location: @location</source>
        <translation>Location: @location</translation>
    </message>
    <message id="tray_open">
        <source>Open Tarnwick VPN</source>
        <translation>Open Tarnwick VPN</translation>
    </message>
    <message id="tray_launch_at_login">
        <source>Launch at login</source>
        <translation>Launch at login</translation>
    </message>
    <message id="tray_system_proxy">
        <source>Set the system proxy when connected</source>
        <translation>Set the system proxy when connected</translation>
    </message>
    <message id="tray_quit">
        <source>Quit</source>
        <translation>Quit</translation>
    </message>
    <message id="tray_launch_at_login_failed">
        <source>Launch at login could not be changed: @error</source>
        <translation>Launch at login could not be changed: @error</translation>
    </message>
    <message id="notify_connected_title">
        <source>Connected</source>
        <translation>Connected</translation>
    </message>
    <message id="notify_connected_body">
        <source>Your traffic now goes through @location.</source>
        <translation>Your traffic now goes through @location.</translation>
    </message>
    <message id="notify_dropped_title">
        <source>Disconnected</source>
        <translation>Disconnected</translation>
    </message>
    <message id="notify_subscription_ending_title">
        <source>Your subscription ends soon</source>
        <translation>Your subscription ends soon</translation>
    </message>
    <message id="notify_subscription_ending_body">
        <source>Less than 24 hours left: @timeLeft</source>
        <translation>Less than 24 hours left: @timeLeft</translation>
    </message>
    <message id="tray_connect_on_start">
        <source>Connect when Tarnwick VPN starts</source>
        <translation>Connect when Tarnwick VPN starts</translation>
    </message>
    <message id="notify_reconnected_title">
        <source>Reconnected</source>
        <translation>Reconnected</translation>
    </message>
    <message id="notify_reconnected_after_wake">
        <source>Reconnected after the computer woke up.</source>
        <translation>Reconnected after the computer woke up.</translation>
    </message>
    <message id="notify_reconnected_after_network">
        <source>Reconnected after the network changed.</source>
        <translation>Reconnected after the network changed.</translation>
    </message>
    <message id="reconnect_failed">
        <source>Could not reconnect: @error</source>
        <translation>Could not reconnect: @error</translation>
    </message>
    <message id="reconnect_no_answer">
        <source>the server did not answer in time.</source>
        <translation>the server did not answer in time.</translation>
    </message>
    <message id="tunnel_service_stopped">
        <source>Tunnel service stopped</source>
        <translation>Tunnel service stopped</translation>
    </message>
    <message id="tunnel_service_not_installed">
        <source>The tunnel service is not installed</source>
        <translation>The tunnel service is not installed</translation>
    </message>
    <message id="tunnel_service_start_failed">
        <source>The tunnel service could not be started</source>
        <translation>The tunnel service could not be started</translation>
    </message>
    <message id="tunnel_service_not_started">
        <source>The tunnel service did not start</source>
        <translation>The tunnel service did not start</translation>
    </message>
    <message id="tunnel_service_no_answer">
        <source>The tunnel service did not answer "@request" in time</source>
        <translation>The tunnel service did not answer "@request" in time</translation>
    </message>
    <message id="tunnel_service_foreign_channel">
        <source>The tunnel service's channel is held by another user</source>
        <translation>The tunnel service's channel is held by another user</translation>
    </message>
    <message id="tunnel_service_unreadable_status">
        <source>The tunnel service sent an unreadable status</source>
        <translation>The tunnel service sent an unreadable status</translation>
    </message>
    <message id="accessible_back">
        <source>Back</source>
        <translation>Back</translation>
    </message>
    <message id="accessible_subscription">
        <source>Subscription</source>
        <translation>Subscription</translation>
    </message>
    <message id="accessible_code_digit">
        <source>Code digit @number</source>
        <translation>Code digit @number</translation>
    </message>
    <message id="traffic_page_name">
        <source>Traffic</source>
        <translation>Traffic</translation>
    </message>
    <message id="traffic_summary">
        <source>Sending @up, receiving @down</source>
        <translation>Sending @up, receiving @down</translation>
    </message>
    <message id="traffic_open_details">
        <source>Shows what the tunnel carries</source>
        <translation>Shows what the tunnel carries</translation>
    </message>
    <message id="traffic_connected_since">
        <source>Connected since</source>
        <translation>Connected since</translation>
    </message>
    <message id="traffic_server">
        <source>Connected to</source>
        <translation>Connected to</translation>
    </message>
    <message id="traffic_sent">
        <source>Sent</source>
        <translation>Sent</translation>
    </message>
    <message id="traffic_received">
        <source>Received</source>
        <translation>Received</translation>
    </message>
    <message id="traffic_graph_name">
        <source>Speed over the last minute</source>
        <translation>Speed over the last minute</translation>
    </message>
    <message id="traffic_graph_now">
        <source>now</source>
        <translation>now</translation>
    </message>
    <message id="traffic_graph_minute_ago">
        <source>1 min ago</source>
        <translation>1 min ago</translation>
    </message>
    <message id="traffic_up_legend">
        <source>Sending</source>
        <translation>Sending</translation>
    </message>
    <message id="traffic_down_legend">
        <source>Receiving</source>
        <translation>Receiving</translation>
    </message>
    <message id="tray_full_device">
        <source>Full-device mode</source>
        <translation>Full-device mode</translation>
    </message>
    <message id="user_center_settings">
        <source>Settings</source>
        <translation>Settings</translation>
    </message>
    <message id="settings_full_device_tips">
        <source>All of this computer's traffic and DNS go through the tunnel. Asks for permission once.</source>
        <translation>All of this computer's traffic and DNS go through the tunnel. Asks for permission once.</translation>
    </message>
    <message id="settings_kill_switch">
        <source>Block the internet if the tunnel drops</source>
        <translation>Block the internet if the tunnel drops</translation>
    </message>
    <message id="settings_next_connect">
        <source>Changes apply at the next connect.</source>
        <translation>Changes apply at the next connect.</translation>
    </message>
    <message id="main_full_device_badge">
        <source>Full device</source>
        <translation>Full device</translation>
    </message>
    <message id="main_blocked">
        <source>The internet is blocked because the tunnel dropped.</source>
        <translation>The internet is blocked because the tunnel dropped.</translation>
    </message>
    <message id="main_unblock">
        <source>Unblock</source>
        <translation>Unblock</translation>
    </message>
</context>
</TS>

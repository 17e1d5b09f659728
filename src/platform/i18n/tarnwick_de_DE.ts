<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE" sourcelanguage="en_US">
<context>
    <name></name>
    <message id="loading_preprocessing">
        <source>Loading configuration...</source>
        <translation>Konfiguration wird geladen...</translation>
    </message>
    <message id="loading_completed">
        <source>Initing...</source>
        <translation>Wird initialisiert...</translation>
    </message>
    <message id="loading_ready">
        <source>Ready~</source>
        <translation>Bereit~</translation>
    </message>
    <message id="server_list_network_error">
        <source>Failed to get server list, please check your network</source>
        <translation>Serverliste konnte nicht abgerufen werden, bitte überprüfen Sie Ihre Netzwerkverbindung</translation>
    </message>
    <message id="device_info_network_error">
        <source>Failed to get user information, please check your network</source>
        <translation>Benutzerinformationen konnten nicht abgerufen werden, bitte überprüfen Sie Ihre Netzwerkverbindung</translation>
    </message>
    <message id="main_time_left">
        <source>Time left</source>
        <translation>Verbleibende Zeit</translation>
    </message>
    <message id="main_time_left_day">
        <source>{day} day {hour}:{minute}:{second}</source>
        <translation>{day} Tg. {hour}:{minute}:{second}</translation>
    </message>
    <message id="main_time_left_hour">
        <source>{hour}:{minute}:{second}</source>
        <translation>{hour}:{minute}:{second}</translation>
    </message>
    <message id="main_pux_btn_waiting">
        <source>Waiting to connect</source>
        <translation>Warten auf Verbindung</translation>
    </message>
    <message id="main_pux_btn_connecting">
        <source>Connecting...</source>
        <translation>Verbindung wird hergestellt...</translation>
    </message>
    <message id="main_pux_btn_connected">
        <source>Connected ✅</source>
        <translation>Verbunden ✅</translation>
    </message>
    <message id="main_what_help_tips">
        <source>See what we can do for you!</source>
        <translation>Sehen Sie, was wir für Sie tun können!</translation>
    </message>
    <message id="location_page_name">
        <source>Location</source>
        <translation>Standort</translation>
    </message>
    <message id="location_search_hint">
        <source>Search by country or city</source>
        <translation>Nach Land oder Stadt suchen</translation>
    </message>
    <message id="location_no_match">
        <source>No server matches</source>
        <translation>Kein passender Server</translation>
    </message>
    <message id="location_section_favourites">
        <source>Favourites</source>
        <translation>Favoriten</translation>
    </message>
    <message id="location_section_recent">
        <source>Recently used</source>
        <translation>Zuletzt verwendet</translation>
    </message>
    <message id="location_section_all">
        <source>All servers</source>
        <translation>Alle Server</translation>
    </message>
    <message id="location_favourite_add">
        <source>Add to favourites</source>
        <translation>Zu Favoriten hinzufügen</translation>
    </message>
    <message id="location_favourite_remove">
        <source>Remove from favourites</source>
        <translation>Aus Favoriten entfernen</translation>
    </message>
    <message id="user_center_page_name">
        <source>User Center</source>
        <translation>Benutzerbereich</translation>
    </message>
    <message id="user_center_my_devices">
        <source>My Devices</source>
        <translation>Meine Geräte</translation>
    </message>
    <message id="user_center_unbind">
        <source>UnBind</source>
        <translation>Entkoppeln</translation>
    </message>
    <message id="user_center_sign_out">
        <source>Sign out</source>
        <translation>Abmelden</translation>
    </message>
    <message id="user_center_sign_in">
        <source>Sign in to use on multiple devices</source>
        <translation>Melden Sie sich an, um die App auf mehreren Geräten zu nutzen</translation>
    </message>
    <message id="user_center_device_subscribing">
        <source>Subscribing</source>
        <translation>Abonniert</translation>
    </message>
    <message id="user_center_device_sharing">
        <source>Sharing</source>
        <translation>Geteilt</translation>
    </message>
    <message id="user_center_device_unknown">
        <source>unknown</source>
        <translation>unbekannt</translation>
    </message>
    <message id="user_center_device_logged_out">
        <source>Not logged in</source>
        <translation>Nicht angemeldet</translation>
    </message>
    <message id="user_center_account_not_sing_in">
        <source>Not logged in</source>
        <translation>Nicht angemeldet</translation>
    </message>
    <message id="user_center_account_not_unBind_success">
        <source>UnBind success</source>
        <translation>Erfolgreich entkoppelt</translation>
    </message>
    <message id="user_center_account_not_unBind_failed">
        <source>UnBind failed</source>
        <translation>Entkoppeln fehlgeschlagen</translation>
    </message>
    <message id="user_center_account_sign_in_to_share">
        <source>Log in to share time across multiple devices</source>
        <translation>Melden Sie sich an, um Zeit auf mehreren Geräten zu teilen</translation>
    </message>
    <message id="user_center_account_subscribing">
        <source>Subscribing</source>
        <translation>Abonniert</translation>
    </message>
    <message id="user_center_account_not_subscribing">
        <source>no Subscribing</source>
        <translation>Nicht abonniert</translation>
    </message>
    <message id="user_center_account_login_email_form_error">
        <source>code must be 6 digits</source>
        <translation>Der Code muss 6 Ziffern haben</translation>
    </message>
    <message id="user_center_account_login_email_title">
        <source>Email Login</source>
        <translation>Anmeldung per E-Mail</translation>
    </message>
    <message id="user_center_account_login_email_tips">
        <source>Share with email</source>
        <translation>Per E-Mail teilen</translation>
    </message>
    <message id="user_center_account_login_email_text">
        <source>email</source>
        <translation>E-Mail</translation>
    </message>
    <message id="user_center_account_login_email_hint">
        <source>Enter your email</source>
        <translation>E-Mail-Adresse eingeben</translation>
    </message>
    <message id="user_center_account_login_email_from_error">
        <source>The email format is incorrect</source>
        <translation>Das E-Mail-Format ist ungültig</translation>
    </message>
    <message id="user_center_account_login_qr_code_title">
        <source>Verification Code</source>
        <translation>Bestätigungscode</translation>
    </message>
    <message id="user_center_account_login_qr_code_tips">
        <source>Enter the 6-digit code sent to your email</source>
        <translation>Geben Sie den 6-stelligen Code ein, der an Ihre E-Mail-Adresse gesendet wurde</translation>
    </message>
    <message id="user_center_account_login_qr_code_resend">
        <source>Didn't receive the code? Resend</source>
        <translation>Keinen Code erhalten? Erneut senden</translation>
    </message>
    <message id="user_center_account_login_qr_code_resend_time_left">
        <source>Resend </source>
        <translation>Erneut senden </translation>
    </message>
    <message id="user_center_account_get_time_by_account">
        <source>The device time has been shared to the account </source>
        <translation>Die Gerätezeit wurde mit diesem Konto geteilt: </translation>
    </message>
    <message id="user_center_account_get_time_by_device">
        <source>Time has been shared from the account </source>
        <translation>Die Zeit wurde von diesem Konto geteilt: </translation>
    </message>
    <message id="user_center_account_no_login">
        <source>Not logged in, cannot do this</source>
        <translation>Nicht angemeldet, diese Aktion ist nicht möglich</translation>
    </message>
    <message id="user_center_account_unbind_device_title">
        <source>Unbind Device</source>
        <translation>Gerät entkoppeln</translation>
    </message>
    <message id="user_center_account_unbind_device_tips">
        <source>Do you want to unbind this device? After unbinding, it cannot be used during shared time</source>
        <translation>Möchten Sie dieses Gerät entkoppeln? Danach kann es während der geteilten Zeit nicht mehr genutzt werden</translation>
    </message>
    <message id="user_center_account_delete_account_title">
        <source>Delete Account</source>
        <translation>Konto löschen</translation>
    </message>
    <message id="user_center_account_pl_delete_account">
        <source>DeleteAccount</source>
        <translation>Konto löschen</translation>
    </message>
    <message id="user_center_account_delete_account_tips">
        <source>Do you want to delete the account? After deletion, all bindings and shares will become invalid</source>
        <translation>Möchten Sie das Konto löschen? Nach dem Löschen werden alle Verknüpfungen und Freigaben ungültig</translation>
    </message>
    <message id="user_center_account_delete_account_success">
        <source>Account deleted successfully</source>
        <translation>Konto erfolgreich gelöscht</translation>
    </message>
    <message id="user_center_account_login_qr_code_confirm">
        <source>confirm</source>
        <translation>Bestätigen</translation>
    </message>
    <message id="continue">
        <source>continue</source>
        <translation>Weiter</translation>
    </message>
    <message id="subscription_title">
        <source>❤️Unlock All Content.❤️</source>
        <translation>❤️Alle Inhalte freischalten.❤️</translation>
    </message>
    <message id="subscription_secured_by_apple">
        <source>✅Secured by Apple Store.Cancel AnyTime.Auto Renews.</source>
        <translation>✅Gesichert über den Apple Store. Jederzeit kündbar. Automatische Verlängerung.</translation>
    </message>
    <message id="subscription_privacy_policy">
        <source>Privacy Policy</source>
        <translation>Datenschutzrichtlinie</translation>
    </message>
    <message id="subscription_restore">
        <source>Restore</source>
        <translation>Wiederherstellen</translation>
    </message>
    <message id="subscription_terms_of_use">
        <source>Terms of Use</source>
        <translation>Nutzungsbedingungen</translation>
    </message>
    <message id="subscription_review_dev_team_comment">
        <source>😱 Bro, our new design = super fast ⚡️, no matter where you are in the world!</source>
        <translation>😱 Alter, unser neues Design = superschnell ⚡️, egal wo auf der Welt du bist!</translation>
    </message>
    <message id="subscription_review_boss_comment">
        <source>😎 Give it a go — you’ll love it!  Stops anyone from seeing your online identity.💪</source>
        <translation>😎 Probier es aus – du wirst es lieben!  Niemand kann mehr deine Online-Identität sehen.💪</translation>
    </message>
    <message id="subscription_review_testing_team_comment">
        <source>✅ Mac, iPhone , iPad, Windows &amp; Android — TarnwickVPN , All Covered!</source>
        <translation>✅ Mac, iPhone, iPad, Windows &amp; Android – TarnwickVPN deckt alles ab!</translation>
    </message>
    <message id="subscription_platform_unsupported_title">
        <source>Platform Subscription Unsupported</source>
        <translation>Abonnement auf dieser Plattform nicht unterstützt</translation>
    </message>
    <message id="subscription_platform_unsupported_message">
        <source>Subscription is not available on this platform. Please subscribe using iOS or macOS, then sync your account to enable access here.</source>
        <translation>Ein Abonnement ist auf dieser Plattform nicht verfügbar. Bitte schließen Sie das Abonnement unter iOS oder macOS ab und synchronisieren Sie anschließend Ihr Konto, um den Zugang hier freizuschalten.</translation>
    </message>
    <message id="subscription_platform_unsupported_button_ok">
        <source>Got it</source>
        <translation>Verstanden</translation>
    </message>
    <message id="what_you_want_script_title">
        <source>Setting up for you</source>
        <translation>Wird für Sie eingerichtet</translation>
    </message>
    <message id="what_you_want_script_select_match_server">
        <source>@step. Selecting matching servers...</source>
        <translation>@step. Passende Server werden ausgewählt...</translation>
    </message>
    <message id="what_you_want_script_select_not_match_server_found">
        <source>@step. ❌Switch failed, no matching server found</source>
        <translation>@step. ❌Wechsel fehlgeschlagen, kein passender Server gefunden</translation>
    </message>
    <message id="what_you_want_script_select_change_server">
        <source>@step. Switching to @serverName for you...</source>
        <translation>@step. Wechsel zu @serverName wird durchgeführt...</translation>
    </message>
    <message id="what_you_want_script_select_change_error">
        <source>@step. ❌Failed to switch services @error</source>
        <translation>@step. ❌Dienstwechsel fehlgeschlagen @error</translation>
    </message>
    <message id="what_you_want_script_select_complete">
        <source>@step. Successfully switched to server</source>
        <translation>@step. Erfolgreich zum Server gewechselt</translation>
    </message>
    <message id="what_you_want_script_all_done">
        <source>@step. ✅All done, you can start browsing</source>
        <translation>@step. ✅Alles erledigt, Sie können jetzt lossurfen</translation>
    </message>
    <message id="what_you_want_watch_uk_step_opening">
        <source>🎬 Opening Netflix ...</source>
        <translation>🎬 Netflix wird geöffnet...</translation>
    </message>
    <message id="what_you_want_watch_uk_step_launched">
        <source>🌍 Redirected to Netflix, enjoy watching!</source>
        <translation>🌍 Zu Netflix weitergeleitet, viel Spaß beim Anschauen!</translation>
    </message>
    <message id="what_you_want_watch_uk_step_failed">
        <source>❌ Failed to open Netflix, please visit {url} manually</source>
        <translation>❌ Netflix konnte nicht geöffnet werden, bitte rufen Sie {url} manuell auf</translation>
    </message>
    <message id="confirm">
        <source>Confirm</source>
        <translation>Bestätigen</translation>
    </message>
    <message id="cancel">
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message id="title_what_you_want">
        <source>Your Smart Helper</source>
        <translation>Ihr smarter Assistent</translation>
    </message>
    <message id="what_you_want_lazy_plan_title">
        <source>Lazy Plan</source>
        <translation>Bequem-Modus</translation>
    </message>
    <message id="what_you_want_lazy_plan_subtitle">
        <source>Just one tap to complete the setup automatically.</source>
        <translation>Nur ein Klick, und die Einrichtung erfolgt automatisch.</translation>
    </message>
    <message id="what_you_want_option_remove_verification">
        <source>I want to watch videos without id leak</source>
        <translation>Ich möchte Videos ansehen, ohne meine Identität preiszugeben</translation>
    </message>
    <message id="what_you_want_option_privacy_protection">
        <source>I'm on public Wi-Fi, I want privacy protection</source>
        <translation>Ich bin in einem öffentlichen WLAN und möchte meine Privatsphäre schützen</translation>
    </message>
    <message id="what_you_want_option_travel_home_env">
        <source>I'm traveling, I need back my country for work</source>
        <translation>Ich bin auf Reisen und brauche für die Arbeit eine Verbindung in mein Heimatland</translation>
    </message>
    <message id="what_you_want_option_watch_uk_programs">
        <source>I want to watch UK streaming</source>
        <translation>Ich möchte britische Streaming-Inhalte ansehen</translation>
    </message>
    <message id="what_you_want_option_fastest_speed">
        <source>I just want the fastest speed</source>
        <translation>Ich möchte einfach die höchste Geschwindigkeit</translation>
    </message>
    <message id="what_you_want_option_multi_device">
        <source>I want to use multiple devices</source>
        <translation>Ich möchte mehrere Geräte nutzen</translation>
    </message>
    <message id="feedback_subject">
        <source>App Feedback</source>
        <translation>App-Feedback</translation>
    </message>
    <message id="feedback_open_email_failed">
        <source>Could not open email app</source>
        <translation>E-Mail-App konnte nicht geöffnet werden</translation>
    </message>
    <message id="feedback_body">
        <source>App Version: @version   ID: @deviceId

Please describe your issue below:
</source>
        <translation>App-Version: @version   ID: @deviceId

Bitte beschreiben Sie Ihr Problem unten:
</translation>
    </message>
    <message id="private_title">
        <source>Your privacy comes first</source>
        <translation>Ihre Privatsphäre hat Vorrang</translation>
    </message>
    <message id="private_read_more">
        <source>Read more here: </source>
        <translation>Mehr dazu hier: </translation>
    </message>
    <message id="private_policy">
        <source>Privacy Policy</source>
        <translation>Datenschutzrichtlinie</translation>
    </message>
    <message id="private_agree">
        <source>Agree and Continue</source>
        <translation>Zustimmen und fortfahren</translation>
    </message>
    <message id="private_content">
        <source>Welcome to TarnwickVPN. Your privacy comes first in everything we build, and we want you to know exactly how your information is handled before you start.

What we never collect: we do not record your IP address, your browsing history, your DNS requests or any other online activity. We do not track you across apps or websites, and we never sell or share your data with anyone.

What we may collect: your device type, your operating system and app version, your region at country level, and anonymous performance data such as the connection success rate. We use this information only to keep your connections stable and fast, to diagnose crashes, and to make sure the app works properly on all of your devices.

If you give us your email address, it is used only to sign you in or to recover your purchases. Payments are handled by Apple or Google; we never store your payment details.

We keep no logs of your activity.

By pressing "Agree and Continue", you confirm that you have read and accept our Privacy Policy.</source>
        <translation>Willkommen bei TarnwickVPN. Ihre Privatsphäre steht bei allem, was wir entwickeln, an erster Stelle. Bevor Sie beginnen, möchten wir Ihnen genau erklären, wie mit Ihren Daten umgegangen wird.

Was wir niemals erfassen: Wir speichern weder Ihre IP-Adresse noch Ihren Browserverlauf, Ihre DNS-Anfragen oder sonstige Online-Aktivitäten. Wir verfolgen Sie nicht über Apps oder Websites hinweg, und wir verkaufen oder teilen Ihre Daten niemals mit Dritten.

Was wir möglicherweise erfassen: Ihren Gerätetyp, die Version Ihres Betriebssystems und der App, Ihre Region auf Länderebene sowie anonyme Leistungsdaten wie die Erfolgsquote von Verbindungen. Wir verwenden diese Informationen ausschließlich, um stabile und schnelle Verbindungen zu gewährleisten, Abstürze zu analysieren und sicherzustellen, dass die App auf allen Ihren Geräten einwandfrei funktioniert.

Wenn Sie uns Ihre E-Mail-Adresse mitteilen, wird sie nur für die Anmeldung oder die Wiederherstellung Ihrer Käufe verwendet. Zahlungen werden über Apple oder Google abgewickelt; wir speichern niemals Ihre Zahlungsdaten.

Wir führen keinerlei Protokolle über Ihre Aktivitäten.

Mit einem Klick auf „Zustimmen und fortfahren“ bestätigen Sie, dass Sie unsere Datenschutzrichtlinie gelesen haben und akzeptieren.</translation>
    </message>
    <message id="user_center_account_login_failed">
        <source>Login Failed</source>
        <translation>Anmeldung fehlgeschlagen</translation>
    </message>
    <message id="user_center_account_delete_account_failed">
        <source>Account deletion failed</source>
        <translation>Kontolöschung fehlgeschlagen</translation>
    </message>
    <message id="subscription_week">
        <source>/week</source>
        <translation>/Woche</translation>
    </message>
    <message id="subscription_save">
        <source>Save @rate%</source>
        <translation>@rate % sparen</translation>
    </message>
    <message id="subscription_most_popular">
        <source>Most popular</source>
        <translation>Am beliebtesten</translation>
    </message>
    <message id="subscription_best_value">
        <source>Best value</source>
        <translation>Bestes Angebot</translation>
    </message>
    <message id="subscription_optional">
        <source>Optional</source>
        <translation>Wahlweise</translation>
    </message>
    <message id="feedback_hint">
        <source>Please describe your issue here...</source>
        <translation>Bitte beschreiben Sie Ihr Problem hier...</translation>
    </message>
    <message id="feedback_send">
        <source>Send Feedback</source>
        <translation>Feedback senden</translation>
    </message>
    <message id="user_center_copy_diagnostics">
        <source>Copy diagnostics</source>
        <translation>Diagnose kopieren</translation>
    </message>
    <message id="user_center_copy_diagnostics_tips">
        <source>A short report for support: versions, the tunnel's state and the latest log lines, with tokens, codes and your email address removed.</source>
        <translation>Ein kurzer Bericht für den Support: Versionen, Zustand des Tunnels und die letzten Protokollzeilen, ohne Tokens, Codes und E-Mail-Adresse.</translation>
    </message>
    <message id="user_center_diagnostics_copied">
        <source>Diagnostics copied to the clipboard</source>
        <translation>Diagnose in die Zwischenablage kopiert</translation>
    </message>
    <message id="feedback_diagnostics_title">
        <source>Include diagnostics?</source>
        <translation>Diagnose beifügen?</translation>
    </message>
    <message id="feedback_diagnostics_tips">
        <source>The mail can carry a short report for support: versions, the tunnel's state and the latest log lines, with tokens, codes and your email address removed.</source>
        <translation>Die Mail kann einen kurzen Bericht für den Support enthalten: Versionen, Zustand des Tunnels und die letzten Protokollzeilen, ohne Tokens, Codes und E-Mail-Adresse.</translation>
    </message>
    <message id="feedback_without_diagnostics">
        <source>Mail only</source>
        <translation>Nur die Mail</translation>
    </message>
    <message id="feedback_with_diagnostics">
        <source>Include</source>
        <translation>Beifügen</translation>
    </message>
    <message id="system_proxy_manual_title">
        <source>Point your applications at Tarnwick VPN</source>
        <translation>Anwendungen über Tarnwick VPN leiten</translation>
    </message>
    <message id="system_proxy_manual_hint">
        <source>This desktop's proxy settings could not be set. To send an application's traffic through the tunnel, set its proxy to SOCKS5 127.0.0.1:10801 or HTTP 127.0.0.1:10808.</source>
        <translation>Die Proxy-Einstellungen dieses Desktops konnten nicht gesetzt werden. Damit eine Anwendung den Tunnel nutzt, stellen Sie ihren Proxy auf SOCKS5 127.0.0.1:10801 oder HTTP 127.0.0.1:10808.</translation>
    </message>
    <message id="system_proxy_manual_ok">
        <source>Got it</source>
        <translation>Verstanden</translation>
    </message>
    <!-- The tray icon's menu and the desktop's notifications. -->
    <message id="tray_connect">
        <source>Connect</source>
        <translation>Verbinden</translation>
    </message>
    <message id="tray_disconnect">
        <source>Disconnect</source>
        <translation>Trennen</translation>
    </message>
    <message id="tray_location">
        <source>Location: @location</source>
        <translation>Standort: @location</translation>
    </message>
    <message id="tray_open">
        <source>Open Tarnwick VPN</source>
        <translation>Tarnwick VPN öffnen</translation>
    </message>
    <message id="tray_launch_at_login">
        <source>Launch at login</source>
        <translation>Beim Anmelden starten</translation>
    </message>
    <message id="tray_system_proxy">
        <source>Set the system proxy when connected</source>
        <translation>Systemproxy bei bestehender Verbindung setzen</translation>
    </message>
    <message id="tray_quit">
        <source>Quit</source>
        <translation>Beenden</translation>
    </message>
    <message id="tray_launch_at_login_failed">
        <source>Launch at login could not be changed: @error</source>
        <translation>Der Start beim Anmelden konnte nicht geändert werden: @error</translation>
    </message>
    <message id="notify_connected_title">
        <source>Connected</source>
        <translation>Verbunden</translation>
    </message>
    <message id="notify_connected_body">
        <source>Your traffic now goes through @location.</source>
        <translation>Ihr Datenverkehr läuft jetzt über @location.</translation>
    </message>
    <message id="notify_dropped_title">
        <source>Disconnected</source>
        <translation>Getrennt</translation>
    </message>
    <message id="notify_subscription_ending_title">
        <source>Your subscription ends soon</source>
        <translation>Ihr Abonnement endet bald</translation>
    </message>
    <message id="notify_subscription_ending_body">
        <source>Less than 24 hours left: @timeLeft</source>
        <translation>Weniger als 24 Stunden übrig: @timeLeft</translation>
    </message>
    <message id="tray_connect_on_start">
        <source>Connect when Tarnwick VPN starts</source>
        <translation>Beim Start von Tarnwick VPN verbinden</translation>
    </message>
    <message id="notify_reconnected_title">
        <source>Reconnected</source>
        <translation>Wieder verbunden</translation>
    </message>
    <message id="notify_reconnected_after_wake">
        <source>Reconnected after the computer woke up.</source>
        <translation>Nach dem Aufwachen des Computers wieder verbunden.</translation>
    </message>
    <message id="notify_reconnected_after_network">
        <source>Reconnected after the network changed.</source>
        <translation>Nach dem Netzwerkwechsel wieder verbunden.</translation>
    </message>
    <message id="reconnect_failed">
        <source>Could not reconnect: @error</source>
        <translation>Erneutes Verbinden fehlgeschlagen: @error</translation>
    </message>
    <message id="reconnect_no_answer">
        <source>the server did not answer in time.</source>
        <translation>Der Server hat nicht rechtzeitig geantwortet.</translation>
    </message>
    <message id="tunnel_service_stopped">
        <source>Tunnel service stopped</source>
        <translation>Tunneldienst beendet</translation>
    </message>
    <message id="tunnel_service_not_installed">
        <source>The tunnel service is not installed</source>
        <translation>Der Tunneldienst ist nicht installiert</translation>
    </message>
    <message id="tunnel_service_start_failed">
        <source>The tunnel service could not be started</source>
        <translation>Der Tunneldienst konnte nicht gestartet werden</translation>
    </message>
    <message id="tunnel_service_not_started">
        <source>The tunnel service did not start</source>
        <translation>Der Tunneldienst ist nicht gestartet</translation>
    </message>
    <message id="tunnel_service_no_answer">
        <source>The tunnel service did not answer "@request" in time</source>
        <translation>Der Tunneldienst hat auf „@request“ nicht rechtzeitig geantwortet</translation>
    </message>
    <message id="tunnel_service_foreign_channel">
        <source>The tunnel service's channel is held by another user</source>
        <translation>Der Kanal des Tunneldienstes gehört einem anderen Benutzer</translation>
    </message>
    <message id="tunnel_service_unreadable_status">
        <source>The tunnel service sent an unreadable status</source>
        <translation>Der Tunneldienst hat einen unlesbaren Status gesendet</translation>
    </message>
    <message id="accessible_back">
        <source>Back</source>
        <translation>Zurück</translation>
    </message>
    <message id="accessible_subscription">
        <source>Subscription</source>
        <translation>Abo</translation>
    </message>
    <message id="accessible_code_digit">
        <source>Code digit @number</source>
        <translation>Ziffer @number des Codes</translation>
    </message>
    <message id="traffic_page_name">
        <source>Traffic</source>
        <translation>Datenverkehr</translation>
    </message>
    <message id="traffic_summary">
        <source>Sending @up, receiving @down</source>
        <translation>Senden @up, Empfang @down</translation>
    </message>
    <message id="traffic_open_details">
        <source>Shows what the tunnel carries</source>
        <translation>Zeigt, was der Tunnel überträgt</translation>
    </message>
    <message id="traffic_connected_since">
        <source>Connected since</source>
        <translation>Verbunden seit</translation>
    </message>
    <message id="traffic_server">
        <source>Connected to</source>
        <translation>Verbunden mit</translation>
    </message>
    <message id="traffic_sent">
        <source>Sent</source>
        <translation>Gesendet</translation>
    </message>
    <message id="traffic_received">
        <source>Received</source>
        <translation>Empfangen</translation>
    </message>
    <message id="traffic_graph_name">
        <source>Speed over the last minute</source>
        <translation>Geschwindigkeit der letzten Minute</translation>
    </message>
    <message id="traffic_graph_now">
        <source>now</source>
        <translation>jetzt</translation>
    </message>
    <message id="traffic_graph_minute_ago">
        <source>1 min ago</source>
        <translation>vor 1 Min.</translation>
    </message>
    <message id="traffic_up_legend">
        <source>Sending</source>
        <translation>Senden</translation>
    </message>
    <message id="traffic_down_legend">
        <source>Receiving</source>
        <translation>Empfang</translation>
    </message>
    <message id="tray_full_device">
        <source>Full-device mode</source>
        <translation>Ganzes Gerät schützen</translation>
    </message>
    <message id="user_center_settings">
        <source>Settings</source>
        <translation>Einstellungen</translation>
    </message>
    <message id="settings_full_device_tips">
        <source>All of this computer's traffic and DNS go through the tunnel. Asks for permission once.</source>
        <translation>Der gesamte Verkehr und das DNS dieses Computers laufen durch den Tunnel. Fragt nur einmal nach der Berechtigung.</translation>
    </message>
    <message id="settings_kill_switch">
        <source>Block the internet if the tunnel drops</source>
        <translation>Internet sperren, wenn der Tunnel abbricht</translation>
    </message>
    <message id="settings_next_connect">
        <source>Changes apply at the next connect.</source>
        <translation>Änderungen gelten ab der nächsten Verbindung.</translation>
    </message>
    <message id="main_full_device_badge">
        <source>Full device</source>
        <translation>Ganzes Gerät</translation>
    </message>
    <message id="main_blocked">
        <source>The internet is blocked because the tunnel dropped.</source>
        <translation>Das Internet ist gesperrt, weil der Tunnel abgebrochen ist.</translation>
    </message>
    <message id="main_unblock">
        <source>Unblock</source>
        <translation>Entsperren</translation>
    </message>
</context>
</TS>

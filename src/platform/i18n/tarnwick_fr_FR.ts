<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR" sourcelanguage="en_US">
<context>
    <name></name>
    <message id="loading_preprocessing">
        <source>Loading configuration...</source>
        <translation>Chargement de la configuration...</translation>
    </message>
    <message id="loading_completed">
        <source>Initing...</source>
        <translation>Initialisation...</translation>
    </message>
    <message id="loading_ready">
        <source>Ready~</source>
        <translation>Prêt~</translation>
    </message>
    <message id="server_list_network_error">
        <source>Failed to get server list, please check your network</source>
        <translation>Impossible de récupérer la liste des serveurs, veuillez vérifier votre connexion réseau</translation>
    </message>
    <message id="device_info_network_error">
        <source>Failed to get user information, please check your network</source>
        <translation>Impossible de récupérer les informations utilisateur, veuillez vérifier votre connexion réseau</translation>
    </message>
    <message id="main_time_left">
        <source>Time left</source>
        <translation>Temps restant</translation>
    </message>
    <message id="main_time_left_day">
        <source>{day} day {hour}:{minute}:{second}</source>
        <translation>{day} j {hour}:{minute}:{second}</translation>
    </message>
    <message id="main_time_left_hour">
        <source>{hour}:{minute}:{second}</source>
        <translation>{hour}:{minute}:{second}</translation>
    </message>
    <message id="main_pux_btn_waiting">
        <source>Waiting to connect</source>
        <translation>En attente de connexion</translation>
    </message>
    <message id="main_pux_btn_connecting">
        <source>Connecting...</source>
        <translation>Connexion...</translation>
    </message>
    <message id="main_pux_btn_connected">
        <source>Connected ✅</source>
        <translation>Connecté ✅</translation>
    </message>
    <message id="main_what_help_tips">
        <source>See what we can do for you!</source>
        <translation>Découvrez ce que nous pouvons faire pour vous !</translation>
    </message>
    <message id="location_page_name">
        <source>Location</source>
        <translation>Emplacement</translation>
    </message>
    <message id="location_search_hint">
        <source>Search by country or city</source>
        <translation>Rechercher un pays ou une ville</translation>
    </message>
    <message id="location_no_match">
        <source>No server matches</source>
        <translation>Aucun serveur ne correspond</translation>
    </message>
    <message id="location_section_favourites">
        <source>Favourites</source>
        <translation>Favoris</translation>
    </message>
    <message id="location_section_recent">
        <source>Recently used</source>
        <translation>Utilisés récemment</translation>
    </message>
    <message id="location_section_all">
        <source>All servers</source>
        <translation>Tous les serveurs</translation>
    </message>
    <message id="location_favourite_add">
        <source>Add to favourites</source>
        <translation>Ajouter aux favoris</translation>
    </message>
    <message id="location_favourite_remove">
        <source>Remove from favourites</source>
        <translation>Retirer des favoris</translation>
    </message>
    <message id="user_center_page_name">
        <source>User Center</source>
        <translation>Espace utilisateur</translation>
    </message>
    <message id="user_center_my_devices">
        <source>My Devices</source>
        <translation>Mes appareils</translation>
    </message>
    <message id="user_center_unbind">
        <source>UnBind</source>
        <translation>Dissocier</translation>
    </message>
    <message id="user_center_sign_out">
        <source>Sign out</source>
        <translation>Se déconnecter</translation>
    </message>
    <message id="user_center_sign_in">
        <source>Sign in to use on multiple devices</source>
        <translation>Connectez-vous pour l'utiliser sur plusieurs appareils</translation>
    </message>
    <message id="user_center_device_subscribing">
        <source>Subscribing</source>
        <translation>Abonné</translation>
    </message>
    <message id="user_center_device_sharing">
        <source>Sharing</source>
        <translation>En partage</translation>
    </message>
    <message id="user_center_device_unknown">
        <source>unknown</source>
        <translation>inconnu</translation>
    </message>
    <message id="user_center_device_logged_out">
        <source>Not logged in</source>
        <translation>Non connecté</translation>
    </message>
    <message id="user_center_account_not_sing_in">
        <source>Not logged in</source>
        <translation>Non connecté</translation>
    </message>
    <message id="user_center_account_not_unBind_success">
        <source>UnBind success</source>
        <translation>Dissociation réussie</translation>
    </message>
    <message id="user_center_account_not_unBind_failed">
        <source>UnBind failed</source>
        <translation>Échec de la dissociation</translation>
    </message>
    <message id="user_center_account_sign_in_to_share">
        <source>Log in to share time across multiple devices</source>
        <translation>Connectez-vous pour partager le temps entre plusieurs appareils</translation>
    </message>
    <message id="user_center_account_subscribing">
        <source>Subscribing</source>
        <translation>Abonné</translation>
    </message>
    <message id="user_center_account_not_subscribing">
        <source>no Subscribing</source>
        <translation>Non abonné</translation>
    </message>
    <message id="user_center_account_login_email_form_error">
        <source>code must be 6 digits</source>
        <translation>le code doit comporter 6 chiffres</translation>
    </message>
    <message id="user_center_account_login_email_title">
        <source>Email Login</source>
        <translation>Connexion par e-mail</translation>
    </message>
    <message id="user_center_account_login_email_tips">
        <source>Share with email</source>
        <translation>Partager via l'e-mail</translation>
    </message>
    <message id="user_center_account_login_email_text">
        <source>email</source>
        <translation>e-mail</translation>
    </message>
    <message id="user_center_account_login_email_hint">
        <source>Enter your email</source>
        <translation>Saisissez votre e-mail</translation>
    </message>
    <message id="user_center_account_login_email_from_error">
        <source>The email format is incorrect</source>
        <translation>Le format de l'e-mail est incorrect</translation>
    </message>
    <message id="user_center_account_login_qr_code_title">
        <source>Verification Code</source>
        <translation>Code de vérification</translation>
    </message>
    <message id="user_center_account_login_qr_code_tips">
        <source>Enter the 6-digit code sent to your email</source>
        <translation>Saisissez le code à 6 chiffres envoyé à votre adresse e-mail</translation>
    </message>
    <message id="user_center_account_login_qr_code_resend">
        <source>Didn't receive the code? Resend</source>
        <translation>Vous n'avez pas reçu le code ? Renvoyer</translation>
    </message>
    <message id="user_center_account_login_qr_code_resend_time_left">
        <source>Resend </source>
        <translation>Renvoyer </translation>
    </message>
    <message id="user_center_account_get_time_by_account">
        <source>The device time has been shared to the account </source>
        <translation>Le temps de l'appareil a été partagé avec le compte </translation>
    </message>
    <message id="user_center_account_get_time_by_device">
        <source>Time has been shared from the account </source>
        <translation>Le temps a été partagé depuis le compte </translation>
    </message>
    <message id="user_center_account_no_login">
        <source>Not logged in, cannot do this</source>
        <translation>Non connecté, impossible d'effectuer cette action</translation>
    </message>
    <message id="user_center_account_unbind_device_title">
        <source>Unbind Device</source>
        <translation>Dissocier l'appareil</translation>
    </message>
    <message id="user_center_account_unbind_device_tips">
        <source>Do you want to unbind this device? After unbinding, it cannot be used during shared time</source>
        <translation>Voulez-vous dissocier cet appareil ? Une fois dissocié, il ne pourra plus être utilisé pendant le temps partagé</translation>
    </message>
    <message id="user_center_account_delete_account_title">
        <source>Delete Account</source>
        <translation>Supprimer le compte</translation>
    </message>
    <message id="user_center_account_pl_delete_account">
        <source>DeleteAccount</source>
        <translation>Supprimer le compte</translation>
    </message>
    <message id="user_center_account_delete_account_tips">
        <source>Do you want to delete the account? After deletion, all bindings and shares will become invalid</source>
        <translation>Voulez-vous supprimer le compte ? Après la suppression, toutes les associations et tous les partages seront annulés</translation>
    </message>
    <message id="user_center_account_delete_account_success">
        <source>Account deleted successfully</source>
        <translation>Compte supprimé avec succès</translation>
    </message>
    <message id="user_center_account_login_qr_code_confirm">
        <source>confirm</source>
        <translation>confirmer</translation>
    </message>
    <message id="continue">
        <source>continue</source>
        <translation>continuer</translation>
    </message>
    <message id="subscription_title">
        <source>❤️Unlock All Content.❤️</source>
        <translation>❤️Débloquez tout le contenu.❤️</translation>
    </message>
    <message id="subscription_secured_by_apple">
        <source>✅Secured by Apple Store.Cancel AnyTime.Auto Renews.</source>
        <translation>✅Sécurisé par l'Apple Store. Résiliable à tout moment. Renouvellement automatique.</translation>
    </message>
    <message id="subscription_privacy_policy">
        <source>Privacy Policy</source>
        <translation>Politique de confidentialité</translation>
    </message>
    <message id="subscription_restore">
        <source>Restore</source>
        <translation>Restaurer</translation>
    </message>
    <message id="subscription_terms_of_use">
        <source>Terms of Use</source>
        <translation>Conditions d'utilisation</translation>
    </message>
    <message id="subscription_review_dev_team_comment">
        <source>😱 Bro, our new design = super fast ⚡️, no matter where you are in the world!</source>
        <translation>😱 Franchement, notre nouveau design = ultra rapide ⚡️, où que tu sois dans le monde !</translation>
    </message>
    <message id="subscription_review_boss_comment">
        <source>😎 Give it a go — you’ll love it!  Stops anyone from seeing your online identity.💪</source>
        <translation>😎 Essayez-le, vous allez l'adorer !  Personne ne pourra plus voir votre identité en ligne.💪</translation>
    </message>
    <message id="subscription_review_testing_team_comment">
        <source>✅ Mac, iPhone , iPad, Windows &amp; Android — TarnwickVPN , All Covered!</source>
        <translation>✅ Mac, iPhone, iPad, Windows et Android — TarnwickVPN couvre tout !</translation>
    </message>
    <message id="subscription_platform_unsupported_title">
        <source>Platform Subscription Unsupported</source>
        <translation>Abonnement non pris en charge sur cette plateforme</translation>
    </message>
    <message id="subscription_platform_unsupported_message">
        <source>Subscription is not available on this platform. Please subscribe using iOS or macOS, then sync your account to enable access here.</source>
        <translation>L'abonnement n'est pas disponible sur cette plateforme. Abonnez-vous depuis iOS ou macOS, puis synchronisez votre compte pour activer l'accès ici.</translation>
    </message>
    <message id="subscription_platform_unsupported_button_ok">
        <source>Got it</source>
        <translation>J'ai compris</translation>
    </message>
    <message id="what_you_want_script_title">
        <source>Setting up for you</source>
        <translation>Configuration en cours pour vous</translation>
    </message>
    <message id="what_you_want_script_select_match_server">
        <source>@step. Selecting matching servers...</source>
        <translation>@step. Sélection des serveurs correspondants...</translation>
    </message>
    <message id="what_you_want_script_select_not_match_server_found">
        <source>@step. ❌Switch failed, no matching server found</source>
        <translation>@step. ❌Échec du changement, aucun serveur correspondant trouvé</translation>
    </message>
    <message id="what_you_want_script_select_change_server">
        <source>@step. Switching to @serverName for you...</source>
        <translation>@step. Basculement vers @serverName en cours...</translation>
    </message>
    <message id="what_you_want_script_select_change_error">
        <source>@step. ❌Failed to switch services @error</source>
        <translation>@step. ❌Échec du changement de service @error</translation>
    </message>
    <message id="what_you_want_script_select_complete">
        <source>@step. Successfully switched to server</source>
        <translation>@step. Changement de serveur réussi</translation>
    </message>
    <message id="what_you_want_script_all_done">
        <source>@step. ✅All done, you can start browsing</source>
        <translation>@step. ✅Tout est prêt, vous pouvez commencer à naviguer</translation>
    </message>
    <message id="what_you_want_watch_uk_step_opening">
        <source>🎬 Opening Netflix ...</source>
        <translation>🎬 Ouverture de Netflix...</translation>
    </message>
    <message id="what_you_want_watch_uk_step_launched">
        <source>🌍 Redirected to Netflix, enjoy watching!</source>
        <translation>🌍 Redirection vers Netflix effectuée, bon visionnage !</translation>
    </message>
    <message id="what_you_want_watch_uk_step_failed">
        <source>❌ Failed to open Netflix, please visit {url} manually</source>
        <translation>❌ Impossible d'ouvrir Netflix, veuillez accéder manuellement à {url}</translation>
    </message>
    <message id="confirm">
        <source>Confirm</source>
        <translation>Confirmer</translation>
    </message>
    <message id="cancel">
        <source>Cancel</source>
        <translation>Annuler</translation>
    </message>
    <message id="title_what_you_want">
        <source>Your Smart Helper</source>
        <translation>Votre assistant intelligent</translation>
    </message>
    <message id="what_you_want_lazy_plan_title">
        <source>Lazy Plan</source>
        <translation>Mode sans effort</translation>
    </message>
    <message id="what_you_want_lazy_plan_subtitle">
        <source>Just one tap to complete the setup automatically.</source>
        <translation>Un seul clic pour tout configurer automatiquement.</translation>
    </message>
    <message id="what_you_want_option_remove_verification">
        <source>I want to watch videos without id leak</source>
        <translation>Je veux regarder des vidéos sans dévoiler mon identité</translation>
    </message>
    <message id="what_you_want_option_privacy_protection">
        <source>I'm on public Wi-Fi, I want privacy protection</source>
        <translation>Je suis sur un Wi-Fi public, je veux protéger ma vie privée</translation>
    </message>
    <message id="what_you_want_option_travel_home_env">
        <source>I'm traveling, I need back my country for work</source>
        <translation>Je suis en voyage, j'ai besoin d'une connexion depuis mon pays pour travailler</translation>
    </message>
    <message id="what_you_want_option_watch_uk_programs">
        <source>I want to watch UK streaming</source>
        <translation>Je veux regarder des programmes britanniques en streaming</translation>
    </message>
    <message id="what_you_want_option_fastest_speed">
        <source>I just want the fastest speed</source>
        <translation>Je veux simplement la vitesse la plus rapide</translation>
    </message>
    <message id="what_you_want_option_multi_device">
        <source>I want to use multiple devices</source>
        <translation>Je veux utiliser plusieurs appareils</translation>
    </message>
    <message id="feedback_subject">
        <source>App Feedback</source>
        <translation>Commentaires sur l'application</translation>
    </message>
    <message id="feedback_open_email_failed">
        <source>Could not open email app</source>
        <translation>Impossible d'ouvrir l'application de messagerie</translation>
    </message>
    <message id="feedback_body">
        <source>App Version: @version   ID: @deviceId

Please describe your issue below:
</source>
        <translation>Version de l'application : @version   ID : @deviceId

Veuillez décrire votre problème ci-dessous :
</translation>
    </message>
    <message id="private_title">
        <source>Your privacy comes first</source>
        <translation>Votre vie privée avant tout</translation>
    </message>
    <message id="private_read_more">
        <source>Read more here: </source>
        <translation>En savoir plus ici : </translation>
    </message>
    <message id="private_policy">
        <source>Privacy Policy</source>
        <translation>Politique de confidentialité</translation>
    </message>
    <message id="private_agree">
        <source>Agree and Continue</source>
        <translation>Accepter et continuer</translation>
    </message>
    <message id="private_content">
        <source>Welcome to TarnwickVPN. Your privacy comes first in everything we build, and we want you to know exactly how your information is handled before you start.

What we never collect: we do not record your IP address, your browsing history, your DNS requests or any other online activity. We do not track you across apps or websites, and we never sell or share your data with anyone.

What we may collect: your device type, your operating system and app version, your region at country level, and anonymous performance data such as the connection success rate. We use this information only to keep your connections stable and fast, to diagnose crashes, and to make sure the app works properly on all of your devices.

If you give us your email address, it is used only to sign you in or to recover your purchases. Payments are handled by Apple or Google; we never store your payment details.

We keep no logs of your activity.

By pressing "Agree and Continue", you confirm that you have read and accept our Privacy Policy.</source>
        <translation>Bienvenue sur TarnwickVPN. Votre vie privée passe avant tout dans tout ce que nous concevons, et nous tenons à vous expliquer clairement comment vos informations sont traitées avant que vous ne commenciez.

Ce que nous ne collectons jamais : nous n'enregistrons ni votre adresse IP, ni votre historique de navigation, ni vos requêtes DNS, ni aucune autre activité en ligne. Nous ne vous suivons pas d'une application ou d'un site web à l'autre, et nous ne vendons ni ne partageons jamais vos données avec qui que ce soit.

Ce que nous pouvons collecter : le type de votre appareil, la version de votre système d'exploitation et de l'application, votre région à l'échelle du pays, ainsi que des données de performance anonymes, comme le taux de réussite des connexions. Nous utilisons ces informations uniquement pour garantir des connexions stables et rapides, diagnostiquer les plantages et assurer le bon fonctionnement de l'application sur tous vos appareils.

Si vous nous communiquez votre adresse e-mail, elle sert uniquement à vous connecter ou à restaurer vos achats. Les paiements sont gérés par Apple ou Google ; nous ne conservons jamais vos données de paiement.

Nous ne conservons aucun journal de votre activité.

En cliquant sur « Accepter et continuer », vous confirmez avoir lu et accepté notre Politique de confidentialité.</translation>
    </message>
    <message id="user_center_account_login_failed">
        <source>Login Failed</source>
        <translation>Échec de la connexion</translation>
    </message>
    <message id="user_center_account_delete_account_failed">
        <source>Account deletion failed</source>
        <translation>Échec de la suppression du compte</translation>
    </message>
    <message id="subscription_week">
        <source>/week</source>
        <translation>/semaine</translation>
    </message>
    <message id="subscription_save">
        <source>Save @rate%</source>
        <translation>Économisez @rate %</translation>
    </message>
    <message id="subscription_most_popular">
        <source>Most popular</source>
        <translation>Le plus populaire</translation>
    </message>
    <message id="subscription_best_value">
        <source>Best value</source>
        <translation>Meilleure offre</translation>
    </message>
    <message id="subscription_optional">
        <source>Optional</source>
        <translation>Facultatif</translation>
    </message>
    <message id="feedback_hint">
        <source>Please describe your issue here...</source>
        <translation>Veuillez décrire votre problème ici...</translation>
    </message>
    <message id="feedback_send">
        <source>Send Feedback</source>
        <translation>Envoyer le commentaire</translation>
    </message>
    <message id="user_center_copy_diagnostics">
        <source>Copy diagnostics</source>
        <translation>Copier le diagnostic</translation>
    </message>
    <message id="user_center_copy_diagnostics_tips">
        <source>A short report for support: versions, the tunnel's state and the latest log lines, with tokens, codes and your email address removed.</source>
        <translation>Un court rapport pour l'assistance : versions, état du tunnel et dernières lignes du journal, sans jetons, codes ni adresse e-mail.</translation>
    </message>
    <message id="user_center_diagnostics_copied">
        <source>Diagnostics copied to the clipboard</source>
        <translation>Diagnostic copié dans le presse-papiers</translation>
    </message>
    <message id="feedback_diagnostics_title">
        <source>Include diagnostics?</source>
        <translation>Joindre le diagnostic ?</translation>
    </message>
    <message id="feedback_diagnostics_tips">
        <source>The mail can carry a short report for support: versions, the tunnel's state and the latest log lines, with tokens, codes and your email address removed.</source>
        <translation>Le message peut contenir un court rapport pour l'assistance : versions, état du tunnel et dernières lignes du journal, sans jetons, codes ni adresse e-mail.</translation>
    </message>
    <message id="feedback_without_diagnostics">
        <source>Mail only</source>
        <translation>Message seul</translation>
    </message>
    <message id="feedback_with_diagnostics">
        <source>Include</source>
        <translation>Joindre</translation>
    </message>
    <message id="system_proxy_manual_title">
        <source>Point your applications at Tarnwick VPN</source>
        <translation>Dirigez vos applications vers Tarnwick VPN</translation>
    </message>
    <message id="system_proxy_manual_hint">
        <source>This desktop's proxy settings could not be set. To send an application's traffic through the tunnel, set its proxy to SOCKS5 127.0.0.1:10801 or HTTP 127.0.0.1:10808.</source>
        <translation>Les réglages de proxy de ce bureau n'ont pas pu être modifiés. Pour faire passer le trafic d'une application par le tunnel, réglez son proxy sur SOCKS5 127.0.0.1:10801 ou HTTP 127.0.0.1:10808.</translation>
    </message>
    <message id="system_proxy_manual_ok">
        <source>Got it</source>
        <translation>J'ai compris</translation>
    </message>
    <!-- The tray icon's menu and the desktop's notifications. -->
    <message id="tray_connect">
        <source>Connect</source>
        <translation>Se connecter</translation>
    </message>
    <message id="tray_disconnect">
        <source>Disconnect</source>
        <translation>Se déconnecter</translation>
    </message>
    <message id="tray_location">
        <source>Location: @location</source>
        <translation>Emplacement : @location</translation>
    </message>
    <message id="tray_open">
        <source>Open Tarnwick VPN</source>
        <translation>Ouvrir Tarnwick VPN</translation>
    </message>
    <message id="tray_launch_at_login">
        <source>Launch at login</source>
        <translation>Lancer à l’ouverture de session</translation>
    </message>
    <message id="tray_system_proxy">
        <source>Set the system proxy when connected</source>
        <translation>Définir le proxy du système une fois connecté</translation>
    </message>
    <message id="tray_quit">
        <source>Quit</source>
        <translation>Quitter</translation>
    </message>
    <message id="tray_launch_at_login_failed">
        <source>Launch at login could not be changed: @error</source>
        <translation>Impossible de modifier le lancement à l’ouverture de session : @error</translation>
    </message>
    <message id="notify_connected_title">
        <source>Connected</source>
        <translation>Connecté</translation>
    </message>
    <message id="notify_connected_body">
        <source>Your traffic now goes through @location.</source>
        <translation>Votre trafic passe maintenant par @location.</translation>
    </message>
    <message id="notify_dropped_title">
        <source>Disconnected</source>
        <translation>Déconnecté</translation>
    </message>
    <message id="notify_subscription_ending_title">
        <source>Your subscription ends soon</source>
        <translation>Votre abonnement se termine bientôt</translation>
    </message>
    <message id="notify_subscription_ending_body">
        <source>Less than 24 hours left: @timeLeft</source>
        <translation>Il reste moins de 24 heures : @timeLeft</translation>
    </message>
    <message id="tray_connect_on_start">
        <source>Connect when Tarnwick VPN starts</source>
        <translation>Se connecter au démarrage de Tarnwick VPN</translation>
    </message>
    <message id="notify_reconnected_title">
        <source>Reconnected</source>
        <translation>Reconnecté</translation>
    </message>
    <message id="notify_reconnected_after_wake">
        <source>Reconnected after the computer woke up.</source>
        <translation>Reconnecté après la sortie de veille de l’ordinateur.</translation>
    </message>
    <message id="notify_reconnected_after_network">
        <source>Reconnected after the network changed.</source>
        <translation>Reconnecté après le changement de réseau.</translation>
    </message>
    <message id="reconnect_failed">
        <source>Could not reconnect: @error</source>
        <translation>Impossible de se reconnecter : @error</translation>
    </message>
    <message id="reconnect_no_answer">
        <source>the server did not answer in time.</source>
        <translation>le serveur n’a pas répondu à temps.</translation>
    </message>
    <message id="tunnel_service_stopped">
        <source>Tunnel service stopped</source>
        <translation>Service de tunnel arrêté</translation>
    </message>
    <message id="tunnel_service_not_installed">
        <source>The tunnel service is not installed</source>
        <translation>Le service de tunnel n'est pas installé</translation>
    </message>
    <message id="tunnel_service_start_failed">
        <source>The tunnel service could not be started</source>
        <translation>Le service de tunnel n'a pas pu être lancé</translation>
    </message>
    <message id="tunnel_service_not_started">
        <source>The tunnel service did not start</source>
        <translation>Le service de tunnel n'a pas démarré</translation>
    </message>
    <message id="tunnel_service_no_answer">
        <source>The tunnel service did not answer "@request" in time</source>
        <translation>Le service de tunnel n'a pas répondu à « @request » à temps</translation>
    </message>
    <message id="tunnel_service_foreign_channel">
        <source>The tunnel service's channel is held by another user</source>
        <translation>Le canal du service de tunnel est détenu par un autre utilisateur</translation>
    </message>
    <message id="tunnel_service_unreadable_status">
        <source>The tunnel service sent an unreadable status</source>
        <translation>Le service de tunnel a envoyé un état illisible</translation>
    </message>
    <message id="accessible_back">
        <source>Back</source>
        <translation>Retour</translation>
    </message>
    <message id="accessible_subscription">
        <source>Subscription</source>
        <translation>Abonnement</translation>
    </message>
    <message id="accessible_code_digit">
        <source>Code digit @number</source>
        <translation>Chiffre @number du code</translation>
    </message>
    <message id="traffic_page_name">
        <source>Traffic</source>
        <translation>Trafic</translation>
    </message>
    <message id="traffic_summary">
        <source>Sending @up, receiving @down</source>
        <translation>Envoi @up, réception @down</translation>
    </message>
    <message id="traffic_open_details">
        <source>Shows what the tunnel carries</source>
        <translation>Affiche le trafic du tunnel</translation>
    </message>
    <message id="traffic_connected_since">
        <source>Connected since</source>
        <translation>Connecté depuis</translation>
    </message>
    <message id="traffic_server">
        <source>Connected to</source>
        <translation>Connecté à</translation>
    </message>
    <message id="traffic_sent">
        <source>Sent</source>
        <translation>Envoyé</translation>
    </message>
    <message id="traffic_received">
        <source>Received</source>
        <translation>Reçu</translation>
    </message>
    <message id="traffic_graph_name">
        <source>Speed over the last minute</source>
        <translation>Débit de la dernière minute</translation>
    </message>
    <message id="traffic_graph_now">
        <source>now</source>
        <translation>maintenant</translation>
    </message>
    <message id="traffic_graph_minute_ago">
        <source>1 min ago</source>
        <translation>il y a 1 min</translation>
    </message>
    <message id="traffic_up_legend">
        <source>Sending</source>
        <translation>Envoi</translation>
    </message>
    <message id="traffic_down_legend">
        <source>Receiving</source>
        <translation>Réception</translation>
    </message>
    <message id="tray_full_device">
        <source>Full-device mode</source>
        <translation>Mode appareil entier</translation>
    </message>
    <message id="user_center_settings">
        <source>Settings</source>
        <translation>Réglages</translation>
    </message>
    <message id="settings_full_device_tips">
        <source>All of this computer's traffic and DNS go through the tunnel. Asks for permission once.</source>
        <translation>Tout le trafic et le DNS de cet ordinateur passent par le tunnel. L’autorisation n’est demandée qu’une fois.</translation>
    </message>
    <message id="settings_kill_switch">
        <source>Block the internet if the tunnel drops</source>
        <translation>Bloquer Internet si le tunnel tombe</translation>
    </message>
    <message id="settings_next_connect">
        <source>Changes apply at the next connect.</source>
        <translation>Les changements s’appliquent à la prochaine connexion.</translation>
    </message>
    <message id="main_full_device_badge">
        <source>Full device</source>
        <translation>Appareil entier</translation>
    </message>
    <message id="main_blocked">
        <source>The internet is blocked because the tunnel dropped.</source>
        <translation>Internet est bloqué car le tunnel est tombé.</translation>
    </message>
    <message id="main_unblock">
        <source>Unblock</source>
        <translation>Débloquer</translation>
    </message>
</context>
</TS>

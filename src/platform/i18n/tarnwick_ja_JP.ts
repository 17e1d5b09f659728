<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ja_JP" sourcelanguage="en_US">
<context>
    <name></name>
    <message id="loading_preprocessing">
        <source>Loading configuration...</source>
        <translation>設定を読み込んでいます...</translation>
    </message>
    <message id="loading_completed">
        <source>Initing...</source>
        <translation>初期化しています...</translation>
    </message>
    <message id="loading_ready">
        <source>Ready~</source>
        <translation>準備完了~</translation>
    </message>
    <message id="server_list_network_error">
        <source>Failed to get server list, please check your network</source>
        <translation>サーバーリストを取得できませんでした。ネットワーク接続を確認してください</translation>
    </message>
    <message id="device_info_network_error">
        <source>Failed to get user information, please check your network</source>
        <translation>ユーザー情報を取得できませんでした。ネットワーク接続を確認してください</translation>
    </message>
    <message id="main_time_left">
        <source>Time left</source>
        <translation>残り時間</translation>
    </message>
    <message id="main_time_left_day">
        <source>{day} day {hour}:{minute}:{second}</source>
        <translation>{day}日 {hour}:{minute}:{second}</translation>
    </message>
    <message id="main_time_left_hour">
        <source>{hour}:{minute}:{second}</source>
        <translation>{hour}:{minute}:{second}</translation>
    </message>
    <message id="main_pux_btn_waiting">
        <source>Waiting to connect</source>
        <translation>接続待機中</translation>
    </message>
    <message id="main_pux_btn_connecting">
        <source>Connecting...</source>
        <translation>接続中...</translation>
    </message>
    <message id="main_pux_btn_connected">
        <source>Connected ✅</source>
        <translation>接続済み ✅</translation>
    </message>
    <message id="main_what_help_tips">
        <source>See what we can do for you!</source>
        <translation>私たちにできることをご覧ください！</translation>
    </message>
    <message id="location_page_name">
        <source>Location</source>
        <translation>ロケーション</translation>
    </message>
    <message id="location_search_hint">
        <source>Search by country or city</source>
        <translation>国名または都市名で検索</translation>
    </message>
    <message id="location_no_match">
        <source>No server matches</source>
        <translation>一致するサーバーはありません</translation>
    </message>
    <message id="location_section_favourites">
        <source>Favourites</source>
        <translation>お気に入り</translation>
    </message>
    <message id="location_section_recent">
        <source>Recently used</source>
        <translation>最近使用したサーバー</translation>
    </message>
    <message id="location_section_all">
        <source>All servers</source>
        <translation>すべてのサーバー</translation>
    </message>
    <message id="location_favourite_add">
        <source>Add to favourites</source>
        <translation>お気に入りに追加</translation>
    </message>
    <message id="location_favourite_remove">
        <source>Remove from favourites</source>
        <translation>お気に入りから削除</translation>
    </message>
    <message id="user_center_page_name">
        <source>User Center</source>
        <translation>ユーザーセンター</translation>
    </message>
    <message id="user_center_my_devices">
        <source>My Devices</source>
        <translation>マイデバイス</translation>
    </message>
    <message id="user_center_unbind">
        <source>UnBind</source>
        <translation>連携解除</translation>
    </message>
    <message id="user_center_sign_out">
        <source>Sign out</source>
        <translation>サインアウト</translation>
    </message>
    <message id="user_center_sign_in">
        <source>Sign in to use on multiple devices</source>
        <translation>サインインして複数のデバイスで利用</translation>
    </message>
    <message id="user_center_device_subscribing">
        <source>Subscribing</source>
        <translation>サブスクリプション利用中</translation>
    </message>
    <message id="user_center_device_sharing">
        <source>Sharing</source>
        <translation>共有中</translation>
    </message>
    <message id="user_center_device_unknown">
        <source>unknown</source>
        <translation>不明</translation>
    </message>
    <message id="user_center_device_logged_out">
        <source>Not logged in</source>
        <translation>未ログイン</translation>
    </message>
    <message id="user_center_account_not_sing_in">
        <source>Not logged in</source>
        <translation>未ログイン</translation>
    </message>
    <message id="user_center_account_not_unBind_success">
        <source>UnBind success</source>
        <translation>連携を解除しました</translation>
    </message>
    <message id="user_center_account_not_unBind_failed">
        <source>UnBind failed</source>
        <translation>連携解除に失敗しました</translation>
    </message>
    <message id="user_center_account_sign_in_to_share">
        <source>Log in to share time across multiple devices</source>
        <translation>ログインして複数のデバイスで時間を共有</translation>
    </message>
    <message id="user_center_account_subscribing">
        <source>Subscribing</source>
        <translation>サブスクリプション利用中</translation>
    </message>
    <message id="user_center_account_not_subscribing">
        <source>no Subscribing</source>
        <translation>サブスクリプション未加入</translation>
    </message>
    <message id="user_center_account_login_email_form_error">
        <source>code must be 6 digits</source>
        <translation>コードは6桁で入力してください</translation>
    </message>
    <message id="user_center_account_login_email_title">
        <source>Email Login</source>
        <translation>メールでログイン</translation>
    </message>
    <message id="user_center_account_login_email_tips">
        <source>Share with email</source>
        <translation>メールで共有</translation>
    </message>
    <message id="user_center_account_login_email_text">
        <source>email</source>
        <translation>メール</translation>
    </message>
    <message id="user_center_account_login_email_hint">
        <source>Enter your email</source>
        <translation>メールアドレスを入力</translation>
    </message>
    <message id="user_center_account_login_email_from_error">
        <source>The email format is incorrect</source>
        <translation>メールアドレスの形式が正しくありません</translation>
    </message>
    <message id="user_center_account_login_qr_code_title">
        <source>Verification Code</source>
        <translation>認証コード</translation>
    </message>
    <message id="user_center_account_login_qr_code_tips">
        <source>Enter the 6-digit code sent to your email</source>
        <translation>メールに送信された6桁のコードを入力してください</translation>
    </message>
    <message id="user_center_account_login_qr_code_resend">
        <source>Didn't receive the code? Resend</source>
        <translation>コードが届きませんか？再送信</translation>
    </message>
    <message id="user_center_account_login_qr_code_resend_time_left">
        <source>Resend </source>
        <translation>再送信 </translation>
    </message>
    <message id="user_center_account_get_time_by_account">
        <source>The device time has been shared to the account </source>
        <translation>デバイスの時間は次のアカウントに共有されています: </translation>
    </message>
    <message id="user_center_account_get_time_by_device">
        <source>Time has been shared from the account </source>
        <translation>次のアカウントから時間が共有されています: </translation>
    </message>
    <message id="user_center_account_no_login">
        <source>Not logged in, cannot do this</source>
        <translation>ログインしていないため、この操作はできません</translation>
    </message>
    <message id="user_center_account_unbind_device_title">
        <source>Unbind Device</source>
        <translation>デバイスの連携解除</translation>
    </message>
    <message id="user_center_account_unbind_device_tips">
        <source>Do you want to unbind this device? After unbinding, it cannot be used during shared time</source>
        <translation>このデバイスの連携を解除しますか？解除すると、共有時間中はこのデバイスを利用できなくなります</translation>
    </message>
    <message id="user_center_account_delete_account_title">
        <source>Delete Account</source>
        <translation>アカウントを削除</translation>
    </message>
    <message id="user_center_account_pl_delete_account">
        <source>DeleteAccount</source>
        <translation>アカウント削除</translation>
    </message>
    <message id="user_center_account_delete_account_tips">
        <source>Do you want to delete the account? After deletion, all bindings and shares will become invalid</source>
        <translation>アカウントを削除しますか？削除すると、すべての連携と共有が無効になります</translation>
    </message>
    <message id="user_center_account_delete_account_success">
        <source>Account deleted successfully</source>
        <translation>アカウントを削除しました</translation>
    </message>
    <message id="user_center_account_login_qr_code_confirm">
        <source>confirm</source>
        <translation>確認</translation>
    </message>
    <message id="continue">
        <source>continue</source>
        <translation>続ける</translation>
    </message>
    <message id="subscription_title">
        <source>❤️Unlock All Content.❤️</source>
        <translation>❤️すべてのコンテンツを解放。❤️</translation>
    </message>
    <message id="subscription_secured_by_apple">
        <source>✅Secured by Apple Store.Cancel AnyTime.Auto Renews.</source>
        <translation>✅Apple Storeで安全に決済。いつでもキャンセル可能。自動更新。</translation>
    </message>
    <message id="subscription_privacy_policy">
        <source>Privacy Policy</source>
        <translation>プライバシーポリシー</translation>
    </message>
    <message id="subscription_restore">
        <source>Restore</source>
        <translation>購入を復元</translation>
    </message>
    <message id="subscription_terms_of_use">
        <source>Terms of Use</source>
        <translation>利用規約</translation>
    </message>
    <message id="subscription_review_dev_team_comment">
        <source>😱 Bro, our new design = super fast ⚡️, no matter where you are in the world!</source>
        <translation>😱 ねえ、新しいデザイン = 超高速 ⚡️、世界のどこにいても！</translation>
    </message>
    <message id="subscription_review_boss_comment">
        <source>😎 Give it a go — you’ll love it!  Stops anyone from seeing your online identity.💪</source>
        <translation>😎 ぜひ試してみて。きっと気に入りますよ！  あなたのオンライン上の身元を誰にも見られません。💪</translation>
    </message>
    <message id="subscription_review_testing_team_comment">
        <source>✅ Mac, iPhone , iPad, Windows &amp; Android — TarnwickVPN , All Covered!</source>
        <translation>✅ Mac、iPhone、iPad、Windows、Android — TarnwickVPNがすべてに対応！</translation>
    </message>
    <message id="subscription_platform_unsupported_title">
        <source>Platform Subscription Unsupported</source>
        <translation>このプラットフォームはサブスクリプションに対応していません</translation>
    </message>
    <message id="subscription_platform_unsupported_message">
        <source>Subscription is not available on this platform. Please subscribe using iOS or macOS, then sync your account to enable access here.</source>
        <translation>このプラットフォームではサブスクリプションをご利用いただけません。iOSまたはmacOSでご購入のうえ、アカウントを同期すると、こちらでもご利用いただけます。</translation>
    </message>
    <message id="subscription_platform_unsupported_button_ok">
        <source>Got it</source>
        <translation>了解</translation>
    </message>
    <message id="what_you_want_script_title">
        <source>Setting up for you</source>
        <translation>セットアップしています</translation>
    </message>
    <message id="what_you_want_script_select_match_server">
        <source>@step. Selecting matching servers...</source>
        <translation>@step. 条件に合うサーバーを選択しています...</translation>
    </message>
    <message id="what_you_want_script_select_not_match_server_found">
        <source>@step. ❌Switch failed, no matching server found</source>
        <translation>@step. ❌切り替えに失敗しました。条件に合うサーバーが見つかりません</translation>
    </message>
    <message id="what_you_want_script_select_change_server">
        <source>@step. Switching to @serverName for you...</source>
        <translation>@step. @serverName に切り替えています...</translation>
    </message>
    <message id="what_you_want_script_select_change_error">
        <source>@step. ❌Failed to switch services @error</source>
        <translation>@step. ❌サービスの切り替えに失敗しました @error</translation>
    </message>
    <message id="what_you_want_script_select_complete">
        <source>@step. Successfully switched to server</source>
        <translation>@step. サーバーの切り替えに成功しました</translation>
    </message>
    <message id="what_you_want_script_all_done">
        <source>@step. ✅All done, you can start browsing</source>
        <translation>@step. ✅完了しました。ブラウジングを始められます</translation>
    </message>
    <message id="what_you_want_watch_uk_step_opening">
        <source>🎬 Opening Netflix ...</source>
        <translation>🎬 Netflixを開いています...</translation>
    </message>
    <message id="what_you_want_watch_uk_step_launched">
        <source>🌍 Redirected to Netflix, enjoy watching!</source>
        <translation>🌍 Netflixに移動しました。視聴をお楽しみください！</translation>
    </message>
    <message id="what_you_want_watch_uk_step_failed">
        <source>❌ Failed to open Netflix, please visit {url} manually</source>
        <translation>❌ Netflixを開けませんでした。{url} に手動でアクセスしてください</translation>
    </message>
    <message id="confirm">
        <source>Confirm</source>
        <translation>確認</translation>
    </message>
    <message id="cancel">
        <source>Cancel</source>
        <translation>キャンセル</translation>
    </message>
    <message id="title_what_you_want">
        <source>Your Smart Helper</source>
        <translation>スマートアシスタント</translation>
    </message>
    <message id="what_you_want_lazy_plan_title">
        <source>Lazy Plan</source>
        <translation>おまかせプラン</translation>
    </message>
    <message id="what_you_want_lazy_plan_subtitle">
        <source>Just one tap to complete the setup automatically.</source>
        <translation>ワンタップで自動的にセットアップが完了します。</translation>
    </message>
    <message id="what_you_want_option_remove_verification">
        <source>I want to watch videos without id leak</source>
        <translation>身元を明かさずに動画を見たい</translation>
    </message>
    <message id="what_you_want_option_privacy_protection">
        <source>I'm on public Wi-Fi, I want privacy protection</source>
        <translation>公共Wi-Fiを使っているので、プライバシーを守りたい</translation>
    </message>
    <message id="what_you_want_option_travel_home_env">
        <source>I'm traveling, I need back my country for work</source>
        <translation>旅行中だけど、仕事のために自国の環境に接続したい</translation>
    </message>
    <message id="what_you_want_option_watch_uk_programs">
        <source>I want to watch UK streaming</source>
        <translation>イギリスのストリーミングを見たい</translation>
    </message>
    <message id="what_you_want_option_fastest_speed">
        <source>I just want the fastest speed</source>
        <translation>とにかく最速のスピードがほしい</translation>
    </message>
    <message id="what_you_want_option_multi_device">
        <source>I want to use multiple devices</source>
        <translation>複数のデバイスで使いたい</translation>
    </message>
    <message id="feedback_subject">
        <source>App Feedback</source>
        <translation>アプリへのフィードバック</translation>
    </message>
    <message id="feedback_open_email_failed">
        <source>Could not open email app</source>
        <translation>メールアプリを開けませんでした</translation>
    </message>
    <message id="feedback_body">
        <source>App Version: @version   ID: @deviceId

Please describe your issue below:
</source>
        <translation>アプリバージョン: @version   ID: @deviceId

問題の内容を以下にご記入ください:
</translation>
    </message>
    <message id="private_title">
        <source>Your privacy comes first</source>
        <translation>あなたのプライバシーを最優先に</translation>
    </message>
    <message id="private_read_more">
        <source>Read more here: </source>
        <translation>詳しくはこちら: </translation>
    </message>
    <message id="private_policy">
        <source>Privacy Policy</source>
        <translation>プライバシーポリシー</translation>
    </message>
    <message id="private_agree">
        <source>Agree and Continue</source>
        <translation>同意して続ける</translation>
    </message>
    <message id="private_content">
        <source>Welcome to TarnwickVPN. Your privacy comes first in everything we build, and we want you to know exactly how your information is handled before you start.

What we never collect: we do not record your IP address, your browsing history, your DNS requests or any other online activity. We do not track you across apps or websites, and we never sell or share your data with anyone.

What we may collect: your device type, your operating system and app version, your region at country level, and anonymous performance data such as the connection success rate. We use this information only to keep your connections stable and fast, to diagnose crashes, and to make sure the app works properly on all of your devices.

If you give us your email address, it is used only to sign you in or to recover your purchases. Payments are handled by Apple or Google; we never store your payment details.

We keep no logs of your activity.

By pressing "Agree and Continue", you confirm that you have read and accept our Privacy Policy.</source>
        <translation>TarnwickVPNへようこそ。私たちは、提供するすべてのサービスにおいてお客様のプライバシーを最優先に考えています。ご利用を始める前に、お客様の情報がどのように扱われるかをご説明します。

収集しない情報：IPアドレス、閲覧履歴、DNSリクエスト、その他のオンライン上の行動は一切記録しません。アプリやウェブサイトをまたいでお客様を追跡することはなく、データを販売したり第三者と共有したりすることも決してありません。

収集する場合がある情報：デバイスの種類、OSおよびアプリのバージョン、国単位の地域、接続成功率などの匿名のパフォーマンスデータ。これらの情報は、安定した高速な接続の維持、クラッシュの原因の診断、そしてすべてのデバイスでアプリが正常に動作するようにするためにのみ使用します。

メールアドレスをご提供いただいた場合は、サインインまたは購入の復元にのみ使用します。お支払いはAppleまたはGoogleによって処理され、当社が支払い情報を保存することはありません。

当社はお客様のアクティビティのログを一切保存しません。

「同意して続ける」を押すと、プライバシーポリシーを読み、その内容に同意したものとみなされます。</translation>
    </message>
    <message id="user_center_account_login_failed">
        <source>Login Failed</source>
        <translation>ログインに失敗しました</translation>
    </message>
    <message id="user_center_account_delete_account_failed">
        <source>Account deletion failed</source>
        <translation>アカウントの削除に失敗しました</translation>
    </message>
    <message id="subscription_week">
        <source>/week</source>
        <translation>/週</translation>
    </message>
    <message id="subscription_save">
        <source>Save @rate%</source>
        <translation>@rate%お得</translation>
    </message>
    <message id="subscription_most_popular">
        <source>Most popular</source>
        <translation>一番人気</translation>
    </message>
    <message id="subscription_best_value">
        <source>Best value</source>
        <translation>いちばんお得</translation>
    </message>
    <message id="subscription_optional">
        <source>Optional</source>
        <translation>オプション</translation>
    </message>
    <message id="feedback_hint">
        <source>Please describe your issue here...</source>
        <translation>問題の内容をここにご記入ください...</translation>
    </message>
    <message id="feedback_send">
        <source>Send Feedback</source>
        <translation>フィードバックを送信</translation>
    </message>
    <message id="user_center_copy_diagnostics">
        <source>Copy diagnostics</source>
        <translation>診断情報をコピー</translation>
    </message>
    <message id="user_center_copy_diagnostics_tips">
        <source>A short report for support: versions, the tunnel's state and the latest log lines, with tokens, codes and your email address removed.</source>
        <translation>サポート向けの短いレポート：バージョン、トンネルの状態、最新のログ行。トークン、コード、メールアドレスは除かれます。</translation>
    </message>
    <message id="user_center_diagnostics_copied">
        <source>Diagnostics copied to the clipboard</source>
        <translation>診断情報をクリップボードにコピーしました</translation>
    </message>
    <message id="feedback_diagnostics_title">
        <source>Include diagnostics?</source>
        <translation>診断情報を含めますか？</translation>
    </message>
    <message id="feedback_diagnostics_tips">
        <source>The mail can carry a short report for support: versions, the tunnel's state and the latest log lines, with tokens, codes and your email address removed.</source>
        <translation>メールにサポート向けの短いレポートを含められます：バージョン、トンネルの状態、最新のログ行。トークン、コード、メールアドレスは除かれます。</translation>
    </message>
    <message id="feedback_without_diagnostics">
        <source>Mail only</source>
        <translation>メールのみ</translation>
    </message>
    <message id="feedback_with_diagnostics">
        <source>Include</source>
        <translation>含める</translation>
    </message>
    <message id="system_proxy_manual_title">
        <source>Point your applications at Tarnwick VPN</source>
        <translation>アプリを Tarnwick VPN 経由にする</translation>
    </message>
    <message id="system_proxy_manual_hint">
        <source>This desktop's proxy settings could not be set. To send an application's traffic through the tunnel, set its proxy to SOCKS5 127.0.0.1:10801 or HTTP 127.0.0.1:10808.</source>
        <translation>このデスクトップのプロキシ設定を変更できませんでした。アプリの通信をトンネル経由にするには、そのアプリのプロキシを SOCKS5 127.0.0.1:10801 または HTTP 127.0.0.1:10808 に設定してください。</translation>
    </message>
    <message id="system_proxy_manual_ok">
        <source>Got it</source>
        <translation>了解</translation>
    </message>
    <!-- The tray icon's menu and the desktop's notifications. -->
    <message id="tray_connect">
        <source>Connect</source>
        <translation>接続</translation>
    </message>
    <message id="tray_disconnect">
        <source>Disconnect</source>
        <translation>切断</translation>
    </message>
    <message id="tray_location">
        <source>Location: @location</source>
        <translation>ロケーション: @location</translation>
    </message>
    <message id="tray_open">
        <source>Open Tarnwick VPN</source>
        <translation>Tarnwick VPN を開く</translation>
    </message>
    <message id="tray_launch_at_login">
        <source>Launch at login</source>
        <translation>ログイン時に起動</translation>
    </message>
    <message id="tray_system_proxy">
        <source>Set the system proxy when connected</source>
        <translation>接続中はシステムのプロキシを設定</translation>
    </message>
    <message id="tray_quit">
        <source>Quit</source>
        <translation>終了</translation>
    </message>
    <message id="tray_launch_at_login_failed">
        <source>Launch at login could not be changed: @error</source>
        <translation>ログイン時の起動を変更できませんでした: @error</translation>
    </message>
    <message id="notify_connected_title">
        <source>Connected</source>
        <translation>接続しました</translation>
    </message>
    <message id="notify_connected_body">
        <source>Your traffic now goes through @location.</source>
        <translation>通信は現在 @location を経由しています。</translation>
    </message>
    <message id="notify_dropped_title">
        <source>Disconnected</source>
        <translation>切断されました</translation>
    </message>
    <message id="notify_subscription_ending_title">
        <source>Your subscription ends soon</source>
        <translation>サブスクリプションがまもなく終了します</translation>
    </message>
    <message id="notify_subscription_ending_body">
        <source>Less than 24 hours left: @timeLeft</source>
        <translation>残り24時間未満です: @timeLeft</translation>
    </message>
    <message id="tray_connect_on_start">
        <source>Connect when Tarnwick VPN starts</source>
        <translation>Tarnwick VPN の起動時に接続</translation>
    </message>
    <message id="notify_reconnected_title">
        <source>Reconnected</source>
        <translation>再接続しました</translation>
    </message>
    <message id="notify_reconnected_after_wake">
        <source>Reconnected after the computer woke up.</source>
        <translation>コンピューターのスリープ解除後に再接続しました。</translation>
    </message>
    <message id="notify_reconnected_after_network">
        <source>Reconnected after the network changed.</source>
        <translation>ネットワークの変更後に再接続しました。</translation>
    </message>
    <message id="reconnect_failed">
        <source>Could not reconnect: @error</source>
        <translation>再接続できませんでした: @error</translation>
    </message>
    <message id="reconnect_no_answer">
        <source>the server did not answer in time.</source>
        <translation>サーバーが時間内に応答しませんでした。</translation>
    </message>
    <message id="tunnel_service_stopped">
        <source>Tunnel service stopped</source>
        <translation>トンネルサービスが停止しました</translation>
    </message>
    <message id="tunnel_service_not_installed">
        <source>The tunnel service is not installed</source>
        <translation>トンネルサービスがインストールされていません</translation>
    </message>
    <message id="tunnel_service_start_failed">
        <source>The tunnel service could not be started</source>
        <translation>トンネルサービスを起動できませんでした</translation>
    </message>
    <message id="tunnel_service_not_started">
        <source>The tunnel service did not start</source>
        <translation>トンネルサービスが起動しませんでした</translation>
    </message>
    <message id="tunnel_service_no_answer">
        <source>The tunnel service did not answer "@request" in time</source>
        <translation>トンネルサービスが「@request」に時間内に応答しませんでした</translation>
    </message>
    <message id="tunnel_service_foreign_channel">
        <source>The tunnel service's channel is held by another user</source>
        <translation>トンネルサービスのチャネルは別のユーザーが使用しています</translation>
    </message>
    <message id="tunnel_service_unreadable_status">
        <source>The tunnel service sent an unreadable status</source>
        <translation>トンネルサービスから読み取れない状態が送られました</translation>
    </message>
    <message id="accessible_back">
        <source>Back</source>
        <translation>戻る</translation>
    </message>
    <message id="accessible_subscription">
        <source>Subscription</source>
        <translation>サブスクリプション</translation>
    </message>
    <message id="accessible_code_digit">
        <source>Code digit @number</source>
        <translation>コードの@number桁目</translation>
    </message>
    <message id="traffic_page_name">
        <source>Traffic</source>
        <translation>通信量</translation>
    </message>
    <message id="traffic_summary">
        <source>Sending @up, receiving @down</source>
        <translation>送信 @up、受信 @down</translation>
    </message>
    <message id="traffic_open_details">
        <source>Shows what the tunnel carries</source>
        <translation>トンネルの通信量を表示します</translation>
    </message>
    <message id="traffic_connected_since">
        <source>Connected since</source>
        <translation>接続開始</translation>
    </message>
    <message id="traffic_server">
        <source>Connected to</source>
        <translation>接続先</translation>
    </message>
    <message id="traffic_sent">
        <source>Sent</source>
        <translation>送信済み</translation>
    </message>
    <message id="traffic_received">
        <source>Received</source>
        <translation>受信済み</translation>
    </message>
    <message id="traffic_graph_name">
        <source>Speed over the last minute</source>
        <translation>直近1分間の速度</translation>
    </message>
    <message id="traffic_graph_now">
        <source>now</source>
        <translation>現在</translation>
    </message>
    <message id="traffic_graph_minute_ago">
        <source>1 min ago</source>
        <translation>1分前</translation>
    </message>
    <message id="traffic_up_legend">
        <source>Sending</source>
        <translation>送信</translation>
    </message>
    <message id="traffic_down_legend">
        <source>Receiving</source>
        <translation>受信</translation>
    </message>
    <message id="tray_full_device">
        <source>Full-device mode</source>
        <translation>デバイス全体モード</translation>
    </message>
    <message id="user_center_settings">
        <source>Settings</source>
        <translation>設定</translation>
    </message>
    <message id="settings_full_device_tips">
        <source>All of this computer's traffic and DNS go through the tunnel. Asks for permission once.</source>
        <translation>このコンピューターのすべての通信と DNS がトンネルを通ります。許可を求めるのは最初の一度だけです。</translation>
    </message>
    <message id="settings_kill_switch">
        <source>Block the internet if the tunnel drops</source>
        <translation>トンネルが切れたらインターネットを遮断</translation>
    </message>
    <message id="settings_next_connect">
        <source>Changes apply at the next connect.</source>
        <translation>変更は次回の接続から適用されます。</translation>
    </message>
    <message id="main_full_device_badge">
        <source>Full device</source>
        <translation>デバイス全体</translation>
    </message>
    <message id="main_blocked">
        <source>The internet is blocked because the tunnel dropped.</source>
        <translation>トンネルが切れたため、インターネットは遮断されています。</translation>
    </message>
    <message id="main_unblock">
        <source>Unblock</source>
        <translation>遮断を解除</translation>
    </message>
</context>
</TS>

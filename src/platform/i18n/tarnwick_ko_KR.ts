<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ko_KR" sourcelanguage="en_US">
<context>
    <name></name>
    <message id="loading_preprocessing">
        <source>Loading configuration...</source>
        <translation>설정을 불러오는 중...</translation>
    </message>
    <message id="loading_completed">
        <source>Initing...</source>
        <translation>초기화 중...</translation>
    </message>
    <message id="loading_ready">
        <source>Ready~</source>
        <translation>준비 완료~</translation>
    </message>
    <message id="server_list_network_error">
        <source>Failed to get server list, please check your network</source>
        <translation>서버 목록을 가져오지 못했습니다. 네트워크 연결을 확인해 주세요</translation>
    </message>
    <message id="device_info_network_error">
        <source>Failed to get user information, please check your network</source>
        <translation>사용자 정보를 가져오지 못했습니다. 네트워크 연결을 확인해 주세요</translation>
    </message>
    <message id="main_time_left">
        <source>Time left</source>
        <translation>남은 시간</translation>
    </message>
    <message id="main_time_left_day">
        <source>{day} day {hour}:{minute}:{second}</source>
        <translation>{day}일 {hour}:{minute}:{second}</translation>
    </message>
    <message id="main_time_left_hour">
        <source>{hour}:{minute}:{second}</source>
        <translation>{hour}:{minute}:{second}</translation>
    </message>
    <message id="main_pux_btn_waiting">
        <source>Waiting to connect</source>
        <translation>연결 대기 중</translation>
    </message>
    <message id="main_pux_btn_connecting">
        <source>Connecting...</source>
        <translation>연결 중...</translation>
    </message>
    <message id="main_pux_btn_connected">
        <source>Connected ✅</source>
        <translation>연결됨 ✅</translation>
    </message>
    <message id="main_what_help_tips">
        <source>See what we can do for you!</source>
        <translation>저희가 도와드릴 수 있는 일을 확인해 보세요!</translation>
    </message>
    <message id="location_page_name">
        <source>Location</source>
        <translation>위치</translation>
    </message>
    <message id="location_search_hint">
        <source>Search by country or city</source>
        <translation>국가 또는 도시로 검색</translation>
    </message>
    <message id="location_no_match">
        <source>No server matches</source>
        <translation>일치하는 서버가 없습니다</translation>
    </message>
    <message id="location_section_favourites">
        <source>Favourites</source>
        <translation>즐겨찾기</translation>
    </message>
    <message id="location_section_recent">
        <source>Recently used</source>
        <translation>최근 사용</translation>
    </message>
    <message id="location_section_all">
        <source>All servers</source>
        <translation>모든 서버</translation>
    </message>
    <message id="location_favourite_add">
        <source>Add to favourites</source>
        <translation>즐겨찾기에 추가</translation>
    </message>
    <message id="location_favourite_remove">
        <source>Remove from favourites</source>
        <translation>즐겨찾기에서 삭제</translation>
    </message>
    <message id="user_center_page_name">
        <source>User Center</source>
        <translation>사용자 센터</translation>
    </message>
    <message id="user_center_my_devices">
        <source>My Devices</source>
        <translation>내 기기</translation>
    </message>
    <message id="user_center_unbind">
        <source>UnBind</source>
        <translation>연결 해제</translation>
    </message>
    <message id="user_center_sign_out">
        <source>Sign out</source>
        <translation>로그아웃</translation>
    </message>
    <message id="user_center_sign_in">
        <source>Sign in to use on multiple devices</source>
        <translation>로그인하고 여러 기기에서 사용하기</translation>
    </message>
    <message id="user_center_device_subscribing">
        <source>Subscribing</source>
        <translation>구독 중</translation>
    </message>
    <message id="user_center_device_sharing">
        <source>Sharing</source>
        <translation>공유 중</translation>
    </message>
    <message id="user_center_device_unknown">
        <source>unknown</source>
        <translation>알 수 없음</translation>
    </message>
    <message id="user_center_device_logged_out">
        <source>Not logged in</source>
        <translation>로그인 안 됨</translation>
    </message>
    <message id="user_center_account_not_sing_in">
        <source>Not logged in</source>
        <translation>로그인 안 됨</translation>
    </message>
    <message id="user_center_account_not_unBind_success">
        <source>UnBind success</source>
        <translation>연결 해제 완료</translation>
    </message>
    <message id="user_center_account_not_unBind_failed">
        <source>UnBind failed</source>
        <translation>연결 해제 실패</translation>
    </message>
    <message id="user_center_account_sign_in_to_share">
        <source>Log in to share time across multiple devices</source>
        <translation>로그인하고 여러 기기에서 시간 공유하기</translation>
    </message>
    <message id="user_center_account_subscribing">
        <source>Subscribing</source>
        <translation>구독 중</translation>
    </message>
    <message id="user_center_account_not_subscribing">
        <source>no Subscribing</source>
        <translation>구독 안 함</translation>
    </message>
    <message id="user_center_account_login_email_form_error">
        <source>code must be 6 digits</source>
        <translation>코드는 6자리여야 합니다</translation>
    </message>
    <message id="user_center_account_login_email_title">
        <source>Email Login</source>
        <translation>이메일 로그인</translation>
    </message>
    <message id="user_center_account_login_email_tips">
        <source>Share with email</source>
        <translation>이메일로 공유</translation>
    </message>
    <message id="user_center_account_login_email_text">
        <source>email</source>
        <translation>이메일</translation>
    </message>
    <message id="user_center_account_login_email_hint">
        <source>Enter your email</source>
        <translation>이메일을 입력하세요</translation>
    </message>
    <message id="user_center_account_login_email_from_error">
        <source>The email format is incorrect</source>
        <translation>이메일 형식이 올바르지 않습니다</translation>
    </message>
    <message id="user_center_account_login_qr_code_title">
        <source>Verification Code</source>
        <translation>인증 코드</translation>
    </message>
    <message id="user_center_account_login_qr_code_tips">
        <source>Enter the 6-digit code sent to your email</source>
        <translation>이메일로 전송된 6자리 코드를 입력하세요</translation>
    </message>
    <message id="user_center_account_login_qr_code_resend">
        <source>Didn't receive the code? Resend</source>
        <translation>코드를 받지 못하셨나요? 재전송</translation>
    </message>
    <message id="user_center_account_login_qr_code_resend_time_left">
        <source>Resend </source>
        <translation>재전송 </translation>
    </message>
    <message id="user_center_account_get_time_by_account">
        <source>The device time has been shared to the account </source>
        <translation>기기 시간이 다음 계정에 공유되었습니다: </translation>
    </message>
    <message id="user_center_account_get_time_by_device">
        <source>Time has been shared from the account </source>
        <translation>다음 계정에서 시간이 공유되었습니다: </translation>
    </message>
    <message id="user_center_account_no_login">
        <source>Not logged in, cannot do this</source>
        <translation>로그인하지 않아 이 작업을 수행할 수 없습니다</translation>
    </message>
    <message id="user_center_account_unbind_device_title">
        <source>Unbind Device</source>
        <translation>기기 연결 해제</translation>
    </message>
    <message id="user_center_account_unbind_device_tips">
        <source>Do you want to unbind this device? After unbinding, it cannot be used during shared time</source>
        <translation>이 기기의 연결을 해제하시겠습니까? 해제하면 공유 시간 동안 이 기기를 사용할 수 없습니다</translation>
    </message>
    <message id="user_center_account_delete_account_title">
        <source>Delete Account</source>
        <translation>계정 삭제</translation>
    </message>
    <message id="user_center_account_pl_delete_account">
        <source>DeleteAccount</source>
        <translation>계정 삭제</translation>
    </message>
    <message id="user_center_account_delete_account_tips">
        <source>Do you want to delete the account? After deletion, all bindings and shares will become invalid</source>
        <translation>계정을 삭제하시겠습니까? 삭제하면 모든 연결과 공유가 무효화됩니다</translation>
    </message>
    <message id="user_center_account_delete_account_success">
        <source>Account deleted successfully</source>
        <translation>계정이 삭제되었습니다</translation>
    </message>
    <message id="user_center_account_login_qr_code_confirm">
        <source>confirm</source>
        <translation>확인</translation>
    </message>
    <message id="continue">
        <source>continue</source>
        <translation>계속</translation>
    </message>
    <message id="subscription_title">
        <source>❤️Unlock All Content.❤️</source>
        <translation>❤️모든 콘텐츠 잠금 해제.❤️</translation>
    </message>
    <message id="subscription_secured_by_apple">
        <source>✅Secured by Apple Store.Cancel AnyTime.Auto Renews.</source>
        <translation>✅Apple Store로 안전하게 결제. 언제든지 취소 가능. 자동 갱신.</translation>
    </message>
    <message id="subscription_privacy_policy">
        <source>Privacy Policy</source>
        <translation>개인정보 처리방침</translation>
    </message>
    <message id="subscription_restore">
        <source>Restore</source>
        <translation>복원</translation>
    </message>
    <message id="subscription_terms_of_use">
        <source>Terms of Use</source>
        <translation>이용약관</translation>
    </message>
    <message id="subscription_review_dev_team_comment">
        <source>😱 Bro, our new design = super fast ⚡️, no matter where you are in the world!</source>
        <translation>😱 친구, 새 디자인 = 초고속 ⚡️, 세계 어디에 있든 상관없어!</translation>
    </message>
    <message id="subscription_review_boss_comment">
        <source>😎 Give it a go — you’ll love it!  Stops anyone from seeing your online identity.💪</source>
        <translation>😎 한번 써 보세요. 분명 마음에 드실 거예요!  누구도 당신의 온라인 신원을 볼 수 없습니다.💪</translation>
    </message>
    <message id="subscription_review_testing_team_comment">
        <source>✅ Mac, iPhone , iPad, Windows &amp; Android — TarnwickVPN , All Covered!</source>
        <translation>✅ Mac, iPhone, iPad, Windows &amp; Android — TarnwickVPN 하나로 모두 지원!</translation>
    </message>
    <message id="subscription_platform_unsupported_title">
        <source>Platform Subscription Unsupported</source>
        <translation>이 플랫폼에서는 구독이 지원되지 않습니다</translation>
    </message>
    <message id="subscription_platform_unsupported_message">
        <source>Subscription is not available on this platform. Please subscribe using iOS or macOS, then sync your account to enable access here.</source>
        <translation>이 플랫폼에서는 구독할 수 없습니다. iOS 또는 macOS에서 구독한 후 계정을 동기화하면 여기에서도 이용할 수 있습니다.</translation>
    </message>
    <message id="subscription_platform_unsupported_button_ok">
        <source>Got it</source>
        <translation>확인했습니다</translation>
    </message>
    <message id="what_you_want_script_title">
        <source>Setting up for you</source>
        <translation>설정을 진행하는 중</translation>
    </message>
    <message id="what_you_want_script_select_match_server">
        <source>@step. Selecting matching servers...</source>
        <translation>@step. 조건에 맞는 서버를 선택하는 중...</translation>
    </message>
    <message id="what_you_want_script_select_not_match_server_found">
        <source>@step. ❌Switch failed, no matching server found</source>
        <translation>@step. ❌전환 실패, 조건에 맞는 서버를 찾을 수 없습니다</translation>
    </message>
    <message id="what_you_want_script_select_change_server">
        <source>@step. Switching to @serverName for you...</source>
        <translation>@step. @serverName(으)로 전환하는 중...</translation>
    </message>
    <message id="what_you_want_script_select_change_error">
        <source>@step. ❌Failed to switch services @error</source>
        <translation>@step. ❌서비스 전환 실패 @error</translation>
    </message>
    <message id="what_you_want_script_select_complete">
        <source>@step. Successfully switched to server</source>
        <translation>@step. 서버 전환에 성공했습니다</translation>
    </message>
    <message id="what_you_want_script_all_done">
        <source>@step. ✅All done, you can start browsing</source>
        <translation>@step. ✅모두 완료되었습니다. 이제 인터넷을 이용하세요</translation>
    </message>
    <message id="what_you_want_watch_uk_step_opening">
        <source>🎬 Opening Netflix ...</source>
        <translation>🎬 Netflix를 여는 중...</translation>
    </message>
    <message id="what_you_want_watch_uk_step_launched">
        <source>🌍 Redirected to Netflix, enjoy watching!</source>
        <translation>🌍 Netflix로 이동했습니다. 즐거운 시청 되세요!</translation>
    </message>
    <message id="what_you_want_watch_uk_step_failed">
        <source>❌ Failed to open Netflix, please visit {url} manually</source>
        <translation>❌ Netflix를 열 수 없습니다. {url}에 직접 방문해 주세요</translation>
    </message>
    <message id="confirm">
        <source>Confirm</source>
        <translation>확인</translation>
    </message>
    <message id="cancel">
        <source>Cancel</source>
        <translation>취소</translation>
    </message>
    <message id="title_what_you_want">
        <source>Your Smart Helper</source>
        <translation>스마트 도우미</translation>
    </message>
    <message id="what_you_want_lazy_plan_title">
        <source>Lazy Plan</source>
        <translation>간편 플랜</translation>
    </message>
    <message id="what_you_want_lazy_plan_subtitle">
        <source>Just one tap to complete the setup automatically.</source>
        <translation>한 번만 누르면 설정이 자동으로 완료됩니다.</translation>
    </message>
    <message id="what_you_want_option_remove_verification">
        <source>I want to watch videos without id leak</source>
        <translation>신원 노출 없이 동영상을 보고 싶어요</translation>
    </message>
    <message id="what_you_want_option_privacy_protection">
        <source>I'm on public Wi-Fi, I want privacy protection</source>
        <translation>공용 Wi-Fi를 사용 중이라 개인정보를 보호하고 싶어요</translation>
    </message>
    <message id="what_you_want_option_travel_home_env">
        <source>I'm traveling, I need back my country for work</source>
        <translation>여행 중인데 업무 때문에 우리나라로 연결해야 해요</translation>
    </message>
    <message id="what_you_want_option_watch_uk_programs">
        <source>I want to watch UK streaming</source>
        <translation>영국 스트리밍을 보고 싶어요</translation>
    </message>
    <message id="what_you_want_option_fastest_speed">
        <source>I just want the fastest speed</source>
        <translation>그냥 가장 빠른 속도를 원해요</translation>
    </message>
    <message id="what_you_want_option_multi_device">
        <source>I want to use multiple devices</source>
        <translation>여러 기기에서 사용하고 싶어요</translation>
    </message>
    <message id="feedback_subject">
        <source>App Feedback</source>
        <translation>앱 피드백</translation>
    </message>
    <message id="feedback_open_email_failed">
        <source>Could not open email app</source>
        <translation>이메일 앱을 열 수 없습니다</translation>
    </message>
    <message id="feedback_body">
        <source>App Version: @version   ID: @deviceId

Please describe your issue below:
</source>
        <translation>앱 버전: @version   ID: @deviceId

아래에 문제를 설명해 주세요:
</translation>
    </message>
    <message id="private_title">
        <source>Your privacy comes first</source>
        <translation>당신의 개인정보를 최우선으로</translation>
    </message>
    <message id="private_read_more">
        <source>Read more here: </source>
        <translation>자세히 보기: </translation>
    </message>
    <message id="private_policy">
        <source>Privacy Policy</source>
        <translation>개인정보 처리방침</translation>
    </message>
    <message id="private_agree">
        <source>Agree and Continue</source>
        <translation>동의하고 계속하기</translation>
    </message>
    <message id="private_content">
        <source>Welcome to TarnwickVPN. Your privacy comes first in everything we build, and we want you to know exactly how your information is handled before you start.

What we never collect: we do not record your IP address, your browsing history, your DNS requests or any other online activity. We do not track you across apps or websites, and we never sell or share your data with anyone.

What we may collect: your device type, your operating system and app version, your region at country level, and anonymous performance data such as the connection success rate. We use this information only to keep your connections stable and fast, to diagnose crashes, and to make sure the app works properly on all of your devices.

If you give us your email address, it is used only to sign you in or to recover your purchases. Payments are handled by Apple or Google; we never store your payment details.

We keep no logs of your activity.

By pressing "Agree and Continue", you confirm that you have read and accept our Privacy Policy.</source>
        <translation>TarnwickVPN에 오신 것을 환영합니다. 저희는 모든 서비스에서 사용자의 개인정보를 최우선으로 생각합니다. 시작하기 전에 사용자의 정보가 어떻게 처리되는지 정확히 알려 드리겠습니다.

수집하지 않는 정보: 저희는 IP 주소, 브라우징 기록, DNS 요청 및 기타 온라인 활동을 기록하지 않습니다. 앱이나 웹사이트를 넘나들며 사용자를 추적하지 않으며, 사용자의 데이터를 판매하거나 누구와도 공유하지 않습니다.

수집할 수 있는 정보: 기기 유형, 운영체제 및 앱 버전, 국가 단위의 지역, 연결 성공률과 같은 익명의 성능 데이터. 이 정보는 안정적이고 빠른 연결을 유지하고, 충돌 원인을 진단하며, 모든 기기에서 앱이 제대로 작동하도록 하는 목적으로만 사용됩니다.

이메일 주소를 제공하시는 경우, 해당 주소는 로그인 또는 구매 복원에만 사용됩니다. 결제는 Apple 또는 Google에서 처리하며, 저희는 결제 정보를 저장하지 않습니다.

저희는 사용자의 활동 로그를 전혀 보관하지 않습니다.

'동의하고 계속하기'를 누르면 개인정보 처리방침을 읽고 이에 동의한 것으로 간주됩니다.</translation>
    </message>
    <message id="user_center_account_login_failed">
        <source>Login Failed</source>
        <translation>로그인 실패</translation>
    </message>
    <message id="user_center_account_delete_account_failed">
        <source>Account deletion failed</source>
        <translation>계정 삭제 실패</translation>
    </message>
    <message id="subscription_week">
        <source>/week</source>
        <translation>/주</translation>
    </message>
    <message id="subscription_save">
        <source>Save @rate%</source>
        <translation>@rate% 할인</translation>
    </message>
    <message id="subscription_most_popular">
        <source>Most popular</source>
        <translation>가장 인기</translation>
    </message>
    <message id="subscription_best_value">
        <source>Best value</source>
        <translation>최고 가성비</translation>
    </message>
    <message id="subscription_optional">
        <source>Optional</source>
        <translation>선택 사항</translation>
    </message>
    <message id="feedback_hint">
        <source>Please describe your issue here...</source>
        <translation>여기에 문제를 설명해 주세요...</translation>
    </message>
    <message id="feedback_send">
        <source>Send Feedback</source>
        <translation>피드백 보내기</translation>
    </message>
    <message id="user_center_copy_diagnostics">
        <source>Copy diagnostics</source>
        <translation>진단 정보 복사</translation>
    </message>
    <message id="user_center_copy_diagnostics_tips">
        <source>A short report for support: versions, the tunnel's state and the latest log lines, with tokens, codes and your email address removed.</source>
        <translation>지원팀을 위한 짧은 보고서: 버전, 터널 상태, 최근 로그 줄. 토큰, 코드, 이메일 주소는 제거됩니다.</translation>
    </message>
    <message id="user_center_diagnostics_copied">
        <source>Diagnostics copied to the clipboard</source>
        <translation>진단 정보를 클립보드에 복사했습니다</translation>
    </message>
    <message id="feedback_diagnostics_title">
        <source>Include diagnostics?</source>
        <translation>진단 정보를 포함할까요?</translation>
    </message>
    <message id="feedback_diagnostics_tips">
        <source>The mail can carry a short report for support: versions, the tunnel's state and the latest log lines, with tokens, codes and your email address removed.</source>
        <translation>메일에 지원팀을 위한 짧은 보고서를 넣을 수 있습니다: 버전, 터널 상태, 최근 로그 줄. 토큰, 코드, 이메일 주소는 제거됩니다.</translation>
    </message>
    <message id="feedback_without_diagnostics">
        <source>Mail only</source>
        <translation>메일만</translation>
    </message>
    <message id="feedback_with_diagnostics">
        <source>Include</source>
        <translation>포함</translation>
    </message>
    <message id="system_proxy_manual_title">
        <source>Point your applications at Tarnwick VPN</source>
        <translation>앱이 Tarnwick VPN을 거치게 하기</translation>
    </message>
    <message id="system_proxy_manual_hint">
        <source>This desktop's proxy settings could not be set. To send an application's traffic through the tunnel, set its proxy to SOCKS5 127.0.0.1:10801 or HTTP 127.0.0.1:10808.</source>
        <translation>이 데스크톱의 프록시 설정을 변경하지 못했습니다. 앱의 트래픽이 터널을 거치게 하려면 앱의 프록시를 SOCKS5 127.0.0.1:10801 또는 HTTP 127.0.0.1:10808로 설정하세요.</translation>
    </message>
    <message id="system_proxy_manual_ok">
        <source>Got it</source>
        <translation>확인했습니다</translation>
    </message>
    <!-- The tray icon's menu and the desktop's notifications. -->
    <message id="tray_connect">
        <source>Connect</source>
        <translation>연결</translation>
    </message>
    <message id="tray_disconnect">
        <source>Disconnect</source>
        <translation>연결 해제</translation>
    </message>
    <message id="tray_location">
        <source>Location: @location</source>
        <translation>위치: @location</translation>
    </message>
    <message id="tray_open">
        <source>Open Tarnwick VPN</source>
        <translation>Tarnwick VPN 열기</translation>
    </message>
    <message id="tray_launch_at_login">
        <source>Launch at login</source>
        <translation>로그인 시 실행</translation>
    </message>
    <message id="tray_system_proxy">
        <source>Set the system proxy when connected</source>
        <translation>연결되면 시스템 프록시 설정</translation>
    </message>
    <message id="tray_quit">
        <source>Quit</source>
        <translation>종료</translation>
    </message>
    <message id="tray_launch_at_login_failed">
        <source>Launch at login could not be changed: @error</source>
        <translation>로그인 시 실행을 변경할 수 없습니다: @error</translation>
    </message>
    <message id="notify_connected_title">
        <source>Connected</source>
        <translation>연결됨</translation>
    </message>
    <message id="notify_connected_body">
        <source>Your traffic now goes through @location.</source>
        <translation>이제 트래픽이 @location을(를) 거쳐 전송됩니다.</translation>
    </message>
    <message id="notify_dropped_title">
        <source>Disconnected</source>
        <translation>연결 끊김</translation>
    </message>
    <message id="notify_subscription_ending_title">
        <source>Your subscription ends soon</source>
        <translation>구독이 곧 종료됩니다</translation>
    </message>
    <message id="notify_subscription_ending_body">
        <source>Less than 24 hours left: @timeLeft</source>
        <translation>24시간 미만 남았습니다: @timeLeft</translation>
    </message>
    <message id="tray_connect_on_start">
        <source>Connect when Tarnwick VPN starts</source>
        <translation>Tarnwick VPN 시작 시 연결</translation>
    </message>
    <message id="notify_reconnected_title">
        <source>Reconnected</source>
        <translation>다시 연결됨</translation>
    </message>
    <message id="notify_reconnected_after_wake">
        <source>Reconnected after the computer woke up.</source>
        <translation>컴퓨터가 절전 모드에서 깨어난 후 다시 연결되었습니다.</translation>
    </message>
    <message id="notify_reconnected_after_network">
        <source>Reconnected after the network changed.</source>
        <translation>네트워크가 바뀐 후 다시 연결되었습니다.</translation>
    </message>
    <message id="reconnect_failed">
        <source>Could not reconnect: @error</source>
        <translation>다시 연결할 수 없습니다: @error</translation>
    </message>
    <message id="reconnect_no_answer">
        <source>the server did not answer in time.</source>
        <translation>서버가 제시간에 응답하지 않았습니다.</translation>
    </message>
    <message id="tunnel_service_stopped">
        <source>Tunnel service stopped</source>
        <translation>터널 서비스가 중지되었습니다</translation>
    </message>
    <message id="tunnel_service_not_installed">
        <source>The tunnel service is not installed</source>
        <translation>터널 서비스가 설치되어 있지 않습니다</translation>
    </message>
    <message id="tunnel_service_start_failed">
        <source>The tunnel service could not be started</source>
        <translation>터널 서비스를 시작할 수 없습니다</translation>
    </message>
    <message id="tunnel_service_not_started">
        <source>The tunnel service did not start</source>
        <translation>터널 서비스가 시작되지 않았습니다</translation>
    </message>
    <message id="tunnel_service_no_answer">
        <source>The tunnel service did not answer "@request" in time</source>
        <translation>터널 서비스가 "@request"에 제때 응답하지 않았습니다</translation>
    </message>
    <message id="tunnel_service_foreign_channel">
        <source>The tunnel service's channel is held by another user</source>
        <translation>터널 서비스의 채널을 다른 사용자가 사용하고 있습니다</translation>
    </message>
    <message id="tunnel_service_unreadable_status">
        <source>The tunnel service sent an unreadable status</source>
        <translation>터널 서비스가 읽을 수 없는 상태를 보냈습니다</translation>
    </message>
    <message id="accessible_back">
        <source>Back</source>
        <translation>뒤로</translation>
    </message>
    <message id="accessible_subscription">
        <source>Subscription</source>
        <translation>구독</translation>
    </message>
    <message id="accessible_code_digit">
        <source>Code digit @number</source>
        <translation>코드 @number번째 자리</translation>
    </message>
    <message id="traffic_page_name">
        <source>Traffic</source>
        <translation>트래픽</translation>
    </message>
    <message id="traffic_summary">
        <source>Sending @up, receiving @down</source>
        <translation>보내기 @up, 받기 @down</translation>
    </message>
    <message id="traffic_open_details">
        <source>Shows what the tunnel carries</source>
        <translation>터널의 트래픽을 보여 줍니다</translation>
    </message>
    <message id="traffic_connected_since">
        <source>Connected since</source>
        <translation>연결 시작</translation>
    </message>
    <message id="traffic_server">
        <source>Connected to</source>
        <translation>연결 대상</translation>
    </message>
    <message id="traffic_sent">
        <source>Sent</source>
        <translation>보낸 데이터</translation>
    </message>
    <message id="traffic_received">
        <source>Received</source>
        <translation>받은 데이터</translation>
    </message>
    <message id="traffic_graph_name">
        <source>Speed over the last minute</source>
        <translation>최근 1분간 속도</translation>
    </message>
    <message id="traffic_graph_now">
        <source>now</source>
        <translation>지금</translation>
    </message>
    <message id="traffic_graph_minute_ago">
        <source>1 min ago</source>
        <translation>1분 전</translation>
    </message>
    <message id="traffic_up_legend">
        <source>Sending</source>
        <translation>보내기</translation>
    </message>
    <message id="traffic_down_legend">
        <source>Receiving</source>
        <translation>받기</translation>
    </message>
    <message id="tray_full_device">
        <source>Full-device mode</source>
        <translation>기기 전체 모드</translation>
    </message>
    <message id="user_center_settings">
        <source>Settings</source>
        <translation>설정</translation>
    </message>
    <message id="settings_full_device_tips">
        <source>All of this computer's traffic and DNS go through the tunnel. Asks for permission once.</source>
        <translation>이 컴퓨터의 모든 트래픽과 DNS가 터널을 거칩니다. 권한은 처음 한 번만 요청합니다.</translation>
    </message>
    <message id="settings_kill_switch">
        <source>Block the internet if the tunnel drops</source>
        <translation>터널이 끊기면 인터넷 차단</translation>
    </message>
    <message id="settings_next_connect">
        <source>Changes apply at the next connect.</source>
        <translation>변경 사항은 다음 연결부터 적용됩니다.</translation>
    </message>
    <message id="main_full_device_badge">
        <source>Full device</source>
        <translation>기기 전체</translation>
    </message>
    <message id="main_blocked">
        <source>The internet is blocked because the tunnel dropped.</source>
        <translation>터널이 끊겨 인터넷이 차단되었습니다.</translation>
    </message>
    <message id="main_unblock">
        <source>Unblock</source>
        <translation>차단 해제</translation>
    </message>
</context>
</TS>

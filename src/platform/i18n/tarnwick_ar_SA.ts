<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ar_SA" sourcelanguage="en_US">
<context>
    <name></name>
    <message id="loading_preprocessing">
        <source>Loading configuration...</source>
        <translation>جارٍ تحميل الإعدادات...</translation>
    </message>
    <message id="loading_completed">
        <source>Initing...</source>
        <translation>جارٍ التهيئة...</translation>
    </message>
    <message id="loading_ready">
        <source>Ready~</source>
        <translation>جاهز~</translation>
    </message>
    <message id="server_list_network_error">
        <source>Failed to get server list, please check your network</source>
        <translation>تعذّر الحصول على قائمة الخوادم، يُرجى التحقق من اتصال الشبكة</translation>
    </message>
    <message id="device_info_network_error">
        <source>Failed to get user information, please check your network</source>
        <translation>تعذّر الحصول على معلومات المستخدم، يُرجى التحقق من اتصال الشبكة</translation>
    </message>
    <message id="main_time_left">
        <source>Time left</source>
        <translation>الوقت المتبقي</translation>
    </message>
    <message id="main_time_left_day">
        <source>{day} day {hour}:{minute}:{second}</source>
        <translation>{day} يوم {hour}:{minute}:{second}</translation>
    </message>
    <message id="main_time_left_hour">
        <source>{hour}:{minute}:{second}</source>
        <translation>{hour}:{minute}:{second}</translation>
    </message>
    <message id="main_pux_btn_waiting">
        <source>Waiting to connect</source>
        <translation>في انتظار الاتصال</translation>
    </message>
    <message id="main_pux_btn_connecting">
        <source>Connecting...</source>
        <translation>جارٍ الاتصال...</translation>
    </message>
    <message id="main_pux_btn_connected">
        <source>Connected ✅</source>
        <translation>متصل ✅</translation>
    </message>
    <message id="main_what_help_tips">
        <source>See what we can do for you!</source>
        <translation>اكتشف ما يمكننا فعله من أجلك!</translation>
    </message>
    <message id="location_page_name">
        <source>Location</source>
        <translation>الموقع</translation>
    </message>
    <message id="location_search_hint">
        <source>Search by country or city</source>
        <translation>ابحث عن دولة أو مدينة</translation>
    </message>
    <message id="location_no_match">
        <source>No server matches</source>
        <translation>لا يوجد خادم مطابق</translation>
    </message>
    <message id="location_section_favourites">
        <source>Favourites</source>
        <translation>المفضلة</translation>
    </message>
    <message id="location_section_recent">
        <source>Recently used</source>
        <translation>المستخدمة مؤخرًا</translation>
    </message>
    <message id="location_section_all">
        <source>All servers</source>
        <translation>كل الخوادم</translation>
    </message>
    <message id="location_favourite_add">
        <source>Add to favourites</source>
        <translation>إضافة إلى المفضلة</translation>
    </message>
    <message id="location_favourite_remove">
        <source>Remove from favourites</source>
        <translation>إزالة من المفضلة</translation>
    </message>
    <message id="user_center_page_name">
        <source>User Center</source>
        <translation>مركز المستخدم</translation>
    </message>
    <message id="user_center_my_devices">
        <source>My Devices</source>
        <translation>أجهزتي</translation>
    </message>
    <message id="user_center_unbind">
        <source>UnBind</source>
        <translation>إلغاء الربط</translation>
    </message>
    <message id="user_center_sign_out">
        <source>Sign out</source>
        <translation>تسجيل الخروج</translation>
    </message>
    <message id="user_center_sign_in">
        <source>Sign in to use on multiple devices</source>
        <translation>سجّل الدخول للاستخدام على أجهزة متعددة</translation>
    </message>
    <message id="user_center_device_subscribing">
        <source>Subscribing</source>
        <translation>مشترك</translation>
    </message>
    <message id="user_center_device_sharing">
        <source>Sharing</source>
        <translation>قيد المشاركة</translation>
    </message>
    <message id="user_center_device_unknown">
        <source>unknown</source>
        <translation>غير معروف</translation>
    </message>
    <message id="user_center_device_logged_out">
        <source>Not logged in</source>
        <translation>لم يتم تسجيل الدخول</translation>
    </message>
    <message id="user_center_account_not_sing_in">
        <source>Not logged in</source>
        <translation>لم يتم تسجيل الدخول</translation>
    </message>
    <message id="user_center_account_not_unBind_success">
        <source>UnBind success</source>
        <translation>تم إلغاء الربط بنجاح</translation>
    </message>
    <message id="user_center_account_not_unBind_failed">
        <source>UnBind failed</source>
        <translation>فشل إلغاء الربط</translation>
    </message>
    <message id="user_center_account_sign_in_to_share">
        <source>Log in to share time across multiple devices</source>
        <translation>سجّل الدخول لمشاركة الوقت بين أجهزة متعددة</translation>
    </message>
    <message id="user_center_account_subscribing">
        <source>Subscribing</source>
        <translation>مشترك</translation>
    </message>
    <message id="user_center_account_not_subscribing">
        <source>no Subscribing</source>
        <translation>غير مشترك</translation>
    </message>
    <message id="user_center_account_login_email_form_error">
        <source>code must be 6 digits</source>
        <translation>يجب أن يتكون الرمز من 6 أرقام</translation>
    </message>
    <message id="user_center_account_login_email_title">
        <source>Email Login</source>
        <translation>تسجيل الدخول بالبريد الإلكتروني</translation>
    </message>
    <message id="user_center_account_login_email_tips">
        <source>Share with email</source>
        <translation>المشاركة عبر البريد الإلكتروني</translation>
    </message>
    <message id="user_center_account_login_email_text">
        <source>email</source>
        <translation>البريد الإلكتروني</translation>
    </message>
    <message id="user_center_account_login_email_hint">
        <source>Enter your email</source>
        <translation>أدخل بريدك الإلكتروني</translation>
    </message>
    <message id="user_center_account_login_email_from_error">
        <source>The email format is incorrect</source>
        <translation>صيغة البريد الإلكتروني غير صحيحة</translation>
    </message>
    <message id="user_center_account_login_qr_code_title">
        <source>Verification Code</source>
        <translation>رمز التحقق</translation>
    </message>
    <message id="user_center_account_login_qr_code_tips">
        <source>Enter the 6-digit code sent to your email</source>
        <translation>أدخل الرمز المكوّن من 6 أرقام المُرسَل إلى بريدك الإلكتروني</translation>
    </message>
    <message id="user_center_account_login_qr_code_resend">
        <source>Didn't receive the code? Resend</source>
        <translation>لم يصلك الرمز؟ إعادة الإرسال</translation>
    </message>
    <message id="user_center_account_login_qr_code_resend_time_left">
        <source>Resend </source>
        <translation>إعادة الإرسال </translation>
    </message>
    <message id="user_center_account_get_time_by_account">
        <source>The device time has been shared to the account </source>
        <translation>تمت مشاركة وقت الجهاز مع الحساب </translation>
    </message>
    <message id="user_center_account_get_time_by_device">
        <source>Time has been shared from the account </source>
        <translation>تمت مشاركة الوقت من الحساب </translation>
    </message>
    <message id="user_center_account_no_login">
        <source>Not logged in, cannot do this</source>
        <translation>لم يتم تسجيل الدخول، لا يمكن تنفيذ هذا الإجراء</translation>
    </message>
    <message id="user_center_account_unbind_device_title">
        <source>Unbind Device</source>
        <translation>إلغاء ربط الجهاز</translation>
    </message>
    <message id="user_center_account_unbind_device_tips">
        <source>Do you want to unbind this device? After unbinding, it cannot be used during shared time</source>
        <translation>هل تريد إلغاء ربط هذا الجهاز؟ بعد إلغاء الربط، لن يمكن استخدامه خلال الوقت المشترك</translation>
    </message>
    <message id="user_center_account_delete_account_title">
        <source>Delete Account</source>
        <translation>حذف الحساب</translation>
    </message>
    <message id="user_center_account_pl_delete_account">
        <source>DeleteAccount</source>
        <translation>حذف الحساب</translation>
    </message>
    <message id="user_center_account_delete_account_tips">
        <source>Do you want to delete the account? After deletion, all bindings and shares will become invalid</source>
        <translation>هل تريد حذف الحساب؟ بعد الحذف، ستصبح جميع عمليات الربط والمشاركة غير صالحة</translation>
    </message>
    <message id="user_center_account_delete_account_success">
        <source>Account deleted successfully</source>
        <translation>تم حذف الحساب بنجاح</translation>
    </message>
    <message id="user_center_account_login_qr_code_confirm">
        <source>confirm</source>
        <translation>تأكيد</translation>
    </message>
    <message id="continue">
        <source>continue</source>
        <translation>متابعة</translation>
    </message>
    <message id="subscription_title">
        <source>❤️Unlock All Content.❤️</source>
        <translation>❤️افتح جميع المحتويات.❤️</translation>
    </message>
    <message id="subscription_secured_by_apple">
        <source>✅Secured by Apple Store.Cancel AnyTime.Auto Renews.</source>
        <translation>✅مؤمَّن عبر Apple Store. يمكنك الإلغاء في أي وقت. يتجدد تلقائيًا.</translation>
    </message>
    <message id="subscription_privacy_policy">
        <source>Privacy Policy</source>
        <translation>سياسة الخصوصية</translation>
    </message>
    <message id="subscription_restore">
        <source>Restore</source>
        <translation>استعادة</translation>
    </message>
    <message id="subscription_terms_of_use">
        <source>Terms of Use</source>
        <translation>شروط الاستخدام</translation>
    </message>
    <message id="subscription_review_dev_team_comment">
        <source>😱 Bro, our new design = super fast ⚡️, no matter where you are in the world!</source>
        <translation>😱 يا صديقي، تصميمنا الجديد = سرعة فائقة ⚡️، أينما كنت في العالم!</translation>
    </message>
    <message id="subscription_review_boss_comment">
        <source>😎 Give it a go — you’ll love it!  Stops anyone from seeing your online identity.💪</source>
        <translation>😎 جرّبه — ستحبه!  يمنع أي شخص من رؤية هويتك على الإنترنت.💪</translation>
    </message>
    <message id="subscription_review_testing_team_comment">
        <source>✅ Mac, iPhone , iPad, Windows &amp; Android — TarnwickVPN , All Covered!</source>
        <translation>✅ Mac وiPhone وiPad وWindows وAndroid — TarnwickVPN يغطيها جميعًا!</translation>
    </message>
    <message id="subscription_platform_unsupported_title">
        <source>Platform Subscription Unsupported</source>
        <translation>الاشتراك غير مدعوم على هذه المنصة</translation>
    </message>
    <message id="subscription_platform_unsupported_message">
        <source>Subscription is not available on this platform. Please subscribe using iOS or macOS, then sync your account to enable access here.</source>
        <translation>الاشتراك غير متاح على هذه المنصة. يُرجى الاشتراك عبر iOS أو macOS، ثم مزامنة حسابك لتفعيل الوصول هنا.</translation>
    </message>
    <message id="subscription_platform_unsupported_button_ok">
        <source>Got it</source>
        <translation>حسنًا</translation>
    </message>
    <message id="what_you_want_script_title">
        <source>Setting up for you</source>
        <translation>جارٍ الإعداد من أجلك</translation>
    </message>
    <message id="what_you_want_script_select_match_server">
        <source>@step. Selecting matching servers...</source>
        <translation>@step. جارٍ اختيار الخوادم المطابقة...</translation>
    </message>
    <message id="what_you_want_script_select_not_match_server_found">
        <source>@step. ❌Switch failed, no matching server found</source>
        <translation>@step. ❌فشل التبديل، لم يتم العثور على خادم مطابق</translation>
    </message>
    <message id="what_you_want_script_select_change_server">
        <source>@step. Switching to @serverName for you...</source>
        <translation>@step. جارٍ التبديل إلى @serverName من أجلك...</translation>
    </message>
    <message id="what_you_want_script_select_change_error">
        <source>@step. ❌Failed to switch services @error</source>
        <translation>@step. ❌فشل تبديل الخدمة @error</translation>
    </message>
    <message id="what_you_want_script_select_complete">
        <source>@step. Successfully switched to server</source>
        <translation>@step. تم التبديل إلى الخادم بنجاح</translation>
    </message>
    <message id="what_you_want_script_all_done">
        <source>@step. ✅All done, you can start browsing</source>
        <translation>@step. ✅تم كل شيء، يمكنك بدء التصفح</translation>
    </message>
    <message id="what_you_want_watch_uk_step_opening">
        <source>🎬 Opening Netflix ...</source>
        <translation>🎬 جارٍ فتح Netflix...</translation>
    </message>
    <message id="what_you_want_watch_uk_step_launched">
        <source>🌍 Redirected to Netflix, enjoy watching!</source>
        <translation>🌍 تمت إعادة توجيهك إلى Netflix، استمتع بالمشاهدة!</translation>
    </message>
    <message id="what_you_want_watch_uk_step_failed">
        <source>❌ Failed to open Netflix, please visit {url} manually</source>
        <translation>❌ تعذّر فتح Netflix، يُرجى زيارة {url} يدويًا</translation>
    </message>
    <message id="confirm">
        <source>Confirm</source>
        <translation>تأكيد</translation>
    </message>
    <message id="cancel">
        <source>Cancel</source>
        <translation>إلغاء</translation>
    </message>
    <message id="title_what_you_want">
        <source>Your Smart Helper</source>
        <translation>مساعدك الذكي</translation>
    </message>
    <message id="what_you_want_lazy_plan_title">
        <source>Lazy Plan</source>
        <translation>الخطة السهلة</translation>
    </message>
    <message id="what_you_want_lazy_plan_subtitle">
        <source>Just one tap to complete the setup automatically.</source>
        <translation>نقرة واحدة فقط لإكمال الإعداد تلقائيًا.</translation>
    </message>
    <message id="what_you_want_option_remove_verification">
        <source>I want to watch videos without id leak</source>
        <translation>أريد مشاهدة مقاطع الفيديو دون كشف هويتي</translation>
    </message>
    <message id="what_you_want_option_privacy_protection">
        <source>I'm on public Wi-Fi, I want privacy protection</source>
        <translation>أنا متصل بشبكة Wi-Fi عامة وأريد حماية خصوصيتي</translation>
    </message>
    <message id="what_you_want_option_travel_home_env">
        <source>I'm traveling, I need back my country for work</source>
        <translation>أنا مسافر وأحتاج إلى الاتصال ببلدي من أجل العمل</translation>
    </message>
    <message id="what_you_want_option_watch_uk_programs">
        <source>I want to watch UK streaming</source>
        <translation>أريد مشاهدة البث البريطاني</translation>
    </message>
    <message id="what_you_want_option_fastest_speed">
        <source>I just want the fastest speed</source>
        <translation>أريد فقط أسرع سرعة ممكنة</translation>
    </message>
    <message id="what_you_want_option_multi_device">
        <source>I want to use multiple devices</source>
        <translation>أريد استخدام أجهزة متعددة</translation>
    </message>
    <message id="feedback_subject">
        <source>App Feedback</source>
        <translation>ملاحظات حول التطبيق</translation>
    </message>
    <message id="feedback_open_email_failed">
        <source>Could not open email app</source>
        <translation>تعذّر فتح تطبيق البريد الإلكتروني</translation>
    </message>
    <message id="feedback_body">
        <source>App Version: @version   ID: @deviceId

Please describe your issue below:
</source>
        <translation>إصدار التطبيق: @version   المعرّف: @deviceId

يُرجى وصف مشكلتك أدناه:
</translation>
    </message>
    <message id="private_title">
        <source>Your privacy comes first</source>
        <translation>خصوصيتك أولًا</translation>
    </message>
    <message id="private_read_more">
        <source>Read more here: </source>
        <translation>اقرأ المزيد هنا: </translation>
    </message>
    <message id="private_policy">
        <source>Privacy Policy</source>
        <translation>سياسة الخصوصية</translation>
    </message>
    <message id="private_agree">
        <source>Agree and Continue</source>
        <translation>الموافقة والمتابعة</translation>
    </message>
    <message id="private_content">
        <source>Welcome to TarnwickVPN. Your privacy comes first in everything we build, and we want you to know exactly how your information is handled before you start.

What we never collect: we do not record your IP address, your browsing history, your DNS requests or any other online activity. We do not track you across apps or websites, and we never sell or share your data with anyone.

What we may collect: your device type, your operating system and app version, your region at country level, and anonymous performance data such as the connection success rate. We use this information only to keep your connections stable and fast, to diagnose crashes, and to make sure the app works properly on all of your devices.

If you give us your email address, it is used only to sign you in or to recover your purchases. Payments are handled by Apple or Google; we never store your payment details.

We keep no logs of your activity.

By pressing "Agree and Continue", you confirm that you have read and accept our Privacy Policy.</source>
        <translation>مرحبًا بك في TarnwickVPN. خصوصيتك تأتي أولًا في كل ما نقدّمه، ونريدك أن تعرف بدقة كيف نتعامل مع معلوماتك قبل أن تبدأ.

ما لا نجمعه أبدًا: لا نسجّل عنوان IP الخاص بك، ولا سجل التصفح، ولا طلبات DNS، ولا أي نشاط آخر لك على الإنترنت. لا نتتبّعك عبر التطبيقات أو المواقع الإلكترونية، ولا نبيع بياناتك أو نشاركها مع أي جهة على الإطلاق.

ما قد نجمعه: نوع جهازك، وإصدار نظام التشغيل والتطبيق، ومنطقتك على مستوى الدولة، وبيانات أداء مجهولة الهوية مثل نسبة نجاح الاتصال. نستخدم هذه المعلومات فقط للحفاظ على اتصالات مستقرة وسريعة، وتشخيص الأعطال، وضمان عمل التطبيق بشكل سليم على جميع أجهزتك.

إذا زوّدتنا بعنوان بريدك الإلكتروني، فإنه يُستخدم فقط لتسجيل الدخول أو لاستعادة مشترياتك. تتم معالجة المدفوعات عبر Apple أو Google، ولا نقوم أبدًا بتخزين بيانات الدفع الخاصة بك.

نحن لا نحتفظ بأي سجلات لنشاطك.

بالضغط على «الموافقة والمتابعة»، فإنك تؤكد أنك قرأت سياسة الخصوصية الخاصة بنا وأنك توافق عليها.</translation>
    </message>
    <message id="user_center_account_login_failed">
        <source>Login Failed</source>
        <translation>فشل تسجيل الدخول</translation>
    </message>
    <message id="user_center_account_delete_account_failed">
        <source>Account deletion failed</source>
        <translation>فشل حذف الحساب</translation>
    </message>
    <message id="subscription_week">
        <source>/week</source>
        <translation>/أسبوع</translation>
    </message>
    <message id="subscription_save">
        <source>Save @rate%</source>
        <translation>وفّر @rate%</translation>
    </message>
    <message id="subscription_most_popular">
        <source>Most popular</source>
        <translation>الأكثر شيوعًا</translation>
    </message>
    <message id="subscription_best_value">
        <source>Best value</source>
        <translation>أفضل قيمة</translation>
    </message>
    <message id="subscription_optional">
        <source>Optional</source>
        <translation>اختياري</translation>
    </message>
    <message id="feedback_hint">
        <source>Please describe your issue here...</source>
        <translation>يُرجى وصف مشكلتك هنا...</translation>
    </message>
    <message id="feedback_send">
        <source>Send Feedback</source>
        <translation>إرسال الملاحظات</translation>
    </message>
    <message id="user_center_copy_diagnostics">
        <source>Copy diagnostics</source>
        <translation>نسخ بيانات التشخيص</translation>
    </message>
    <message id="user_center_copy_diagnostics_tips">
        <source>A short report for support: versions, the tunnel's state and the latest log lines, with tokens, codes and your email address removed.</source>
        <translation>تقرير قصير لفريق الدعم: الإصدارات وحالة النفق وآخر أسطر السجل، دون الرموز المميزة والرموز وعنوان بريدك الإلكتروني.</translation>
    </message>
    <message id="user_center_diagnostics_copied">
        <source>Diagnostics copied to the clipboard</source>
        <translation>نُسخت بيانات التشخيص إلى الحافظة</translation>
    </message>
    <message id="feedback_diagnostics_title">
        <source>Include diagnostics?</source>
        <translation>تضمين بيانات التشخيص؟</translation>
    </message>
    <message id="feedback_diagnostics_tips">
        <source>The mail can carry a short report for support: versions, the tunnel's state and the latest log lines, with tokens, codes and your email address removed.</source>
        <translation>يمكن أن تحمل الرسالة تقريرًا قصيرًا لفريق الدعم: الإصدارات وحالة النفق وآخر أسطر السجل، دون الرموز المميزة والرموز وعنوان بريدك الإلكتروني.</translation>
    </message>
    <message id="feedback_without_diagnostics">
        <source>Mail only</source>
        <translation>الرسالة فقط</translation>
    </message>
    <message id="feedback_with_diagnostics">
        <source>Include</source>
        <translation>تضمين</translation>
    </message>
    <message id="system_proxy_manual_title">
        <source>Point your applications at Tarnwick VPN</source>
        <translation>وجّه تطبيقاتك عبر Tarnwick VPN</translation>
    </message>
    <message id="system_proxy_manual_hint">
        <source>This desktop's proxy settings could not be set. To send an application's traffic through the tunnel, set its proxy to SOCKS5 127.0.0.1:10801 or HTTP 127.0.0.1:10808.</source>
        <translation>تعذّر ضبط إعدادات الوكيل في سطح المكتب هذا. لتمرير حركة تطبيق عبر النفق، اضبط الوكيل فيه على SOCKS5 127.0.0.1:10801 أو HTTP 127.0.0.1:10808.</translation>
    </message>
    <message id="system_proxy_manual_ok">
        <source>Got it</source>
        <translation>حسنًا</translation>
    </message>
    <!-- The tray icon's menu and the desktop's notifications. -->
    <message id="tray_connect">
        <source>Connect</source>
        <translation>اتصال</translation>
    </message>
    <message id="tray_disconnect">
        <source>Disconnect</source>
        <translation>قطع الاتصال</translation>
    </message>
    <message id="tray_location">
        <source>Location: @location</source>
        <translation>الموقع: @location</translation>
    </message>
    <message id="tray_open">
        <source>Open Tarnwick VPN</source>
        <translation>فتح Tarnwick VPN</translation>
    </message>
    <message id="tray_launch_at_login">
        <source>Launch at login</source>
        <translation>التشغيل عند تسجيل الدخول</translation>
    </message>
    <message id="tray_system_proxy">
        <source>Set the system proxy when connected</source>
        <translation>ضبط وكيل النظام عند الاتصال</translation>
    </message>
    <message id="tray_quit">
        <source>Quit</source>
        <translation>إنهاء</translation>
    </message>
    <message id="tray_launch_at_login_failed">
        <source>Launch at login could not be changed: @error</source>
        <translation>تعذّر تغيير التشغيل عند تسجيل الدخول: @error</translation>
    </message>
    <message id="notify_connected_title">
        <source>Connected</source>
        <translation>تم الاتصال</translation>
    </message>
    <message id="notify_connected_body">
        <source>Your traffic now goes through @location.</source>
        <translation>تمر حركة بياناتك الآن عبر @location.</translation>
    </message>
    <message id="notify_dropped_title">
        <source>Disconnected</source>
        <translation>انقطع الاتصال</translation>
    </message>
    <message id="notify_subscription_ending_title">
        <source>Your subscription ends soon</source>
        <translation>ينتهي اشتراكك قريبًا</translation>
    </message>
    <message id="notify_subscription_ending_body">
        <source>Less than 24 hours left: @timeLeft</source>
        <translation>بقي أقل من 24 ساعة: @timeLeft</translation>
    </message>
    <message id="tray_connect_on_start">
        <source>Connect when Tarnwick VPN starts</source>
        <translation>الاتصال عند بدء تشغيل Tarnwick VPN</translation>
    </message>
    <message id="notify_reconnected_title">
        <source>Reconnected</source>
        <translation>تمت إعادة الاتصال</translation>
    </message>
    <message id="notify_reconnected_after_wake">
        <source>Reconnected after the computer woke up.</source>
        <translation>تمت إعادة الاتصال بعد استيقاظ الحاسوب.</translation>
    </message>
    <message id="notify_reconnected_after_network">
        <source>Reconnected after the network changed.</source>
        <translation>تمت إعادة الاتصال بعد تغيّر الشبكة.</translation>
    </message>
    <message id="reconnect_failed">
        <source>Could not reconnect: @error</source>
        <translation>تعذّرت إعادة الاتصال: @error</translation>
    </message>
    <message id="reconnect_no_answer">
        <source>the server did not answer in time.</source>
        <translation>لم يستجب الخادم في الوقت المحدد.</translation>
    </message>
    <message id="tunnel_service_stopped">
        <source>Tunnel service stopped</source>
        <translation>توقفت خدمة النفق</translation>
    </message>
    <message id="tunnel_service_not_installed">
        <source>The tunnel service is not installed</source>
        <translation>خدمة النفق غير مثبتة</translation>
    </message>
    <message id="tunnel_service_start_failed">
        <source>The tunnel service could not be started</source>
        <translation>تعذّر تشغيل خدمة النفق</translation>
    </message>
    <message id="tunnel_service_not_started">
        <source>The tunnel service did not start</source>
        <translation>لم تبدأ خدمة النفق</translation>
    </message>
    <message id="tunnel_service_no_answer">
        <source>The tunnel service did not answer "@request" in time</source>
        <translation>لم تستجب خدمة النفق لـ "@request" في الوقت المحدد</translation>
    </message>
    <message id="tunnel_service_foreign_channel">
        <source>The tunnel service's channel is held by another user</source>
        <translation>قناة خدمة النفق يشغلها مستخدم آخر</translation>
    </message>
    <message id="tunnel_service_unreadable_status">
        <source>The tunnel service sent an unreadable status</source>
        <translation>أرسلت خدمة النفق حالة غير مقروءة</translation>
    </message>
    <message id="accessible_back">
        <source>Back</source>
        <translation>رجوع</translation>
    </message>
    <message id="accessible_subscription">
        <source>Subscription</source>
        <translation>الاشتراك</translation>
    </message>
    <message id="accessible_code_digit">
        <source>Code digit @number</source>
        <translation>رقم الرمز @number</translation>
    </message>
    <message id="traffic_page_name">
        <source>Traffic</source>
        <translation>حركة البيانات</translation>
    </message>
    <message id="traffic_summary">
        <source>Sending @up, receiving @down</source>
        <translation>الإرسال @up، الاستقبال @down</translation>
    </message>
    <message id="traffic_open_details">
        <source>Shows what the tunnel carries</source>
        <translation>يعرض ما ينقله النفق</translation>
    </message>
    <message id="traffic_connected_since">
        <source>Connected since</source>
        <translation>متصل منذ</translation>
    </message>
    <message id="traffic_server">
        <source>Connected to</source>
        <translation>متصل بـ</translation>
    </message>
    <message id="traffic_sent">
        <source>Sent</source>
        <translation>المُرسَل</translation>
    </message>
    <message id="traffic_received">
        <source>Received</source>
        <translation>المُستقبَل</translation>
    </message>
    <message id="traffic_graph_name">
        <source>Speed over the last minute</source>
        <translation>السرعة خلال الدقيقة الأخيرة</translation>
    </message>
    <message id="traffic_graph_now">
        <source>now</source>
        <translation>الآن</translation>
    </message>
    <message id="traffic_graph_minute_ago">
        <source>1 min ago</source>
        <translation>قبل دقيقة</translation>
    </message>
    <message id="traffic_up_legend">
        <source>Sending</source>
        <translation>الإرسال</translation>
    </message>
    <message id="traffic_down_legend">
        <source>Receiving</source>
        <translation>الاستقبال</translation>
    </message>
    <message id="tray_full_device">
        <source>Full-device mode</source>
        <translation>وضع الجهاز بالكامل</translation>
    </message>
    <message id="user_center_settings">
        <source>Settings</source>
        <translation>الإعدادات</translation>
    </message>
    <message id="settings_full_device_tips">
        <source>All of this computer's traffic and DNS go through the tunnel. Asks for permission once.</source>
        <translation>تمر كل حركة بيانات هذا الحاسوب وطلبات DNS عبر النفق. يُطلب الإذن مرة واحدة فقط.</translation>
    </message>
    <message id="settings_kill_switch">
        <source>Block the internet if the tunnel drops</source>
        <translation>حظر الإنترنت إذا انقطع النفق</translation>
    </message>
    <message id="settings_next_connect">
        <source>Changes apply at the next connect.</source>
        <translation>تسري التغييرات عند الاتصال التالي.</translation>
    </message>
    <message id="main_full_device_badge">
        <source>Full device</source>
        <translation>الجهاز بالكامل</translation>
    </message>
    <message id="main_blocked">
        <source>The internet is blocked because the tunnel dropped.</source>
        <translation>الإنترنت محظور لأن النفق انقطع.</translation>
    </message>
    <message id="main_unblock">
        <source>Unblock</source>
        <translation>إلغاء الحظر</translation>
    </message>
</context>
</TS>

/*
 * Tells the navigator which QML page belongs to which screen. registerScreenPages() walks the
 * values of the Screen enum through the meta-object system and asks pageOf() for each path, so a
 * new screen needs only its enum value and a case in the switch.
 */
#include "ScreenPages.h"

#include "navigation/Navigator.h"

#include <QMetaEnum>

namespace {

/** Relative to AppRoot.qml; a switch, so that a new screen without its page does not compile quietly. */
QString pageOf(Navigator::Screen screen)
{
    using Screen = Navigator::Screen;
    // There is no default branch, since one would keep the compiler from reporting a screen that
    // has no case.
    switch (screen) {
    case Screen::None:
        return {};
    case Screen::Loading:
        return QStringLiteral("LoadingPage.qml");
    case Screen::Main:
        return QStringLiteral("../screens/main/MainPage.qml");
    case Screen::Assistant:
        return QStringLiteral("../screens/assistant/AssistantPage.qml");
    case Screen::Location:
        return QStringLiteral("../screens/location/LocationPage.qml");
    case Screen::Subscription:
        return QStringLiteral("../screens/subscription/SubscriptionPage.qml");
    case Screen::UserCenter:
        return QStringLiteral("../screens/usercenter/UserCenterPage.qml");
    case Screen::Traffic:
        return QStringLiteral("../screens/main/TrafficPage.qml");
    case Screen::SignIn:
        return QStringLiteral("../screens/signin/SignInDialog.qml");
    case Screen::Consent:
        return QStringLiteral("../screens/consent/PrivacyConsentDialog.qml");
    case Screen::Notice:
        return QStringLiteral("../screens/controls/NoticeDialog.qml");
    case Screen::Confirm:
        return QStringLiteral("../screens/controls/ConfirmDialog.qml");
    case Screen::Scenario:
        return QStringLiteral("../screens/assistant/ScenarioDialogView.qml");
    }
    // Reached only by a value outside the cases above; the empty path means no page.
    return {};
}

} // namespace

void registerScreenPages(Navigator &navigator)
{
    const QMetaEnum screens = QMetaEnum::fromType<Navigator::Screen>();
    for (int i = 0; i < screens.keyCount(); ++i) {
        const auto screen = Navigator::Screen(screens.value(i));
        // None yields an empty path and is skipped, while Main is registered with its
        // MainPage.qml.
        if (const QString page = pageOf(screen); !page.isEmpty())
            navigator.setPage(screen, page);
    }
}

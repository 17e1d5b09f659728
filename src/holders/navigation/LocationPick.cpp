/*
 * Waits for the Navigator's location screen to close and turns its untyped result into an optional
 * Address.
 */
#include "LocationPick.h"

#include "navigation/Navigator.h"

QCoro::Task<std::optional<Address>> pickLocation(Navigator &navigator, std::chrono::milliseconds duration)
{
    auto picking = navigator.openScreen(Navigator::Screen::Location, Navigator::Transition::SlideFromBottom, duration);
    const QVariant picked = co_await picking;
    // An invalid QVariant, as when the location screen is already on top, fails this type check
    // too.
    if (picked.metaType() != QMetaType::fromType<Address>())
        co_return std::nullopt;
    co_return picked.value<Address>();
}

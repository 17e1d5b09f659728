#pragma once

#include <functional>
#include <memory>
#include <string>

// Windows' word that the computer resumed from sleep (a power notification) or that a default
// route came, went or changed (a route change notification). No Qt here.

/**
 * @brief Listens to both for as long as it lives. The callback runs on a thread of the system's,
 * never the caller's: hand the event over to your own thread.
 */
class WakeNotifications
{
public:
    enum class Event { Resumed, NetworkChanged };
    using Callback = std::function<void(Event)>;

    explicit WakeNotifications(Callback callback);
    ~WakeNotifications();
    WakeNotifications(const WakeNotifications &) = delete;
    WakeNotifications &operator=(const WakeNotifications &) = delete;

    /**
     * Registers with both sources; an error text naming each that refused, or empty. A source
     * that refused stays silent while the other still tells.
     */
    std::string start();

    /** For the system's callbacks: tells the event to the callback. */
    void tell(Event event) const { m_callback(event); }

private:
    struct PowerParameters;

    Callback m_callback;
    std::unique_ptr<PowerParameters> m_powerParameters; ///< held by Windows while registered
    void *m_power = nullptr;
    void *m_routes = nullptr;
};

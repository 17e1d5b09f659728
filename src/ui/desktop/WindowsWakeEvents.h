#pragma once

#include "WakeEvents.h"
#include "windows/WakeNotifications.h"

/** @brief The Windows sources of `WakeEvents`: the power notification of a resume and the route changes of a default route. */
class WindowsWakeEvents : public WakeEvents
{
    Q_OBJECT

public:
    explicit WindowsWakeEvents(QObject *parent = nullptr);

private:
    WakeNotifications m_notifications;
};

#include "WindowsWakeEvents.h"

#include "LogCategories.h"

WindowsWakeEvents::WindowsWakeEvents(QObject *parent)
    : WakeEvents(parent),
      m_notifications([this](WakeNotifications::Event event) {
          // Told on a thread of the system's: the signal goes out on this object's own thread.
          QMetaObject::invokeMethod(
              this,
              [this, event] {
                  if (event == WakeNotifications::Event::Resumed)
                      Q_EMIT resumed();
                  else
                      Q_EMIT networkChanged();
              },
              Qt::QueuedConnection);
      })
{
    if (const std::string error = m_notifications.start(); !error.empty())
        qCWarning(lcDesktop).noquote() << "Sleep and network changes are not all heard:" << QString::fromStdString(error);
}

#pragma once

#include <QObject>

/**
 * @brief Tells the moments when a running tunnel may have gone without a word: the computer
 * woke from sleep, or its network changed (another Wi-Fi, a cable, a new default route).
 * Each platform has its own sources; the client only hears these two signals.
 */
class WakeEvents : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

Q_SIGNALS:
    void resumed();
    void networkChanged();
};

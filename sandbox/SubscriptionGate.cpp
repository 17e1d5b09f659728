/*
 * Queues each question onto the thread this object lives in and looks up the subscription there,
 * at that moment's time.
 */
#include "SubscriptionGate.h"

#include "Delays.h"

void SubscriptionGate::ask(const std::string &uid, Answer answer)
{
    QMetaObject::invokeMethod(
        this,
        [this, uid = QString::fromStdString(uid), answer = std::move(answer)] {
            answer(m_devices.hasActiveSubscription(uid, Clock::nowMs()));
        },
        Qt::QueuedConnection);
}

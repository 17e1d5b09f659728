#pragma once

#include "store/DeviceRecords.h"

#include <QObject>

#include <functional>
#include <string>

/**
 * @brief Answers "has this device an active subscription now?" for the relays, which ask on
 * their own threads.
 *
 * The database connection belongs to the sandbox's main thread, so each question is carried
 * there and answered from there: the answer callback runs on the gate's thread, once.
 */
class SubscriptionGate : public QObject
{
    Q_OBJECT
public:
    using Answer = std::function<void(bool active)>;

    explicit SubscriptionGate(DeviceRecords &devices, QObject *parent = nullptr) : QObject(parent), m_devices(devices) {}

    /** Callable from any thread. An unknown device, or one whose time has ended, is not active. */
    void ask(const std::string &uid, Answer answer);

private:
    DeviceRecords &m_devices;
};

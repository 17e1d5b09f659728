#pragma once

#include "PingEvent.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <memory>

/** @brief One running ping of one host; its output arrives as `event`s. */
class PingRun : public QObject
{
    Q_OBJECT

public:
    /** Asks the run to end; its last output still arrives as events. Nothing when it has ended. */
    virtual void interrupt() = 0;
    /** Interrupts the run and completes when its output has closed; at once when it has ended. */
    virtual QCoro::Task<> stop() = 0;

Q_SIGNALS:
    void event(const PingEvent &event);
};

/** @brief Starts ping runs: the system ping tool in the client, a scripted stand-in in tests. */
class PingRunner
{
public:
    virtual ~PingRunner() = default;

    /**
     * Starts `count` echo requests to `host`, one a second, each waited for up to a second.
     * Gives no run when none could be started (a host that is not a plain address or name, or
     * too many runs at once).
     */
    virtual std::unique_ptr<PingRun> start(const QString &host, int count) = 0;
};

#pragma once

#include "servers/PingRunner.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <QTimer>

/** @brief A ping run that replays a script of events one turn of the event loop after it starts. */
class FakePingRun : public PingRun
{
    Q_OBJECT

public:
    FakePingRun(QString host, QList<PingEvent> script, QStringList &log)
        : m_host(std::move(host)), m_script(std::move(script)), m_log(log)
    {
        m_replay.setSingleShot(true);
        connect(&m_replay, &QTimer::timeout, this, [this] {
            for (const PingEvent &each : std::as_const(m_script))
                Q_EMIT event(each);
        });
        m_replay.start(0);
    }

    void interrupt() override { m_log << QStringLiteral("interrupt ") + m_host; }
    QCoro::Task<> stop() override
    {
        m_replay.stop();
        m_log << QStringLiteral("stop ") + m_host;
        co_return;
    }

private:
    QString m_host;
    QList<PingEvent> m_script;
    QStringList &m_log;
    QTimer m_replay;
};

/**
 * @brief Ping runs from scripts: each host replays its events (none when it has no script);
 * `log` records "start <host> <count>", "interrupt <host>" and "stop <host>" in order.
 */
class FakePingRunner : public PingRunner
{
public:
    QHash<QString, QList<PingEvent>> scripts;
    QSet<QString> unstartable;
    QStringList log;

    std::unique_ptr<PingRun> start(const QString &host, int count) override
    {
        log << QStringLiteral("start %1 %2").arg(host).arg(count);
        if (unstartable.contains(host))
            return nullptr;
        return std::make_unique<FakePingRun>(host, scripts.value(host), log);
    }

    /** The hosts started, in order. */
    QStringList started() const
    {
        QStringList hosts;
        for (const QString &line : log)
            if (line.startsWith(u"start "))
                hosts << line.section(u' ', 1, 1);
        return hosts;
    }
};

#pragma once

#include <QObject>

class QSocketNotifier;

/**
 * @brief SIGTERM, SIGINT and SIGHUP, delivered to the event loop as a signal, so that the service
 * can give the desktop's settings back before it ends. Nothing on systems without them.
 */
class TerminationSignals : public QObject
{
    Q_OBJECT

public:
    explicit TerminationSignals(QObject *parent = nullptr);

Q_SIGNALS:
    void received();

private:
    QSocketNotifier *m_notifier = nullptr;
};

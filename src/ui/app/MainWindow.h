#pragma once

#include "TaskScope.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>

#include <chrono>

class QQuickWindow;
class VpnBridge;

/**
 * @brief The one main window: opens it at 800 × 640, centred and titled (its colour is the
 * theme's, bound in Main.qml), and owns its close behaviour. Pressing the close button first stops
 * the tunnel, waits for the service's answer (at most `stopLimit`), then destroys the window, also
 * when the stop failed.
 */
class MainWindow : public QObject
{
    Q_OBJECT

public:
    MainWindow(QQuickWindow &window, VpnBridge &bridge, QObject *parent = nullptr);

    /** Applies the window options and shows the window restored and focused. */
    void show();
    /** Shows the window again over the others, restored if it was minimised, and focused. */
    void bringToFront();
    /** The same as pressing the close button: stops the tunnel, then closes. */
    void close();

    static constexpr int width = 800;
    static constexpr int height = 640;
    static constexpr std::chrono::milliseconds stopLimit{3000};

Q_SIGNALS:
    /** The window was destroyed after a close; the application ends. */
    void closed();
    void stopFinished(QPrivateSignal);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QCoro::Task<> stopTunnel();
    QCoro::Task<> closeAfterStop();

    QPointer<QQuickWindow> m_window;
    VpnBridge &m_bridge;
    bool m_stopEnded = false;
    TaskScope m_tasks;
};

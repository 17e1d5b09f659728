/*
 * Shows the main window and delays its closing until the tunnel has stopped or the time limit has
 * passed. The close button, caught in eventFilter(), and close() both lead to closeAfterStop(),
 * which starts stopTunnel() and learns of its end through m_stopEnded or the stopFinished signal.
 */
#include "MainWindow.h"

#include "Delays.h"
#include "LogCategories.h"
#include "tunnel/VpnBridge.h"

#include <QQuickWindow>
#include <QScreen>

MainWindow::MainWindow(QQuickWindow &window, VpnBridge &bridge, QObject *parent)
    : QObject(parent), m_window(&window), m_bridge(bridge)
{
    // The close button only asks: the window closes once the tunnel has been stopped.
    window.installEventFilter(this);
}

void MainWindow::show()
{
    QQuickWindow &window = *m_window;
    window.setFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                    | Qt::WindowCloseButtonHint);
    window.setTitle(QStringLiteral("Tarnwick VPN"));
    window.setWindowStates(Qt::WindowNoState);
    window.resize(width, height);
    if (const QScreen *screen = window.screen()) {
        const QRect available = screen->availableGeometry();
        // On a free area of 1920 × 1080 at the origin the centre is (959, 539), so the window's
        // corner lands at (559, 219).
        window.setPosition(available.center() - QPoint(width / 2, height / 2));
    }
    // Whatever state the window was last left in, it opens restored.
    window.showNormal();
    window.requestActivate();
}

void MainWindow::bringToFront()
{
    if (!m_window)
        return;
    // Only the minimised bit is cleared, so a maximised window comes back maximised.
    m_window->setWindowStates(m_window->windowStates() & ~Qt::WindowMinimized);
    m_window->show();
    m_window->raise();
    m_window->requestActivate();
}

void MainWindow::close()
{
    closeAfterStop();
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Close) {
        // Ignoring the event and returning true keep the window open for now; closeAfterStop()
        // destroys it later.
        event->ignore();
        closeAfterStop();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

QCoro::Task<> MainWindow::stopTunnel()
{
    const Outcome<void> stopped = co_await m_tasks(m_bridge.stop());
    if (!stopped.ok())
        qCWarning(lcApp).noquote() << "Closing without a confirmed tunnel stop:" << stopped.error();
    // Set after a failed stop too: an error is also an answer, and closing need not wait any
    // longer.
    m_stopEnded = true;
    Q_EMIT stopFinished(QPrivateSignal());
}

QCoro::Task<> MainWindow::closeAfterStop()
{
    // The stop may end before this coroutine starts listening (no service at all): remember it.
    m_stopEnded = false;
    stopTunnel();
    bool confirmed = m_stopEnded;
    if (!confirmed)
        confirmed = co_await m_tasks.signal(this, &MainWindow::stopFinished, Delays::scaled(stopLimit));
    if (!confirmed)
        qCWarning(lcApp) << "The tunnel service did not confirm the stop in time; closing anyway";
    // The window may have gone during the wait. destroy() sends no new close event, which would
    // lead back into eventFilter().
    if (m_window)
        m_window->destroy();
    Q_EMIT closed();
}

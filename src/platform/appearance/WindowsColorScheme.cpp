#include "WindowsColorScheme.h"

#include "LogCategories.h"

WindowsColorScheme::WindowsColorScheme(QObject *parent) : ColorSchemeSource(parent), m_changed(m_watch.event())
{
    connect(&m_changed, &QWinEventNotifier::activated, this, [this] {
        setDark(appsUseDarkTheme());
        follow();
    });
}

void WindowsColorScheme::start()
{
    // Watching first: a change between the read and the watch is not lost.
    follow();
    setDark(appsUseDarkTheme());
}

void WindowsColorScheme::follow()
{
    // Without the key (Windows before 10) the scheme stays as read.
    const std::string error = m_watch.arm();
    m_changed.setEnabled(error.empty());
    if (!error.empty())
        qCDebug(lcDesktop).noquote() << QString::fromStdString(error);
}

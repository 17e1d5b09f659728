#include "UrlOpener.h"

#include <QCoro/QCoroProcess>
#include <QDesktopServices>
#include <QProcess>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#include <shlwapi.h>
#endif

QCoro::Task<bool> DesktopUrlOpener::canOpen(QUrl url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme.isEmpty())
        co_return false;
#ifdef Q_OS_WIN
    DWORD size = 0;
    const HRESULT found = AssocQueryStringW(ASSOCF_NONE, ASSOCSTR_EXECUTABLE, reinterpret_cast<LPCWSTR>(scheme.utf16()),
                                            L"open", nullptr, &size);
    co_return found == S_FALSE || (SUCCEEDED(found) && size > 0);
#else
    // Ask the desktop which application handles the scheme; no answer means none.
    QProcess query;
    const QStringList arguments{QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("x-scheme-handler/") + scheme};
    co_await m_tasks(qCoro(query).start(QStringLiteral("xdg-mime"), arguments));
    co_await m_tasks(qCoro(query).waitForFinished(3000));
    co_return query.exitStatus() == QProcess::NormalExit && query.exitCode() == 0
        && !query.readAllStandardOutput().trimmed().isEmpty();
#endif
}

QCoro::Task<bool> DesktopUrlOpener::open(QUrl url, Mode)
{
    // The desktop launcher opens web addresses in the default browser in either mode.
    co_return QDesktopServices::openUrl(url);
}

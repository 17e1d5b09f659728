/*
 * Decides which proxy store the service works on. The caller gets two factories: one picks the
 * store from the session's environment, the other opens a store by the name that a journal
 * recorded, so that settings can be given back from a session of another desktop. Both end in the
 * same lookup by name, where a null pointer means that no store fits.
 */
#include "DesktopBackends.h"

#include <QtGlobal>

#ifdef Q_OS_WIN
#include "windows/WinInetProxyBackend.h"
#else
#include "GnomeProxyBackend.h"
#include "KdeProxyBackend.h"

#include <QStringList>
#endif

namespace {

#ifndef Q_OS_WIN
/** Desktops that read GNOME's proxy settings. */
const QStringList gnomeLikeDesktops{QStringLiteral("GNOME"), QStringLiteral("UNITY"),  QStringLiteral("CINNAMON"),
                                    QStringLiteral("X-CINNAMON"), QStringLiteral("MATE"), QStringLiteral("BUDGIE"),
                                    QStringLiteral("BUDGIE-DESKTOP"), QStringLiteral("PANTHEON")};

// The result must be a name that backendNamed knows. "ubuntu:GNOME" is split into "UBUNTU", which
// matches nothing, and "GNOME", which gives "gnome".
QString sessionDesktop()
{
    // XDG_CURRENT_DESKTOP is a colon-separated list, most specific first ("ubuntu:GNOME").
    for (const QString &name : qEnvironmentVariable("XDG_CURRENT_DESKTOP").toUpper().split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        if (name == QLatin1String("KDE"))
            return QStringLiteral("kde");
        if (gnomeLikeDesktops.contains(name))
            return QStringLiteral("gnome");
    }
    if (qEnvironmentVariable("KDE_FULL_SESSION") == QLatin1String("true"))
        return QStringLiteral("kde");
    if (qEnvironmentVariableIsSet("GNOME_DESKTOP_SESSION_ID"))
        return QStringLiteral("gnome");
    return {};
}
#endif

std::unique_ptr<SystemProxyBackend> backendNamed(const std::string &name)
{
#ifdef Q_OS_WIN
    if (name == "windows")
        return std::make_unique<WinInetProxyBackend>();
#else
    if (name == "gnome" && GnomeProxyBackend::isAvailable())
        return std::make_unique<GnomeProxyBackend>();
    // Without a matching pair of KDE tools this falls through to the null pointer.
    if (name == "kde")
        if (auto kde = KdeProxyBackend::find())
            return std::make_unique<KdeProxyBackend>(std::move(*kde));
#endif
    return nullptr;
}

} // namespace

SystemProxy::Backends desktopProxyBackends()
{
#ifdef Q_OS_WIN
    return {[] { return backendNamed("windows"); }, backendNamed};
#else
    // The environment is read when the factory is called, not when it is made.
    return {[] { return backendNamed(sessionDesktop().toStdString()); }, backendNamed};
#endif
}

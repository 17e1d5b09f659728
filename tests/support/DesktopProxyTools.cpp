/*
 * Runs one command line tool to completion for each read or write. The `desktop` field picks the
 * tool, and any value other than "GNOME" takes the KDE way.
 */
#include "DesktopProxyTools.h"

#include <QProcess>

namespace {

QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(10000) || process.exitCode() != 0)
        return QStringLiteral("(%1 failed: %2)").arg(program, QString::fromUtf8(process.readAllStandardError()));
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

QStringList kdeKey(const QString &key)
{
    return {QStringLiteral("--file"), QStringLiteral("kioslaverc"), QStringLiteral("--group"), QStringLiteral("Proxy Settings"), QStringLiteral("--key"), key};
}

} // namespace

QString DesktopProxyTools::get(const QString &key) const
{
    // Splits at the first colon: "a.b:mode" becomes schema "a.b" and key "mode".
    if (desktop == u"GNOME")
        return run(QStringLiteral("gsettings"), {QStringLiteral("get"), key.section(u':', 0, 0), key.section(u':', 1)});
    return run(QStringLiteral("kreadconfig5"), kdeKey(key));
}

void DesktopProxyTools::set(const QString &key, const QString &value) const
{
    // In the KDE call, "--" ends the options, so a value that begins with a dash is not read as
    // one.
    if (desktop == u"GNOME")
        run(QStringLiteral("gsettings"), {QStringLiteral("set"), key.section(u':', 0, 0), key.section(u':', 1), value});
    else
        run(QStringLiteral("kwriteconfig5"), kdeKey(key) << QStringLiteral("--") << value);
}

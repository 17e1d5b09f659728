#include "DataDirectory.h"

#include <QDir>
#include <QFileInfo>

Outcome<QString> prepareDataDir(const QString &path)
{
    const QString absolute = QDir(path).absolutePath();
    if (QFileInfo(absolute).isDir())
        return absolute;
    const QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    // Made with its mode at once, so it is never open to others in between; another process
    // may have made it meanwhile, which is as good.
    QDir().mkpath(QFileInfo(absolute).absolutePath());
    if (!QDir().mkdir(absolute, ownerOnly) && !QFileInfo(absolute).isDir())
        return Outcome<QString>::failure(QStringLiteral("cannot create the data directory ") + absolute);
    return absolute;
}

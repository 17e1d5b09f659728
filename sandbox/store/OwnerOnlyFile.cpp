/*
 * Opens a file, then sets its mode again, because open() applies permissions only on creation.
 */
#include "OwnerOnlyFile.h"

bool openOwnerOnly(QFile &file, QIODevice::OpenMode mode)
{
    const QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner;
    return file.open(mode, ownerOnly) && file.setPermissions(ownerOnly);
}

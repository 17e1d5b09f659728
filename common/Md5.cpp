/*
 * Computes the text digests from which the tunnel configuration's code and sign are built.
 */
#include "Md5.h"

#include <QCryptographicHash>

QString md5Hex(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

#include "RotatingLogFile.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner;

const QString currentName = QStringLiteral("tarnwick-vpn.log");

/** The last `count` lines of a file, read from its end; an unreadable file has none. */
QStringList lastLinesOf(const QString &path, int count, qint64 limit)
{
    QFile file(path);
    if (count <= 0 || !file.open(QIODevice::ReadOnly))
        return {};
    const qint64 start = std::max<qint64>(0, file.size() - limit);
    file.seek(start);
    QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    // A read that starts inside the file may start inside a line.
    if (start > 0 && !lines.isEmpty())
        lines.removeFirst();
    return lines.mid(std::max<qsizetype>(0, lines.size() - count));
}

} // namespace

RotatingLogFile::RotatingLogFile(QString folder, qint64 capBytes) : m_folder(std::move(folder)), m_cap(capBytes) {}

QString RotatingLogFile::currentPath() const
{
    return m_folder + u'/' + currentName;
}

QString RotatingLogFile::rotatedPath() const
{
    return currentPath() + QStringLiteral(".1");
}

Outcome<void> RotatingLogFile::open()
{
    // Another user has no business reading what the client did: a folder made here is owner-only.
    QDir().mkpath(QFileInfo(m_folder).absolutePath());
    if (!QDir().mkdir(m_folder, ownerOnly | QFile::ExeOwner) && !QFileInfo(m_folder).isDir())
        return Outcome<void>::failure(QStringLiteral("Cannot create %1").arg(m_folder));
    return openCurrent();
}

Outcome<void> RotatingLogFile::openCurrent()
{
    m_file.close();
    m_file.setFileName(currentPath());
    // Created owner-only; one left wider by someone else is narrowed before anything is written.
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered, ownerOnly)
        || !m_file.setPermissions(ownerOnly))
        return Outcome<void>::failure(QStringLiteral("Cannot open %1: %2").arg(currentPath(), m_file.errorString()));
    m_size = m_file.size();
    return {};
}

Outcome<void> RotatingLogFile::rotate()
{
    m_file.close();
    QFile::remove(rotatedPath());
    if (!QFile::rename(currentPath(), rotatedPath()))
        return Outcome<void>::failure(QStringLiteral("Cannot move %1 aside").arg(currentPath()));
    return openCurrent();
}

Outcome<void> RotatingLogFile::append(QByteArrayView line)
{
    if (!m_file.isOpen())
        return Outcome<void>::failure(QStringLiteral("%1 is not open").arg(currentPath()));
    // A line past the cap is cut to it, still ending the line.
    QByteArray cut;
    if (line.size() > m_cap) {
        cut = line.first(m_cap - 1).toByteArray() + '\n';
        line = cut;
    }
    if (m_size > 0 && m_size + line.size() > m_cap) {
        if (auto rotated = rotate(); !rotated.ok())
            return rotated;
    }
    if (m_file.write(line.data(), line.size()) != line.size())
        return Outcome<void>::failure(QStringLiteral("Cannot write %1: %2").arg(currentPath(), m_file.errorString()));
    m_size += line.size();
    return {};
}

QStringList RotatingLogFile::lastLines(const QString &folder, int count)
{
    // Enough bytes for the lines asked for, however long the lines are that the log keeps.
    const qint64 limit = defaultCap;
    const RotatingLogFile paths(folder);
    QStringList lines = lastLinesOf(paths.currentPath(), count, limit);
    if (lines.size() < count)
        lines = lastLinesOf(paths.rotatedPath(), count - int(lines.size()), limit) + lines;
    return lines;
}

#pragma once

#include "Outcome.h"

#include <QByteArrayView>
#include <QFile>
#include <QString>
#include <QStringList>

/**
 * @brief The client's log on disk: "tarnwick-vpn.log" in a folder of the user's, and the file
 * before it, "tarnwick-vpn.log.1". A line that would take the current file past the cap first
 * moves it to ".1" (replacing the older one), so the two together never pass twice the cap and
 * always end with the newest lines.
 *
 * Every line is one unbuffered write, so a crash loses nothing already logged, without a
 * flush or sync per line. The folder (when made here) and the files are owner-only.
 */
class RotatingLogFile
{
public:
    static constexpr qint64 defaultCap = 1024 * 1024;

    explicit RotatingLogFile(QString folder, qint64 capBytes = defaultCap);

    /** Makes the folder if needed and opens the current file for appending. */
    Outcome<void> open();
    /** Appends one line (its line feed included); a line longer than the cap is cut to it. */
    Outcome<void> append(QByteArrayView line);

    QString currentPath() const;
    QString rotatedPath() const;
    /** The last `count` lines of the two files in `folder`, oldest first; none when there is no log. */
    static QStringList lastLines(const QString &folder, int count);

private:
    Outcome<void> rotate();
    Outcome<void> openCurrent();

    QString m_folder;
    qint64 m_cap;
    QFile m_file;
    qint64 m_size = 0; ///< kept here: asking the file would cost a system call per line
};

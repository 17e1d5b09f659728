#pragma once

#include "RotatingLogFile.h"

#include <QDateTime>
#include <QString>
#include <QtGlobal>

/**
 * @brief Keeps what the client logs: a message handler that prints every message to the
 * console as before and also appends it to the rotating log file. The logging categories and
 * their rules decide what is logged, as they always did.
 *
 * A log that cannot be written never stops the client: the file is dropped, the console goes
 * on, and a warning says so once.
 */
class LogRecorder
{
public:
    /** `$XDG_STATE_HOME/Tarnwick` (else ~/.local/state/Tarnwick); the local app data's Tarnwick on Windows. */
    static QString defaultFolder();

    /** Starts copying messages into the log in `folder`; false (and a warning) when it cannot be opened. */
    static bool start(const QString &folder, qint64 capBytes = RotatingLogFile::defaultCap);
    /** Back to the console alone. */
    static void stop();
    /** The folder being written, empty when the log is not kept. */
    static QString folder();

    /** "2026-12-17T20:46:38.123Z warning tarnwick.api: text" and a line feed; a line break in the text is written as "\n". */
    static QString formatLine(const QDateTime &time, QtMsgType type, const char *category, const QString &message);
    /** Longest message the log keeps of one line, in characters; the console still gets it whole. */
    static constexpr qsizetype maxMessageLength = 4000;
};

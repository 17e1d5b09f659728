#pragma once

#include "Outcome.h"

#include <QString>

/**
 * @brief Restores the user's proxy settings at the next login for a user who does not open the
 * client again after a crash: an XDG autostart entry (the Run key on Windows) that runs the
 * service's restore, present exactly while a journal exists.
 */
class LoginRestoreEntry
{
public:
    /** `program` is the tunnel service to run; `autostartFolder` the XDG folder (unused on Windows). */
    LoginRestoreEntry(QString program, QString autostartFolder = defaultAutostartFolder());

    /** `$XDG_CONFIG_HOME/autostart`, else ~/.config/autostart. */
    static QString defaultAutostartFolder();

    Outcome<void> install() const;
    void remove() const;

private:
    QString entryPath() const;

    QString m_program;
    QString m_autostartFolder;
};

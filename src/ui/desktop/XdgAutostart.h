#pragma once

#include "LaunchAtLogin.h"

#include <QString>

/**
 * @brief Launch at login on Linux desktops: a desktop entry in the user's autostart folder
 * ($XDG_CONFIG_HOME/autostart) that runs this program. Written whole or not at all; removing
 * it turns launching off.
 */
class XdgAutostart final : public LaunchAtLogin
{
public:
    /** `program` is what the entry runs: this program's absolute path. */
    XdgAutostart(QString autostartDir, QString program);
    /** The user's autostart folder and the running program. */
    static XdgAutostart forCurrentUser();

    bool isEnabled() const override;
    Outcome<void> setEnabled(bool enabled) override;

    QString entryPath() const;
    /** The entry's text for a program path; a failure for a path no desktop entry can start. */
    static Outcome<QByteArray> entryText(const QString &program);

private:
    QString m_dir;
    QString m_program;
};

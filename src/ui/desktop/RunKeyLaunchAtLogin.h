#pragma once

#include "LaunchAtLogin.h"

#include <QString>

/** @brief Launch at login on Windows: this program's value in the user's Run key (common/windows/RunKey). */
class RunKeyLaunchAtLogin final : public LaunchAtLogin
{
public:
    explicit RunKeyLaunchAtLogin(QString program);

    bool isEnabled() const override;
    Outcome<void> setEnabled(bool enabled) override;

private:
    QString m_program;
};

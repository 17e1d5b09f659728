#pragma once

#include "ColorSchemeSource.h"
#include "windows/AppsTheme.h"

#include <QWinEventNotifier>

/**
 * @brief The colour scheme on Windows: the apps' light or dark choice in the user's colour
 * settings (common/windows/AppsTheme), read at start and again at each change of its key.
 */
class WindowsColorScheme final : public ColorSchemeSource
{
    Q_OBJECT

public:
    explicit WindowsColorScheme(QObject *parent = nullptr);

    void start() override;

private:
    void follow();

    PersonalizeKeyWatch m_watch;
    QWinEventNotifier m_changed;
};

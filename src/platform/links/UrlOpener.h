#pragma once

#include "TaskScope.h"

#include <QCoro/QCoroTask>
#include <QUrl>

/** @brief The system's URL opener: can a program take this address, and open it. */
class UrlOpener
{
public:
    enum class Mode {
        ExternalApplication, ///< the user's default program for the scheme (the browser for web pages)
        PlatformDefault,     ///< whatever the system chooses
    };

    virtual ~UrlOpener() = default;
    /** Whether some program is registered for the address's scheme. */
    virtual QCoro::Task<bool> canOpen(QUrl url) = 0;
    virtual QCoro::Task<bool> open(QUrl url, Mode mode) = 0;
};

/** @brief The desktop's opener: the scheme handler lookup of the platform, then its launcher. */
class DesktopUrlOpener final : public UrlOpener
{
public:
    QCoro::Task<bool> canOpen(QUrl url) override;
    QCoro::Task<bool> open(QUrl url, Mode mode) override;

private:
    TaskScope m_tasks;
};

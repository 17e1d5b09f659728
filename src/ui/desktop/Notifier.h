#pragma once

#include <QString>

/** @brief Shows a short message outside the window, where the desktop shows such messages. */
class Notifier
{
public:
    virtual ~Notifier() = default;
    /** Replaces the previous message of this client, if it still shows. */
    virtual void notify(const QString &title, const QString &body) = 0;
};

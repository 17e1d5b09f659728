#pragma once

#include "links/UrlOpener.h"

#include <QList>

/** @brief Records what the client asks the system to open; can pretend nothing is installed. */
class FakeUrlOpener final : public UrlOpener
{
public:
    QCoro::Task<bool> canOpen(QUrl url) override
    {
        asked.append(url);
        co_return installed;
    }
    QCoro::Task<bool> open(QUrl url, Mode mode) override
    {
        opened.append({url, mode});
        co_return installed;
    }

    bool installed = true;
    QList<QUrl> asked;
    QList<std::pair<QUrl, Mode>> opened;
};

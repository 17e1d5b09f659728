#pragma once

#include <QCoro/QCoroTask>

class HeaderList;
class SettingsStore;

/** @brief Fourth stage of the pipeline: sends the sign-in token when there is one. */
class TokenHeaderStage
{
public:
    explicit TokenHeaderStage(SettingsStore &settings);

    /**
     * The outbound step: sets "token" to the stored token, unchanged, unless it is empty or only
     * white space; then the request carries no "token" header at all.
     */
    QCoro::Task<> onRequest(HeaderList &headers) const;

private:
    SettingsStore &m_settings;
};

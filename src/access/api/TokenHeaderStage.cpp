/*
 * Adds the stored sign-in token to a request's headers.
 */
#include "TokenHeaderStage.h"

#include "HeaderList.h"
#include "device/SettingsStore.h"

TokenHeaderStage::TokenHeaderStage(SettingsStore &settings) : m_settings(settings) {}

QCoro::Task<> TokenHeaderStage::onRequest(HeaderList &headers) const
{
    // The headers are held by reference across this wait, so they must outlive the task.
    const QString token = co_await m_settings.token();
    if (!token.trimmed().isEmpty())
        headers.set(QStringLiteral("token"), token);
}

/*
 * Reads, writes and removes secrets through QtKeychain, with one job object per operation. Each
 * method sets up a job with makeJob(), starts it, suspends until its finished signal and turns the
 * job's error into an Outcome, so a store that fails is reported to the caller in words.
 */
#include "KeychainStore.h"

#include <qt6keychain/keychain.h>

#include <memory>

namespace {

// Leaves the deletion to the event loop, so a job is not destroyed while it may still be emitting
// finished.
struct DeleteLater
{
    void operator()(QObject *object) const { object->deleteLater(); }
};

template<typename Job>
std::unique_ptr<Job, DeleteLater> makeJob(const QString &service, const QString &key)
{
    std::unique_ptr<Job, DeleteLater> job(new Job(service));
    // A job deletes itself after finishing by default; here its error and text are read after
    // that, so the unique_ptr has to be the one owner.
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(key);
    return job;
}

QString failureText(const QKeychain::Job &job)
{
    return QStringLiteral("The secure store is not available: ") + job.errorString();
}

} // namespace

KeychainStore::KeychainStore(QString service) : m_service(std::move(service)) {}

QCoro::Task<Outcome<std::optional<QString>>> KeychainStore::read(QString key)
{
    using Result = Outcome<std::optional<QString>>;
    auto job = makeJob<QKeychain::ReadPasswordJob>(m_service, key);
    job->start();
    co_await m_tasks.signal(job.get(), &QKeychain::Job::finished);
    // A missing entry is an answer, not a failure of the store.
    if (job->error() == QKeychain::EntryNotFound)
        co_return Result(std::nullopt);
    if (job->error() != QKeychain::NoError)
        co_return Result::failure(failureText(*job));
    co_return Result(job->textData());
}

QCoro::Task<Outcome<void>> KeychainStore::write(QString key, QString value)
{
    auto job = makeJob<QKeychain::WritePasswordJob>(m_service, key);
    job->setTextData(value);
    job->start();
    co_await m_tasks.signal(job.get(), &QKeychain::Job::finished);
    if (job->error() != QKeychain::NoError)
        co_return Outcome<void>::failure(failureText(*job));
    co_return Outcome<void>();
}

QCoro::Task<Outcome<void>> KeychainStore::remove(QString key)
{
    auto job = makeJob<QKeychain::DeletePasswordJob>(m_service, key);
    job->start();
    co_await m_tasks.signal(job.get(), &QKeychain::Job::finished);
    // Removing a key that is not there succeeds, so a repeated removal does no harm.
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        co_return Outcome<void>::failure(failureText(*job));
    co_return Outcome<void>();
}

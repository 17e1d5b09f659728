/*
 * Runs blocking name lookups on detached threads and posts the answers to an executor. A request
 * takes one of its owner's turns and enters the `ready` queue, or waits in the owner's own queue
 * when all turns are taken. A worker takes a job from `ready`, looks it up without the lock, posts
 * the answer and hands the turn on through `release`. One mutex guards the queues, the counts and
 * the stop flag. Each worker shares ownership of the state, so a lookup still blocked when the
 * resolver is destroyed returns to live memory.
 */
#include "HostResolver.h"

#include <asio/post.hpp>

#include <netdb.h>

#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace relay {

Resolution systemLookup(const std::string &host, std::uint16_t port)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // Without a socket type, getaddrinfo may list each address once per type.
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_ADDRCONFIG;
    addrinfo *found = nullptr;
    const int status = getaddrinfo(host.c_str(), nullptr, &hints, &found);
    Resolution resolution;
    if (status == EAI_AGAIN)
        resolution.error = asio::error::host_not_found_try_again;
    else if (status == EAI_NONAME)
        resolution.error = asio::error::host_not_found;
    else if (status != 0)
        resolution.error = asio::error::no_recovery;
    for (const addrinfo *entry = found; entry; entry = entry->ai_next) {
        asio::ip::tcp::endpoint endpoint;
        if (entry->ai_addrlen > endpoint.capacity() || (entry->ai_family != AF_INET && entry->ai_family != AF_INET6))
            continue;
        std::memcpy(endpoint.data(), entry->ai_addr, entry->ai_addrlen);
        endpoint.resize(entry->ai_addrlen);
        // No service was given to getaddrinfo, so the copied address carries no port until here.
        endpoint.port(port);
        resolution.endpoints.push_back(endpoint);
    }
    if (found)
        freeaddrinfo(found);
    // Entries of other families were skipped, so success can still leave nothing; callers get an
    // error or at least one endpoint.
    if (!resolution.error && resolution.endpoints.empty())
        resolution.error = asio::error::host_not_found;
    return resolution;
}

struct HostResolver::State
{
    struct Job
    {
        std::uint64_t owner;
        std::string host;
        std::uint16_t port;
        Done done;
        std::shared_ptr<Ticket> ticket;
    };
    struct Owner
    {
        // Turns taken: jobs still in `ready` count too, not only those inside a lookup.
        std::size_t running = 0;
        std::deque<Job> waiting;
    };

    State(asio::any_io_executor e, NameLookup l, std::size_t t, std::size_t p)
        : executor(std::move(e)), lookup(std::move(l)), maxThreads(t), perOwner(p)
    {
    }

    const asio::any_io_executor executor;
    const NameLookup lookup;
    const std::size_t maxThreads;
    const std::size_t perOwner;

    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Job> ready;
    std::unordered_map<std::uint64_t, Owner> owners;
    std::size_t threads = 0;
    std::size_t idle = 0;
    bool stopped = false;

    /** With the lock held: `job` may run now, on an idle thread or a new one. */
    void schedule(Job job, const std::shared_ptr<State> &self)
    {
        ready.push_back(std::move(job));
        if (idle == 0 && threads < maxThreads) {
            ++threads;
            std::thread([self] { self->work(self); }).detach(); // owns the state: may outlive the resolver
        } else {
            // With every thread busy this wakes nobody, but the job isn't lost: a worker checks
            // `ready` before it sleeps.
            wake.notify_one();
        }
    }

    /** With the lock held: one of `owner`'s lookups returned; its next waiting one may run. */
    void release(std::uint64_t owner, const std::shared_ptr<State> &self)
    {
        const auto found = owners.find(owner);
        if (found == owners.end())
            return;
        Owner &entry = found->second;
        --entry.running;
        // Cancelled jobs are dropped without taking a turn. With four running and three waiting,
        // the first two cancelled, a return lowers the count to 3, drops two, starts the third and
        // is back at 4.
        while (!entry.waiting.empty()) {
            Job next = std::move(entry.waiting.front());
            entry.waiting.pop_front();
            if (next.ticket->cancelled)
                continue;
            ++entry.running;
            schedule(std::move(next), self);
            break;
        }
        // Nothing can be waiting here: the loop either started a job, which makes the count at
        // least 1, or emptied the queue.
        if (entry.running == 0)
            owners.erase(found);
    }

    void work(const std::shared_ptr<State> &self)
    {
        std::unique_lock lock(mutex);
        for (;;) {
            ++idle;
            wake.wait(lock, [this] { return stopped || !ready.empty(); });
            --idle;
            if (stopped)
                break;
            Job job = std::move(ready.front());
            ready.pop_front();
            // A job cancelled while in `ready` skips the lookup but still reaches `release`, or
            // its owner would lose the turn for good.
            if (!job.ticket->cancelled) {
                lock.unlock();
                Resolution resolution = lookup(job.host, job.port);
                lock.lock();
                if (!stopped) {
                    // Post never runs the handler inline, so `done` may call `resolve` without
                    // meeting the lock held here. The ticket is read again in the handler because
                    // the caller may cancel while it is queued.
                    asio::post(executor, [done = std::move(job.done), ticket = job.ticket, resolution = std::move(resolution)]() mutable {
                        if (!ticket->cancelled)
                            done(std::move(resolution));
                    });
                }
            }
            if (stopped)
                break;
            release(job.owner, self);
        }
        --threads;
    }
};

HostResolver::HostResolver(asio::any_io_executor executor, NameLookup lookup, std::size_t threads, std::size_t perOwner)
    : m_state(std::make_shared<State>(std::move(executor), lookup ? std::move(lookup) : NameLookup(systemLookup), threads, perOwner))
{
}

HostResolver::~HostResolver()
{
    stop();
}

std::shared_ptr<HostResolver::Ticket> HostResolver::resolve(std::uint64_t owner, std::string host, std::uint16_t port, Done done)
{
    auto ticket = std::make_shared<Ticket>();
    State &state = *m_state;
    std::lock_guard lock(state.mutex);
    // After a stop the caller still gets a valid ticket, but `done` never runs.
    if (state.stopped)
        return ticket;
    State::Job job{owner, std::move(host), port, std::move(done), ticket};
    State::Owner &entry = state.owners[owner];
    if (entry.running < state.perOwner) {
        ++entry.running;
        state.schedule(std::move(job), m_state);
    } else {
        entry.waiting.push_back(std::move(job));
    }
    return ticket;
}

// Waits for no thread: idle workers wake and leave, and one inside a lookup leaves when that
// returns. Calling it again is harmless.
void HostResolver::stop()
{
    std::lock_guard lock(m_state->mutex);
    m_state->stopped = true;
    m_state->ready.clear();
    m_state->owners.clear();
    m_state->wake.notify_all();
}

} // namespace relay

/*
 * Keeps the stack of open screens and dialogs and pairs entry ids with the coroutines that wait
 * for their results. Opening pushes an entry, emits a request signal for the drawing side and
 * suspends in resultOf. Closing takes the entry off the stack and hands its result to finish,
 * which stores it and wakes the waiters through entryClosed.
 */
#include "Navigator.h"

#include "LogCategories.h"

#include <QJSEngine>

Navigator::Navigator(QObject *parent) : QObject(parent) {}

void Navigator::setPage(Screen screen, const QString &page)
{
    m_pages.insert(screen, page);
}

QString Navigator::pageOf(Screen screen) const
{
    return m_pages.value(screen);
}

bool Navigator::isScreen(Screen screen)
{
    if (!pageOf(screen).isEmpty())
        return true;
    const QString error = QStringLiteral("Navigator: %1 names no screen").arg(int(screen));
    qCCritical(lcApp).noquote() << error;
    // qjsEngine gives null for a navigator that no QML engine knows, and then the log line is the
    // only report.
    if (QJSEngine *engine = qjsEngine(this))
        engine->throwError(error);
    return false;
}

int Navigator::push(Screen kind)
{
    const int id = m_nextId++;
    m_stack.append({id, kind});
    Q_EMIT depthChanged();
    return id;
}

void Navigator::finish(int id, const QVariant &result)
{
    // Entries pushed by replaceAllScreens have no waiting opener; storing a result for them would
    // leave it in m_results for good.
    if (!m_waiting.contains(id))
        return;
    m_results.insert(id, result);
    Q_EMIT entryClosed(QPrivateSignal());
}

QCoro::Task<QVariant> Navigator::resultOf(int id)
{
    m_waiting.insert(id);
    // entryClosed does not say which entry closed, so each waiter wakes and looks for its own id
    // again.
    while (!m_results.contains(id))
        co_await m_tasks.signal(this, &Navigator::entryClosed);
    m_waiting.remove(id);
    co_return m_results.take(id);
}

QCoro::Task<QVariant> Navigator::openScreen(Screen screen, Transition transition, std::chrono::milliseconds duration,
                                            QVariantMap properties)
{
    // Only the top entry is compared, so a kind that lies deeper in the stack can be pushed again.
    if (!isScreen(screen) || topScreen() == screen)
        co_return QVariant();
    const int id = push(screen);
    Q_EMIT pushRequested(id, pageOf(screen), transition, int(duration.count()), properties, false);
    co_return co_await resultOf(id);
}

QCoro::QmlTask Navigator::open(Screen screen, Transition transition, int durationMs, const QVariantMap &properties)
{
    return openScreen(screen, transition, std::chrono::milliseconds(durationMs), properties);
}

void Navigator::replaceAllScreens(Screen screen, Transition transition, int durationMs)
{
    if (!isScreen(screen))
        return;
    // The old entries are finished after the new screen is pushed, so openers that resume with an
    // empty result find the new stack. Going from three screens to one emits a single
    // depthChanged.
    const QList<Entry> below = m_stack;
    m_stack.clear();
    const int id = push(screen);
    Q_EMIT pushRequested(id, pageOf(screen), transition, durationMs, {}, true);
    for (const Entry &entry : below)
        finish(entry.id, QVariant());
}

QCoro::Task<QVariant> Navigator::showModal(Screen dialog, bool dismissible, QVariantMap properties)
{
    if (!isScreen(dialog))
        co_return QVariant();
    const int id = push(dialog);
    Q_EMIT modalRequested(id, pageOf(dialog), dismissible, properties);
    co_return co_await resultOf(id);
}

QCoro::QmlTask Navigator::modal(Screen dialog, bool dismissible, const QVariantMap &properties)
{
    return showModal(dialog, dismissible, properties);
}

void Navigator::closeScreen(const QVariant &result)
{
    // The notice lies over the stack, so this call closes it alone. Clearing the flag at once lets
    // the next call reach the screen below.
    if (m_errorNoticeShown) {
        m_errorNoticeShown = false;
        Q_EMIT errorNoticeCloseRequested();
        return;
    }
    if (m_stack.size() <= 1) // the bottom screen (loading or main) is never closed
        return;
    // The stack is updated and the pop requested before the result is handed over, so an opener
    // that resumes and opens another screen does not find the closed one on top.
    const Entry top = m_stack.takeLast();
    Q_EMIT depthChanged();
    Q_EMIT popRequested(top.id);
    finish(top.id, result);
}

void Navigator::showToast(const QString &text)
{
    if (!m_stack.isEmpty())
        Q_EMIT toastRequested(text);
}

void Navigator::showErrorNotice(const QString &text)
{
    Q_EMIT errorNoticeRequested(text);
}

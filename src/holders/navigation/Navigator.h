#pragma once

#include "TaskScope.h"

#include <QCoro/QCoroQmlTask>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QSet>
#include <QObject>
#include <QString>
#include <QVariant>

#include <chrono>

/**
 * @brief The root navigator: the stack of screens and dialogs, and the floating toast and
 * error notice drawn over it.
 *
 * C++ and QML ask for navigation here; the application root (AppRoot.qml) draws it, and
 * reports back when a screen or dialog has been closed. A caller that opened a screen may
 * wait for the result the screen closes with.
 */
class Navigator : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int depth READ depth NOTIFY depthChanged)

public:
    enum class Transition {
        Fade,            ///< cross-fade
        SlideFromBottom, ///< the new screen rises from the bottom edge
        SlideFromRight,  ///< the new screen comes in from the right edge
    };
    Q_ENUM(Transition)

    /** Every screen and dialog there is; C++ and QML open them by these names alone. */
    enum class Screen {
        None,         ///< not a screen: what an empty stack has on top
        Loading,      ///< start-up: the privacy consent and the first fetches
        Main,         ///< the big button, the selected location, the time left
        Assistant,    ///< the one-tap assistant's flows
        Location,     ///< the server list to choose from
        Subscription, ///< the subscription's details
        UserCenter,   ///< the account, its devices, the legal pages
        Traffic,      ///< what the tunnel carries: totals, since when, the last minute's rates
        SignIn,       ///< dialog: sign in with a mailed code
        Consent,      ///< dialog: the privacy consent at first start
        Notice,       ///< dialog: a text with one button
        Confirm,      ///< dialog: a question with two buttons
        Scenario,     ///< dialog: an assistant flow under way
    };
    Q_ENUM(Screen)

    /**
     * The QML file that draws `screen`, relative to AppRoot.qml: the interface names them
     * (`registerScreenPages`) before it opens any screen.
     */
    void setPage(Screen screen, const QString &page);
    /** The screen's QML file; empty for `None` and for a value that names no screen. */
    QString pageOf(Screen screen) const;

    static constexpr std::chrono::milliseconds defaultDuration{300};

    explicit Navigator(QObject *parent = nullptr);

    /**
     * Pushes the screen unless one of the same kind is on top already (then the result is
     * none at once); the result is what the screen closes with, or none.
     */
    QCoro::Task<QVariant> openScreen(Screen screen, Transition transition, std::chrono::milliseconds duration = defaultDuration,
                                     QVariantMap properties = {});
    Q_INVOKABLE QCoro::QmlTask open(Navigator::Screen screen, Navigator::Transition transition, int durationMs = 300,
                                    const QVariantMap &properties = {});
    /** Pushes the screen and drops every screen below it. */
    Q_INVOKABLE void replaceAllScreens(Navigator::Screen screen, Navigator::Transition transition, int durationMs = 300);
    /** Shows a dialog over the current screen and gives what it closes with. */
    QCoro::Task<QVariant> showModal(Screen dialog, bool dismissible = true, QVariantMap properties = {});
    Q_INVOKABLE QCoro::QmlTask modal(Navigator::Screen dialog, bool dismissible = true, const QVariantMap &properties = {});
    /** Closes the error notice if one shows; otherwise the top screen or dialog, with the result. */
    Q_INVOKABLE void closeScreen(const QVariant &result = {});

    Q_INVOKABLE void showToast(const QString &text);
    Q_INVOKABLE void showErrorNotice(const QString &text);

    /** AppRoot tells when the error notice appears and goes. */
    Q_INVOKABLE void setErrorNoticeShown(bool shown) { m_errorNoticeShown = shown; }

    int depth() const { return int(m_stack.size()); }
    Screen topScreen() const { return m_stack.isEmpty() ? Screen::None : m_stack.last().kind; }

Q_SIGNALS:
    /** `page` is the screen's `pageOf`. */
    void pushRequested(int id, const QString &page, Navigator::Transition transition, int durationMs,
                       const QVariantMap &properties, bool replaceAll);
    void modalRequested(int id, const QString &page, bool dismissible, const QVariantMap &properties);
    /** The entry with this id is closed: AppRoot removes it. */
    void popRequested(int id);
    void toastRequested(const QString &text);
    void errorNoticeRequested(const QString &text);
    void errorNoticeCloseRequested();
    void depthChanged();
    void entryClosed(QPrivateSignal);

private:
    struct Entry
    {
        int id;
        Screen kind;
    };

    /** False, with a critical log line and a QML error, for a value that names no screen. */
    bool isScreen(Screen screen);
    int push(Screen kind);
    QCoro::Task<QVariant> resultOf(int id);
    void finish(int id, const QVariant &result);

    QList<Entry> m_stack;
    QHash<Screen, QString> m_pages;
    int m_nextId = 1;
    bool m_errorNoticeShown = false;
    QSet<int> m_waiting;            ///< entries whose opener waits for their result
    QHash<int, QVariant> m_results; ///< results of closed entries not yet taken by their opener
    TaskScope m_tasks;
};

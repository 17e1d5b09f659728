#pragma once

#include "TaskScope.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QQmlEngine>
#include <QStringList>
#include <QTimer>

class Navigator;
class SettingsStore;

/**
 * @brief The loading page's logic: asks for privacy consent on the first start, starts the
 * background loading, steps through its three labels one second apart and hands over to the
 * main screen three seconds after loading began.
 */
class LoadingScreenLogic : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString label READ label NOTIFY labelChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)

public:
    explicit LoadingScreenLogic(QObject *parent = nullptr);

    QString label() const { return m_labels.value(m_step); }
    bool loading() const { return m_timer.isActive(); }

    /** The page's first frame has been drawn. */
    Q_INVOKABLE void pageShown();

Q_SIGNALS:
    void labelChanged();
    void loadingChanged();

private:
    QCoro::Task<> askConsentThenLoad();
    void startLoading();
    void advance();

    Navigator &m_navigator;
    SettingsStore &m_settings;
    const QStringList m_labels;
    int m_step = 0;
    QTimer m_timer;
    TaskScope m_tasks;
};

#pragma once


#include <QObject>
#include <QQmlEngine>

class AssistantController;

/**
 * @brief The assistant screen's logic: each option's tap starts its flow and returns at once.
 * The assistant holder runs the flows, so they run on after the screen is left.
 */
class AssistantScreenLogic : public QObject
{
    Q_OBJECT
    QML_ELEMENT

public:
    /** The options, in the order the screen shows them. */
    enum Option {
        PrivacyProtection, ///< any server outside the user's country
        UkStreaming,       ///< a British streaming server, then the UK site
        WithoutIdLeak,     ///< no server in a country that checks identities
        Travel,            ///< the user picks the server on the location screen
        Fastest,           ///< the best server
        MultiDevice,       ///< only opens the user center
    };
    Q_ENUM(Option)

    explicit AssistantScreenLogic(QObject *parent = nullptr);

    Q_INVOKABLE void choose(AssistantScreenLogic::Option option);

private:
    AssistantController &m_assistant;
};

#pragma once

#include "OrderedJsonObject.h"
#include "Outcome.h"

#include <QJsonValue>
#include <QString>

#include <optional>

/**
 * @brief The service's feature configuration. The client stores it whole and decides nothing on
 * its fields; every field is optional, two have defaults.
 */
struct SubConfig
{
    std::optional<QString> supportWhatsLink;
    std::optional<bool> showNavigation;
    std::optional<bool> navigationHotWebsite;
    std::optional<bool> subMode;
    std::optional<bool> iaaMode;
    std::optional<bool> webPay;
    std::optional<bool> directWebPay;
    std::optional<qint64> subDisplayInterval;
    std::optional<bool> smartRoute;
    std::optional<bool> udpMode;
    bool showLessIndexAd = false;
    bool showHowToUse = true;
    std::optional<bool> guideCanCancel;
    std::optional<bool> guideLastToStart;
    std::optional<bool> guideShowOtherPhoto;
    std::optional<bool> guidePermissionPrompt;
    std::optional<bool> showLocationNavigation;
    std::optional<bool> adShowShopInfo;
    std::optional<bool> startEndAdModel;
    std::optional<bool> showStartAd;
    std::optional<qint64> switchAdMinInterval;

    static Outcome<SubConfig> fromJson(const QJsonValue &json);
    /** Exactly the record's keys in its order, absent values as null: the stored form. */
    OrderedJsonObject toJson() const;
    /** "SubConfig{supportWhatsLink: …, …}" */
    QString toString() const;
};

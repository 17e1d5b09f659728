#pragma once

#include "PingEvent.h"
#include "api/Address.h"

#include <QList>
#include <QString>

/**
 * @brief The probe result of one server: requests accounted for, replies with their round-trip
 * times, and the score that ranks servers (average time, heavily penalised by lost replies).
 */
struct PingInfo
{
    Address serverAddress;
    int sendNum = 0;    ///< replies plus errors reported by the ping run
    int receiveNum = 0; ///< replies that carried a round-trip time
    QList<int> rttList; ///< whole milliseconds, in arrival order

    /** The score of a server that never answered; it sorts last. */
    static constexpr int unreachableScore = 999999;

    explicit PingInfo(Address address) : serverAddress(std::move(address)) {}

    void recordSent() { ++sendNum; }
    void recordReply(int rttMs);
    /** Applies one event of the server's ping run; the summary changes nothing. */
    void record(const PingEvent &event);

    /** Mean of `rttList` truncated toward zero, -1 when there is none. */
    int averageRtt() const;
    int score() const;
    /** The catalogue's order: lower score first; equal scores rank equal, and a stable sort keeps their listed order. */
    static bool ranksBefore(const PingInfo &a, const PingInfo &b) { return a.score() < b.score(); }

    /** "PingInfo{serverAddress: …, sendNum: …, receiveNum: …, rttList: [..]}" */
    QString toString() const;
};

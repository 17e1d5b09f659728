/*
 * Folds the events of one server's ping run into counters and derives a ranking score from them.
 * record counts every event but the summary as one request, and adds a time only for a clean echo.
 * averageRtt and score compute from the current counters on each call, so nothing has to be
 * refreshed after an event.
 */
#include "PingInfo.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {
// A reply slower than this is no use for ranking; the cap keeps the sums far from overflow.
constexpr double maxRttMs = 3'600'000;
} // namespace

void PingInfo::recordReply(int rttMs)
{
    ++receiveNum;
    rttList.append(rttMs);
}

void PingInfo::record(const PingEvent &event)
{
    if (event.isSummary())
        return;
    recordSent();
    // A reply without a time or with an error counts as sent but not received, which raises the
    // loss.
    if (event.reply && event.reply->rttMs && !event.error)
        recordReply(int(std::trunc(std::clamp(*event.reply->rttMs, 0.0, maxRttMs))));
}

int PingInfo::averageRtt() const
{
    if (rttList.isEmpty())
        return -1;
    const qint64 sum = std::accumulate(rttList.cbegin(), rttList.cend(), qint64(0));
    return int(sum / rttList.size());
}

int PingInfo::score() const
{
    const int average = averageRtt();
    if (average < 0)
        return unreachableScore;
    const double lossPercent = sendNum == 0 ? 100.0 : double(sendNum - receiveNum) / sendNum * 100.0;
    // With 4 sent, 3 received and an average of 40, the loss is 25 percent and the score 40 + 40 *
    // 25 = 1040. For times capped by record the result stays below 364 million, well within int.
    return int(std::trunc(average + average * lossPercent));
}

QString PingInfo::toString() const
{
    QStringList times;
    times.reserve(rttList.size());
    for (int rtt : rttList)
        times << QString::number(rtt);
    return QStringLiteral("PingInfo{serverAddress: %1, sendNum: %2, receiveNum: %3, rttList: [%4]}")
        .arg(serverAddress.toString())
        .arg(sendNum)
        .arg(receiveNum)
        .arg(times.join(QStringLiteral(", ")));
}

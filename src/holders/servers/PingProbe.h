#pragma once

#include "PingInfo.h"

#include <QCoro/QCoroTask>
#include <QList>

class PingRunner;
class TaskScope;

/**
 * @brief Pings every address at once for `probeSeconds` (probeSeconds + 1 echo requests each)
 * and gives one `PingInfo` per address, in the order of the addresses.
 *
 * The probe always lasts its full time, counted from its start, even when every run ends
 * sooner. When the timer fires every run still going is interrupted, then each is waited for
 * in start order; whatever a run reported until its output closed counts. An address that
 * cannot be pinged simply gets no reply. Its waits are made through `tasks`, the scope of the
 * probe's owner.
 */
QCoro::Task<QList<PingInfo>> runPingProbe(PingRunner &runner, TaskScope &tasks, QList<Address> addresses, int probeSeconds);

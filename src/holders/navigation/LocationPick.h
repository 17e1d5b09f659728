#pragma once

#include "api/Address.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <optional>

class Navigator;

/**
 * Opens the location screen, rising from the bottom over `duration`, and gives the server the
 * user chose there; none when they left without a choice.
 */
QCoro::Task<std::optional<Address>> pickLocation(Navigator &navigator, std::chrono::milliseconds duration);

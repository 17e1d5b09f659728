#pragma once

#include "appearance/ColorSchemeSource.h"

/** @brief A desktop whose colour scheme the test sets: light until told otherwise. */
class FixedColorScheme final : public ColorSchemeSource
{
public:
    void start() override {}
    using ColorSchemeSource::setDark;
};

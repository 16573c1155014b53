#include "engine/SaturationCore.h"

#include <gtest/gtest.h>

TEST (SaturationCore, SilenceStaysExactlySilent)
{
    fernwarden::SaturationCore core;
    core.prepare (176400.0f);

    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ (core.process (0.0f, 0.5f), 0.0f);
}

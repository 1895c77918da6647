/*
 * Constructs one Corvalith2 with a minimal host callback and checks the unique ID in its AEffect
 * structure.
 */
#include "corvalith2.h"

#include <gtest/gtest.h>

#include <memory>

namespace {
intptr_t VST2_CALLBACK host(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float) {
    return opcode == audioMasterVersion ? 2400 : 0;
}
} // namespace

TEST(PluginClass, ConstructsWithItsIdentity) {
    auto plugin = std::make_unique<Corvalith2>(host);
    EXPECT_EQ(plugin->getAeffect()->uniqueID, 0x6B76726E);
}

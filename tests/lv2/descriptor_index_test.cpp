// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
// The module's descriptor list, as a host walks it by index until it gets null: one plug-in.
#include <lv2/core/lv2.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <dlfcn.h>
#include <string>

TEST(Lv2Descriptors, IndexZeroIsThePlugInAndEveryOtherIndexIsNull) {
    const std::string path = std::string(CORVALITH2_LV2_BUNDLE) + "/Corvalith2.so";
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    const auto descriptor =
        reinterpret_cast<LV2_Descriptor_Function>(dlsym(module, "lv2_descriptor"));
    ASSERT_NE(descriptor, nullptr);
    ASSERT_NE(descriptor(0), nullptr);
    EXPECT_EQ(std::string(descriptor(0)->URI), CORVALITH2_LV2_URI);
    for (uint32_t index : {1u, 2u, 7u, 0x7FFFFFFFu, 0xFFFFFFFFu})
        EXPECT_EQ(descriptor(index), nullptr) << index;
    dlclose(module);
}

// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
// The bundle's module as a host meets it: the factory, its one class, the interfaces an
// instance hands out, and the calls a host may make wrongly.
#include "vst3_host.h"

#include <gtest/gtest.h>

#include <string>

using namespace vst3host;

namespace {

// Reads exactly 16 bytes, the length of an ID, and looks for no terminator, since an ID may
// contain zero bytes. The cast to unsigned matters where char is signed: 0xE8 would otherwise be
// negative and index in front of the digit table. As unsigned it gives 'E' (0xE8 >> 4 is 14) and
// then '8'.
std::string hex(const char* bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (int i = 0; i < 16; ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

// Stops at the first zero or after `length` units, whichever comes first, so a name that fills its
// whole field is not read past the end.
std::u16string wide(const TChar* text, int length) {
    std::u16string s;
    for (int i = 0; i < length && text[i]; ++i)
        s.push_back(text[i]);
    return s;
}

} // namespace

TEST(Vst3Factory, DescribesOneEffectClassWithTheVst2ModulesIdentity) {
    IPluginFactory* factory = vst3Module().factory;
    ASSERT_NE(factory, nullptr);
    PFactoryInfo info;
    ASSERT_EQ(factory->getFactoryInfo(&info), kResultOk);
    EXPECT_STREQ(info.vendor, "fenmoravik");
    EXPECT_EQ(info.flags, kUnicode);
    ASSERT_EQ(factory->countClasses(), 1);

    PClassInfo classInfo;
    ASSERT_EQ(factory->getClassInfo(0, &classInfo), kResultOk);
    EXPECT_STREQ(classInfo.name, "Corvalith2");
    EXPECT_STREQ(classInfo.category, "Audio Module Class");
    EXPECT_EQ(classInfo.cardinality, kManyInstances);
    // Hosts save sessions by this ID: it never changes. On Linux its words are stored
    // big-endian, on Windows in COM's order.
#if defined(_WIN32)
    EXPECT_EQ(hex(classInfo.cid), "33727643766B6E729F3A51C82D07E4B6");
#else
    EXPECT_EQ(hex(classInfo.cid), "437672336B76726E9F3A51C82D07E4B6");
#endif

    // The newer factory interfaces are reached by querying the first one, and must describe the
    // same class: a host may use whichever it knows, so the ID and the vendor have to agree
    // between them.
    auto factory2 = query<IPluginFactory2>(factory);
    ASSERT_TRUE(factory2);
    PClassInfo2 info2;
    ASSERT_EQ(factory2->getClassInfo2(0, &info2), kResultOk);
    EXPECT_EQ(hex(info2.cid), hex(classInfo.cid));
    EXPECT_STREQ(info2.subCategories, "Fx");
    EXPECT_STREQ(info2.vendor, "fenmoravik");
    EXPECT_STREQ(info2.version, "1.0.0");
    // rfind with start position 0 can match only at the very beginning, which makes this a prefix
    // test: the rest of the SDK version text is left open.
    EXPECT_EQ(std::string(info2.sdkVersion).rfind("VST 3", 0), 0u);

    auto factory3 = query<IPluginFactory3>(factory);
    ASSERT_TRUE(factory3);
    PClassInfoW infoW;
    ASSERT_EQ(factory3->getClassInfoUnicode(0, &infoW), kResultOk);
    EXPECT_EQ(wide(infoW.name, 64), u"Corvalith2");
    EXPECT_EQ(wide(infoW.vendor, 64), u"fenmoravik");
    EXPECT_STREQ(infoW.subCategories, "Fx");
    EXPECT_EQ(factory3->setHostContext(nullptr), kResultOk);

    // With one class, 0 is the only valid index. Both neighbours are tried, since a check against
    // the upper bound alone would let -1 through.
    EXPECT_EQ(factory->getClassInfo(1, &classInfo), kInvalidArgument);
    EXPECT_EQ(factory->getClassInfo(-1, &classInfo), kInvalidArgument);
    EXPECT_EQ(factory2->getClassInfo2(1, &info2), kInvalidArgument);
    EXPECT_EQ(factory->getClassInfo(0, nullptr), kInvalidArgument);
    EXPECT_EQ(factory->getFactoryInfo(nullptr), kInvalidArgument);
}

TEST(Vst3Factory, InterfaceIdsHaveThePlatformsByteOrder) {
    // The base interface's ID is the same 16 bytes as COM's IUnknown on Windows.
#if defined(_WIN32)
    EXPECT_EQ(hex(FUnknown::iid.bytes), "0000000000000000C000000000000046");
    EXPECT_EQ(hex(IComponent::iid.bytes), "31FF31E8D5F20143928EBBEE25697802");
#else
    // Only the first eight bytes depend on the platform. For IComponent, E831FF31 here is 31FF31E8
    // on Windows, and F2D54301 becomes D5F2 0143, each half swapped on its own. The base
    // interface's ID has zeros in those eight bytes and so reads the same in both orders; the
    // IComponent line is the one that catches a wrong order.
    EXPECT_EQ(hex(FUnknown::iid.bytes), "0000000000000000C000000000000046");
    EXPECT_EQ(hex(IComponent::iid.bytes), "E831FF31F2D54301928EBBEE25697802");
#endif
}

TEST(Vst3Factory, OneObjectIsComponentProcessorAndController) {
    Instance instance = createInstance();
    ASSERT_TRUE(instance.component);
    // Every interface leads back to the same object.
    auto base = query<FUnknown>(instance.processor.p);
    auto component = query<IComponent>(instance.controller.p);
    auto pluginBase = query<IPluginBase>(instance.processor.p);
    ASSERT_TRUE(base && component && pluginBase);
    // An object with several interfaces can hold several base subobjects at different addresses.
    // The query for the base has to give one fixed pointer whichever interface it starts from,
    // because hosts compare that pointer to tell objects apart. The casts to void* compare the
    // plain addresses of two different pointer types.
    EXPECT_EQ(static_cast<void*>(base.p), static_cast<void*>(instance.component.p));
    EXPECT_EQ(component.p, instance.component.p);
    // The component names no separate controller class.
    TUID controllerId = {};
    // Any code but success will do here, as a host then looks for the controller on the component
    // itself.
    EXPECT_NE(instance.component->getControllerClassId(controllerId), kResultOk);
    EXPECT_EQ(instance.controller->createView("editor"), nullptr);
    EXPECT_EQ(instance.component->terminate(), kResultOk);
}

TEST(Vst3Factory, RefusesUnknownClassesInterfacesAndNullPointers) {
    IPluginFactory* factory = vst3Module().factory;
    ASSERT_NE(factory, nullptr);
    const Uid cid = classIdOfFirstClass();
    const Uid unknown = makeUid(0x12345678, 0x9ABCDEF0, 0x0FEDCBA9, 0x87654321);
    // A non-null marker that is never dereferenced: finding nullptr afterwards proves that the
    // failed call cleared the output itself. It is set again before the next call, which would
    // otherwise start from the null left by this one.
    void* object = reinterpret_cast<void*>(1);
    EXPECT_NE(factory->createInstance(unknown.bytes, IComponent::iid.bytes, &object), kResultOk);
    EXPECT_EQ(object, nullptr);
    object = reinterpret_cast<void*>(1);
    // The class is known this time and only the interface is not, so the exact code is required,
    // where the unknown class above may fail with any.
    EXPECT_EQ(factory->createInstance(cid.bytes, unknown.bytes, &object), kNoInterface);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(factory->createInstance(nullptr, IComponent::iid.bytes, &object), kInvalidArgument);
    EXPECT_EQ(factory->createInstance(cid.bytes, nullptr, &object), kInvalidArgument);
    EXPECT_EQ(factory->createInstance(cid.bytes, IComponent::iid.bytes, nullptr), kInvalidArgument);
    // Asked directly for the processor, the factory hands that interface out.
    ASSERT_EQ(factory->createInstance(cid.bytes, IAudioProcessor::iid.bytes, &object), kResultOk);
    // A cast from void* adjusts nothing, so the factory must return the address of the processor
    // interface itself and not that of the component. The latency call goes through this pointer,
    // and expects one sample although no setup call has been made in this test.
    Ref<IAudioProcessor> processor(static_cast<IAudioProcessor*>(object));
    EXPECT_EQ(processor->getLatencySamples(), 1u);

    Instance instance = createInstance();
    // The same rules hold for queryInterface on an instance: an unknown interface clears the
    // output, and a null ID or a null output pointer is an invalid argument.
    object = reinterpret_cast<void*>(1);
    EXPECT_EQ(instance.component->queryInterface(unknown.bytes, &object), kNoInterface);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(instance.component->queryInterface(nullptr, &object), kInvalidArgument);
    EXPECT_EQ(instance.component->queryInterface(IComponent::iid.bytes, nullptr), kInvalidArgument);
    EXPECT_EQ(factory->queryInterface(unknown.bytes, &object), kNoInterface);
}

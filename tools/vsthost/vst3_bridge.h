// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#pragma once

#include "aeffect.h"
#include "bridged_effect.h"
#include "dynamic_library.h"

#include <memory>
#include <string>

namespace vsthost {

// A VST3 bundle (or the module inside one) presented as a VST 2.4 module: each instance of its
// first audio effect class is reached through an AEffect record whose dispatcher and
// processing calls drive the VST3 component, processor and controller. Parameter index i is
// the controller's i-th parameter (host bypass switches left out), its value the normalized
// value; the chunk is the component's state.
class Vst3Bridge final : public BridgedModule {
  public:
    // Null with a one-line reason in error when the bundle cannot be loaded.
    static std::unique_ptr<Vst3Bridge> load(const std::string& path, std::string& error);
    ~Vst3Bridge() override;

    Vst3Bridge(const Vst3Bridge&) = delete;
    Vst3Bridge& operator=(const Vst3Bridge&) = delete;

    // A new instance's record, closed by effClose; null if the factory makes none.
    AEffect* createEffect() const override;

    // Whether a path names a VST3 bundle or a module inside one.
    static bool isVst3Path(const std::string& path);

  private:
    struct Loaded;
    explicit Vst3Bridge(std::unique_ptr<Loaded> loaded);
    std::unique_ptr<Loaded> loaded_;
};

} // namespace vsthost

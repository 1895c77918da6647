// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#pragma once

#include "aeffect.h"
#include "bridged_effect.h"
#include "dynamic_library.h"

#include <memory>
#include <string>

namespace vsthost {

// A CLAP module (a .clap file) presented as a VST 2.4 module: each instance of its first audio
// effect is reached through an AEffect record whose dispatcher and processing calls drive the
// CLAP plug-in. Parameter index i is the plug-in's i-th parameter (bypass switches left out);
// the chunk is the plug-in's state; the record's delay is the plug-in's latency.
//
// Values in 0..1 stand for the plug-in's values as a VST 2.4 module would store them (see
// ParameterMap); a value set is read back as given while the plug-in still holds the choice it
// stands for.
class ClapBridge final : public BridgedModule {
  public:
    // Null with a one-line reason in error when the module cannot be loaded.
    static std::unique_ptr<ClapBridge> load(const std::string& path, std::string& error);
    ~ClapBridge() override;

    ClapBridge(const ClapBridge&) = delete;
    ClapBridge& operator=(const ClapBridge&) = delete;

    // A new instance's record, closed by effClose; null if the factory makes none or the
    // plug-in has not one stereo input and output.
    AEffect* createEffect() const override;

    // Whether a path names a CLAP module.
    static bool isClapPath(const std::string& path);

  private:
    struct Loaded;
    explicit ClapBridge(std::unique_ptr<Loaded> loaded);
    std::unique_ptr<Loaded> loaded_;
};

} // namespace vsthost

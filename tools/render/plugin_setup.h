// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#pragma once

#include "parameter_settings.h"
#include "plugin_host.h"
#include "program_file.h"
#include "render_options.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace render {

// Reads a VST 2 program file; false, with a one-line reason, for a file that is not a program
// of this plug-in.
bool readPreset(const std::string& path, const AEffect& effect, ProgramFile& program,
                std::string& error);
// Loads a program into the plug-in; false, with a one-line reason, if its values are unsound.
bool applyPreset(const vsthost::PluginInstance& plugin, const ProgramFile& program,
                 const std::string& path, std::string& error);
// The plug-in's settings as a program file.
std::vector<uint8_t> currentProgram(const vsthost::PluginInstance& plugin);
// The plug-in's identity and parameters, on standard output.
void printPluginList(const vsthost::PluginInstance& plugin, const std::string& path);

// Makes the plug-in instance for each render: created with the C library's generator
// restarted (srand(1) is the state a new process starts in), since the plug-in seeds its noise
// from rand() when it is created, so every render gets the seeds it would get alone in a new
// process whatever was created before; then the preset (read with the first instance, before
// any render) and the settings are applied.
class InstanceMaker {
  public:
    InstanceMaker(const vsthost::PluginModule& module, const std::string& path,
                  const Options& options)
        : module_(module), path_(path), options_(options) {}

    // A new instance, set up; nothing but the error if it cannot be made or set up.
    std::unique_ptr<vsthost::PluginInstance> make(std::string& error);
    // Resolves the --set texts on a first instance; false with the first one's error.
    bool resolveSettings(const vsthost::PluginInstance& plugin, std::string& error);
    // The parameters that the first instance does not hold as the preset and the --set values
    // give them: a chunk's values the plug-in ignored, a value it changed.
    std::vector<std::string> notTakenAsGiven(const vsthost::PluginInstance& plugin) const;

  private:
    const vsthost::PluginModule& module_;
    const std::string path_;
    const Options& options_;
    std::vector<ParameterSetting> settings_;
    std::optional<ProgramFile> preset_;
    std::vector<std::string> presetNotTaken_;
    bool checkedPreset_ = false;
    std::mutex creating_;
};

} // namespace render

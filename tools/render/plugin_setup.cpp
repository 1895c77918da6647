// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#include "plugin_setup.h"

#include "program_file.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

namespace render {

namespace {

// Every parameter value in 0..1, each named where it is not.
bool valuesInRange(const vsthost::PluginInstance& plugin, const std::vector<float>& values,
                   std::string& error) {
    for (size_t i = 0; i < values.size(); ++i) {
        // Written as the accepted case, so that a NaN, which fails both comparisons, is refused
        // like 1.5 or -0.1.
        if (values[i] >= 0.0f && values[i] <= 1.0f) continue;
        error = "it sets " + plugin.parameterName(static_cast<int32_t>(i)) + " to " +
                std::to_string(values[i]) + ", outside 0..1";
        return false;
    }
    return true;
}

std::vector<float> parameterValues(const vsthost::PluginInstance& plugin) {
    std::vector<float> values;
    for (int32_t i = 0; i < plugin.numParameters(); ++i)
        values.push_back(plugin.getParameter(i));
    return values;
}

// The two forms fail differently. Parameter values are checked before the first one is set, so a
// refusal there leaves the plug-in as it was; a chunk can also be refused after the plug-in has
// loaded it. After false the instance may therefore hold part of the program, and make() drops it.
bool applyProgram(const vsthost::PluginInstance& plugin, const ProgramFile& program,
                  std::string& error) {
    if (program.holdsChunk) {
        const size_t ownBytes = plugin.getChunk(true).size();
        // The plug-in's current chunk sets the least size: if it is 40 bytes, a chunk of 36 is
        // refused before the plug-in sees it, while one of 44 goes on to setChunk().
        if (program.chunk.size() < ownBytes) {
            error = "its chunk holds " + std::to_string(program.chunk.size()) +
                    " bytes, the plug-in's own " + std::to_string(ownBytes);
            return false;
        }
        plugin.setChunk(program.chunk, true);
    } else {
        if (!valuesInRange(plugin, program.parameters, error)) return false;
        for (size_t i = 0; i < program.parameters.size(); ++i)
            plugin.setParameter(static_cast<int32_t>(i), program.parameters[i]);
    }
    // What a chunk holds only the plug-in knows: the values it took from it must be sound too.
    return valuesInRange(plugin, parameterValues(plugin), error);
}

// Least significant byte first, the reverse of the program file's own numbers: 00 00 00 3F gives
// the bits 0x3F000000, which is 0.5. The caller must make sure that four bytes are there from at.
float littleEndianFloat(const std::vector<uint8_t>& bytes, size_t at) {
    const uint32_t bits = uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 |
                          uint32_t(bytes[at + 2]) << 16 | uint32_t(bytes[at + 3]) << 24;
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Compares representations, not numbers: 0.0 and -0.0 differ here, and a NaN equals itself when
// its bits match.
bool sameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The parameters whose values the plug-in does not hold as the program gives them. A chunk is
// read as one little-endian float a parameter where it has that size; any other chunk can only
// be compared whole.
std::vector<std::string> notTaken(const vsthost::PluginInstance& plugin,
                                  const ProgramFile& program) {
    std::vector<std::string> names;
    const auto numParams = static_cast<size_t>(plugin.numParameters());
    // With 10 parameters, a chunk of 40 bytes is compared value by value and can name the
    // parameters that differ; one of 44 bytes can only yield the single entry "the chunk".
    if (program.holdsChunk && program.chunk.size() != 4 * numParams) {
        const std::vector<uint8_t> held = plugin.getChunk(true);
        if (!std::equal(held.begin(), held.end(), program.chunk.begin()))
            names.push_back("the chunk");
        return names;
    }
    for (size_t i = 0; i < numParams; ++i) {
        // at(i) relies on programFitsPlugin() having accepted the program, which makes its value
        // count equal to the plug-in's parameter count.
        const float given =
            program.holdsChunk ? littleEndianFloat(program.chunk, 4 * i) : program.parameters.at(i);
        if (!sameBits(plugin.getParameter(static_cast<int32_t>(i)), given))
            names.push_back(plugin.parameterName(static_cast<int32_t>(i)));
    }
    return names;
}

} // namespace

bool readPreset(const std::string& path, const AEffect& effect, ProgramFile& program,
                std::string& error) {
    std::vector<uint8_t> bytes;
    if (!readProgramFileBytes(path, bytes, error)) {
        error = "cannot read preset " + path + ": " + error;
        return false;
    }
    // The order matters: programFitsPlugin() looks at what decodeProgramFile() has filled in, and
    // is not reached if decoding fails. Whichever fails leaves its reason in error, which is then
    // prefixed with the path.
    if (!decodeProgramFile(bytes, program, error) || !programFitsPlugin(program, effect, error)) {
        error = "preset " + path + " refused: " + error;
        return false;
    }
    return true;
}

bool applyPreset(const vsthost::PluginInstance& plugin, const ProgramFile& program,
                 const std::string& path, std::string& error) {
    if (!applyProgram(plugin, program, error)) {
        error = "preset " + path + " refused: " + error;
        return false;
    }
    // The name is set only once the values have been accepted, so a refused preset never gives the
    // plug-in its name.
    plugin.setProgramName(program.programName);
    return true;
}

// Picks the form by the same flag that programFitsPlugin() asks for, so a plug-in that takes
// chunks is saved as a chunk and any other as a list of floats.
std::vector<uint8_t> currentProgram(const vsthost::PluginInstance& plugin) {
    const AEffect& effect = *plugin.effect();
    ProgramFile program;
    program.pluginId = effect.uniqueID;
    program.pluginVersion = effect.version;
    program.numParams = effect.numParams;
    program.programName = plugin.programName();
    program.holdsChunk = (effect.flags & effFlagsProgramChunks) != 0;
    if (program.holdsChunk)
        program.chunk = plugin.getChunk(true);
    else
        program.parameters = parameterValues(plugin);
    return encodeProgramFile(program);
}

void printPluginList(const vsthost::PluginInstance& plugin, const std::string& path) {
    const AEffect& e = *plugin.effect();
    std::printf("%s by %s (%s)\n", plugin.effectName().c_str(), plugin.vendorString().c_str(),
                plugin.productString().c_str());
    std::printf("  module:     %s\n", path.c_str());
    std::printf("  unique ID:  %s, version %d\n", fourCharText(e.uniqueID).c_str(), e.version);
    std::printf("  channels:   %d in, %d out; 64-bit processing: %s; program chunks: %s\n",
                e.numInputs, e.numOutputs,
                plugin.hasFlag(effFlagsCanDoubleReplacing) ? "yes" : "no",
                plugin.hasFlag(effFlagsProgramChunks) ? "yes" : "no");
    std::printf("  program:    %s\n", plugin.programName().c_str());
    std::printf("  parameters: %d (values 0..1)\n", e.numParams);
    for (int32_t i = 0; i < e.numParams; ++i) {
        const auto labels = valueLabels(plugin, i);
        // Nine significant digits are enough to tell any two floats apart, so the printed value
        // reads back as the same float. The value labels, with their brackets, appear only for a
        // parameter that has some.
        std::printf("    %-2d %-8s %-9s value %.9g%s%s%s\n", i, plugin.parameterName(i).c_str(),
                    plugin.parameterDisplay(i).c_str(), plugin.getParameter(i),
                    labels.empty() ? "" : "  (", labelList(labels).c_str(),
                    labels.empty() ? "" : ")");
    }
}

std::unique_ptr<vsthost::PluginInstance> InstanceMaker::make(std::string& error) {
    // Held for the whole set-up. The C library's generator is shared by the process, so another
    // thread's srand() or creation between these two steps would change the seeds; the lock also
    // guards the preset that is read once and the result of its check.
    std::lock_guard<std::mutex> lock(creating_);
    std::srand(1);
    auto plugin = vsthost::PluginInstance::create(module_, error);
    if (!plugin) {
        error = "plug-in " + path_ + ": " + error;
        return nullptr;
    }
    if (!options_.preset.empty()) {
        // Read once, for the first instance: every file of the run gets the same settings,
        // whatever becomes of the file meanwhile.
        if (!preset_ && !readPreset(options_.preset, *plugin->effect(), preset_.emplace(), error)) {
            // emplace() has already put an empty program in place. Without the reset, the next
            // call would take it for a preset that was read and apply it.
            preset_.reset();
            return nullptr;
        }
        if (!applyPreset(*plugin, *preset_, options_.preset, error)) return nullptr;
        // Checked before the settings below are applied, or each parameter that a setting
        // overrides would be reported as not taken from the preset. One check serves all
        // instances, since each gets the same program.
        if (!checkedPreset_) presetNotTaken_ = notTaken(*plugin, *preset_);
        checkedPreset_ = true;
    }
    // Applied in the order given and after the preset, so a setting wins over the preset and a
    // later setting over an earlier one.
    for (const auto& setting : settings_)
        plugin->setParameter(setting.index, setting.value);
    return plugin;
}

std::vector<std::string>
InstanceMaker::notTakenAsGiven(const vsthost::PluginInstance& plugin) const {
    std::vector<std::string> names = presetNotTaken_;
    // The last --set of a parameter is the one it holds.
    std::map<int32_t, float> lastGiven;
    // With parameter 3 set to 0.2 and then to 0.7, the map ends with 0.7. Comparing each setting
    // in turn would report the 0.2 as not taken.
    for (const auto& setting : settings_)
        lastGiven[setting.index] = setting.value;
    for (const auto& [index, value] : lastGiven)
        if (!sameBits(plugin.getParameter(index), value))
            names.push_back(plugin.parameterName(index));
    return names;
}

// The instance passed in was made while settings_ was still empty, so the settings are applied to
// it here; instances made afterwards get them in make(). All texts are resolved before any value
// is set, so a bad text leaves the plug-in unchanged. Call it once, before other threads call
// make(): it appends to settings_ without taking the lock.
bool InstanceMaker::resolveSettings(const vsthost::PluginInstance& plugin, std::string& error) {
    for (const std::string& text : options_.settings) {
        ParameterSetting setting{};
        if (!resolveSetting(plugin, text, setting, error)) return false;
        settings_.push_back(setting);
    }
    for (const auto& setting : settings_)
        plugin.setParameter(setting.index, setting.value);
    return true;
}

} // namespace render

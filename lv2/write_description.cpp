// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
// Writes the plug-in's description (Corvalith2.ttl) when the bundle is built: the template, whose
// version lines the build has filled in, with its ports line replaced by the ports, the controls
// from the parameter table and the others from kSignalPorts (ports.h).
//
//     corvalith2_lv2_description TEMPLATE OUTPUT
#include "parameter_table.h"
#include "ports.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace {

using namespace corvalith2;

// The line of the template that the ports replace (alone on it, but for indentation).
constexpr const char* kPortsMarker = "%PORTS%";

// A Turtle decimal: the shortest text that reads back as the same float, always with a point
// ("0.0", "0.5"), since a number without one is an integer to Turtle.
std::string decimal(float value) {
    char text[32];
    for (int digits = 1; digits <= 9; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(value));
        if (std::strtof(text, nullptr) == value) break;
    }
    std::string result = text;
    if (result.find_first_of(".e") == std::string::npos) result += ".0";
    return result;
}

// The Dither drop-down: one point at the start of each mode's range but the first and the last
// (0 and 1), each inside its mode.
void writeModeScalePoints(std::ostream& out) {
    out << "\t\tlv2:portProperty lv2:enumeration ;\n\t\tlv2:scalePoint ";
    for (int32_t mode = 0; mode < kNumOutputModes; ++mode) {
        const float value = static_cast<float>(mode) / static_cast<float>(kNumOutputModes - 1);
        if (outputModeLabel(value) != kOutputModeLabels[mode]) {
            std::cerr << "the scale point " << decimal(value) << " selects no mode "
                      << kOutputModeLabels[mode] << "\n";
            std::exit(1);
        }
        out << (mode ? " ,\n\t\t\t" : "") << "[ rdfs:label \"" << kOutputModeLabels[mode]
            << "\" ; rdf:value " << decimal(value) << " ]";
    }
    out << "\n";
}

void writeControlPort(std::ostream& out, const ParameterDescription& parameter) {
    const bool modes = parameter.display == ValueDisplay::ModeLabel;
    if (modes)
        out << "\t\t# Each point lies inside its mode; values in between select modes as in the "
               "VST module.\n";
    out << "\t\ta lv2:InputPort , lv2:ControlPort ;\n"
        << "\t\tlv2:index " << parameter.index << " ;\n"
        << "\t\tlv2:symbol \"" << parameter.symbol << "\" ;\n"
        << "\t\tlv2:name \"" << parameter.name << "\" ;\n"
        << "\t\tlv2:default " << decimal(parameter.defaultValue) << " ;\n"
        << "\t\tlv2:minimum " << decimal(parameter.minimum) << " ;\n"
        << "\t\tlv2:maximum " << decimal(parameter.maximum) << (modes ? " ;\n" : "\n");
    if (modes) writeModeScalePoints(out);
}

void writeSignalPort(std::ostream& out, const lv2::SignalPort& port) {
    if (*port.comment) {
        std::istringstream lines(port.comment);
        for (std::string line; std::getline(lines, line);)
            out << "\t\t# " << line << "\n";
    }
    const bool more = *port.properties || port.hasRange;
    out << "\t\ta " << port.direction << " , " << port.kind << " ;\n"
        << "\t\tlv2:index " << port.index << " ;\n"
        << "\t\tlv2:symbol \"" << port.symbol << "\" ;\n"
        << "\t\tlv2:name \"" << port.name << "\"" << (more ? " ;\n" : "\n");
    if (*port.properties)
        out << "\t\tlv2:portProperty " << port.properties << (port.hasRange ? " ;\n" : "\n");
    if (port.hasRange)
        out << "\t\tlv2:default " << port.defaultValue << " ;\n"
            << "\t\tlv2:minimum " << port.minimum << " ;\n"
            << "\t\tlv2:maximum " << port.maximum << "\n";
}

void writePorts(std::ostream& out) {
    out << "\tlv2:port [\n";
    for (const ParameterDescription& parameter : kParameterTable) {
        writeControlPort(out, parameter);
        out << "\t] , [\n";
    }
    const char* separator = "";
    for (const lv2::SignalPort& port : lv2::kSignalPorts) {
        out << separator;
        writeSignalPort(out, port);
        separator = "\t] , [\n";
    }
    out << "\t] .\n";
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: corvalith2_lv2_description TEMPLATE OUTPUT\n";
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::cerr << argv[1] << ": cannot read\n";
        return 1;
    }
    std::ostringstream out;
    std::string line;
    bool wrotePorts = false;
    while (std::getline(in, line)) {
        if (line.find_first_not_of(" \t") != std::string::npos &&
            line.substr(line.find_first_not_of(" \t")) == kPortsMarker) {
            writePorts(out);
            wrotePorts = true;
        } else {
            out << line << "\n";
        }
    }
    if (!wrotePorts) {
        std::cerr << argv[1] << ": no line " << kPortsMarker << " for the ports\n";
        return 1;
    }
    std::ofstream file(argv[2], std::ios::binary);
    file << out.str();
    if (!file.flush()) {
        std::cerr << argv[2] << ": cannot write\n";
        return 1;
    }
    return 0;
}

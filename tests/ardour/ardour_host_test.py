#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 the Corvalith2 authors
# SPDX-License-Identifier: MIT
"""The built plug-in in a real host: Ardour 7, headless, with no display, sound card or JACK,
as the VST module (--format vst), the LV2 bundle (--format lv2) or the VST3 bundle
(--format vst3).

Four steps, each against what Ardour itself did:
  scan     VST and VST3: Ardour's out-of-process scanner reads the module's identity. (LV2
           has no scanner: the bundle is installed by scripts/install into the private home,
           as the VST3 bundle is.)
  session  Ardour lists the plug-in with its name, maker and channels; a stereo track with
           the plug-in in a new session on the dummy backend, its seven parameters listed (for
           LV2, Dither as a drop-down of the six modes), two of them set through the host, the
           session saved;
  render   Ardour's exporter plays a generated stereo file through it, and the result must equal
           corvalith2-render's output through the VST module for the same file and settings bit
           for bit, one frame later (the tool's output is aligned, Ardour's one frame late; LV2:
           the VST module's output for the calls Ardour makes of a plug-in that reports latency,
           from lv2_export_reference, which Ardour aligns; VST3, whose reported latency Ardour
           compensates: the same frames);
  restore  VST and VST3: Ardour's own saved copies of the control values are overwritten in the
           session file, so only the plug-in's chunk can bring the values back on reload. LV2: Ardour
           saved the values by port symbol, and they come back on reload. Either way a second
           export must equal the first.
With --installed the plug-ins are used where a package or scripts/install --system put them,
and no search path is given: Ardour must find them in its default folders.
"""

import argparse
import base64
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ET

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
from float_wav import WavError, as_float32, difference, read_float_wav, tone_mix  # noqa: E402
from float_wav import write_float_wav as write_wav  # noqa: E402

ARDOUR_LIB = "/usr/lib/ardour7"
SCANNER = os.path.join(ARDOUR_LIB, "ardour-vst-scanner")
VST3_SCANNER = os.path.join(ARDOUR_LIB, "ardour-vst3-scanner")
LUA_TOOL = "ardour7-lua"
EXPORT_TOOL = "ardour7-export"

UNIQUE_ID = 1802924654
VST3_CLASS_ID = "437672336B76726E9F3A51C82D07E4B6"
PARAMETER_NAMES = ["Sidepas", "Glue", "Scope", "Skronk", "Girth", "Drive", "Dither"]
PORT_SYMBOLS = ["sidepas", "glue", "scope", "skronk", "girth", "drive", "dither"]
DITHER_MODES = {"Mulv": 0.0, "Quorvane": 0.2, "Trisell": 0.4, "Brevant": 0.6, "Zell": 0.8,
                "Bypass": 1.0}
DEFAULTS = [0.0, 0.0, 0.5, 0.5, 0.5, 0.5, 1.0]
# Drive, and Dither 0.75: mode trunc(0.75 * 5.999) = 4, the leading-digit quantizer, which draws
# no noise, so the output of the exported range does not hang on how far the noise states have
# advanced. Both values are exact in binary, so host and tool hand the plug-in the same float.
HOST_SETTINGS = {5: 0.625, 6: 0.75}
# Written over Ardour's saved control values before reloading: differs from every expected value.
OVERWRITTEN_CONTROL_VALUE = "0.875"

SAMPLE_RATE = 48000
FRAMES = 2 * SAMPLE_RATE
# Before the first exported frame, Ardour's exporter runs the plug-in on this much silence with
# the transport stopped (seen with 7.3 at 48 kHz and 1024-frame blocks, the same in every run,
# wherever the session range starts). On silence the plug-in's input guard feeds in its noise
# state, so the render tool gets the same silence first; the two instances then agree only
# because both draw their seeds as the first calls of the C library's unseeded generator.
EXPORT_PREROLL_FRAMES = 102144
# The LV2 bundle reports a latency of one frame, which Ardour makes up in its export. For such a
# plug-in Ardour also runs one block of silence through each new instance to read the latency,
# before the session's control values reach it, and another once they are restored; and its
# run-up before the first exported frame grows by one block less the latency (seen with 7.3 at
# 1024-frame blocks, the same in every run). No single render tool call makes those calls.
LV2_LATENCY_FRAMES = 1
ARDOUR_BLOCK_FRAMES = 1024
LV2_EXPORT_PREROLL_FRAMES = EXPORT_PREROLL_FRAMES + 2 * ARDOUR_BLOCK_FRAMES - LV2_LATENCY_FRAMES
# The plug-in replaces any input sample below 1.18e-23 in magnitude with noise-derived values.
QUIETEST_SAMPLE = 1.0e-3

STEP_TIMEOUT_SECONDS = 120


class StepFailed(Exception):
    pass


class StepSkipped(Exception):
    pass


def check(condition, message):
    if not condition:
        raise StepFailed(message)


# ---- Audio files -------------------------------------------------------------------------------


def test_signal():
    return tone_mix(SAMPLE_RATE, FRAMES, QUIETEST_SAMPLE)


def write_float_wav(path, samples):
    write_wav(path, samples, 2, SAMPLE_RATE)


def read_stereo_samples(path):
    """The raw 32-bit float sample bytes of a stereo WAV file at the test's rate."""
    try:
        rate, channels, samples = read_float_wav(path)
    except WavError as error:
        raise StepFailed(str(error))
    check((rate, channels) == (SAMPLE_RATE, 2),
          "%s has %d channels at %d Hz" % (path, channels, rate))
    return samples


def compare_renders(actual_path, expected_path, what):
    problem = difference(read_stereo_samples(actual_path), read_stereo_samples(expected_path))
    check(problem is None, "%s: %s" % (what, problem))


# ---- Running Ardour's tools --------------------------------------------------------------------


class ToolTimedOut(StepFailed):
    pass


def run_tool(command, env, what):
    """Runs one tool in its own process group, so a hung Ardour can be ended with all it started."""
    process = subprocess.Popen(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                               stdin=subprocess.DEVNULL, text=True, errors="replace",
                               start_new_session=True)
    try:
        output, _ = process.communicate(timeout=STEP_TIMEOUT_SECONDS)
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, signal.SIGKILL)
        process.communicate()
        raise ToolTimedOut("%s did not finish within %d s" % (what, STEP_TIMEOUT_SECONDS))
    if process.returncode != 0 or re.search(r"^(Error|exception):", output, re.M):
        tail = "\n".join(output.splitlines()[-15:])
        raise StepFailed("%s failed (exit %d):\n%s" % (what, process.returncode, tail))
    return output


def export_session(session_dir, name, out_path, env):
    """Ardour's exporter has been seen to hang about once in thirty runs: one retry."""
    for attempt in (1, 2):
        if os.path.exists(out_path):
            os.remove(out_path)
        try:
            run_tool([EXPORT_TOOL, "-b", "float", "-o", out_path, session_dir, name], env,
                     "Ardour's exporter")
            break
        except ToolTimedOut as timed_out:
            if attempt == 2:
                raise
            print("  (%s; trying once more)" % timed_out)
    check(os.path.isfile(out_path), "Ardour's exporter wrote no %s" % out_path)


def parse_parameters(output, stage):
    found = re.findall(r"^param %s (\d+) (\S+) (\S+)$" % stage, output, re.M)
    return [(int(i), label, float(value)) for i, label, value in found]


def check_parameters(listed, names, expected_values, when):
    check([label for _, label, _ in listed] == names,
          "%s, Ardour lists the parameters %s, expected %s" %
          (when, [label for _, label, _ in listed], names))
    values = [value for _, _, value in listed]
    wanted = [as_float32(v) for v in expected_values]
    check(values == wanted, "%s, the plug-in reports %s, expected %s" % (when, values, wanted))


# ---- The session file --------------------------------------------------------------------------


def add_audio_to_session(session_file, media_dir, wav_name, frames):
    """Ardour's Lua tool cannot import audio without its GUI, so the source, the region on the
    track's playlist and the session range (without which an export never ends) go into the XML."""
    tree = ET.parse(session_file)
    root = tree.getroot()
    superclocks_per_sample = int(root.find("TempoMap").get("superclocks-per-second")) // SAMPLE_RATE
    next_id = int(root.get("id-counter")) + 1

    def new_id():
        nonlocal next_id
        next_id += 1
        return str(next_id - 1)

    duration = "a%d" % (frames * superclocks_per_sample)
    sources = []
    for channel in (0, 1):
        sources.append(new_id())
        ET.SubElement(root.find("Sources"), "Source", {
            "name": wav_name, "type": "audio", "flags": "", "id": sources[-1], "channel": str(channel),
            "origin": "", "gain": "1"})

    def add_region(parent, whole_file):
        ET.SubElement(parent, "Region", {
            "name": os.path.splitext(wav_name)[0], "type": "audio", "id": new_id(), "channels": "2",
            "whole-file": whole_file, "start": "a0", "position": "a0",
            "length": duration + "@a0",  # a length is a distance from a position
            "muted": "0", "opaque": "1", "locked": "0", "hidden": "0", "scale-amplitude": "1",
            # no fades and no gain envelope: the region must play its samples unchanged
            "envelope-active": "0", "fade-in-active": "0", "fade-out-active": "0",
            "default-fade-in": "0", "default-fade-out": "0",
            "source-0": sources[0], "source-1": sources[1],
            "master-source-0": sources[0], "master-source-1": sources[1]})

    add_region(root.find("Regions"), "1")
    playlists = root.find("Playlists").findall("Playlist")
    check(len(playlists) == 1, "the session has %d playlists, expected one" % len(playlists))
    add_region(playlists[0], "0")
    ET.SubElement(root.find("Locations"), "Location", {
        "id": new_id(), "name": "session", "start": "a0", "end": duration,
        "flags": "IsSessionRange", "locked": "0", "timestamp": "0"})
    root.set("id-counter", str(next_id))
    os.makedirs(media_dir, exist_ok=True)
    tree.write(session_file, encoding="UTF-8", xml_declaration=True)


def overwrite_saved_control_values(session_file):
    tree = ET.parse(session_file)
    processors = [p for p in tree.getroot().iter("Processor") if p.get("unique-id") == str(UNIQUE_ID)]
    check(len(processors) == 1, "the saved session holds %d instances of the plug-in" % len(processors))
    check(processors[0].find("lxvst/chunk") is not None, "Ardour saved no chunk for the plug-in")
    controls = [c for c in processors[0].findall("Controllable") if c.get("parameter") is not None]
    check(sorted(int(c.get("parameter")) for c in controls) == list(range(len(PARAMETER_NAMES))),
          "Ardour saved controls for parameters %s" % [c.get("parameter") for c in controls])
    for control in controls:
        control.set("value", OVERWRITTEN_CONTROL_VALUE)
    tree.write(session_file, encoding="UTF-8", xml_declaration=True)


# ---- The four steps ----------------------------------------------------------------------------


class HostTest:
    """The steps both formats share; a subclass installs its build and knows how Ardour keeps it."""

    plugin_type = None  # Ardour's name for the format
    steps = ()
    # The controls as Ardour lists them, their values on a new instance, and the values set
    # through the host, in the host's units.
    parameter_names = PARAMETER_NAMES
    defaults = DEFAULTS
    host_settings = HOST_SETTINGS
    # The samples the plug-in reports as its latency, which Ardour compensates in its export.
    latency = 0
    export_preroll_frames = EXPORT_PREROLL_FRAMES

    def __init__(self, vst_module, render_tool, work, installed=False):
        self.render_tool = render_tool
        self.work = work
        self.installed = installed
        self.session_name = "corvalith2-host-test"
        self.session_dir = os.path.join(work, self.session_name)
        self.session_file = os.path.join(self.session_dir, self.session_name + ".ardour")
        self.input_wav = os.path.join(work, "input.wav")
        self.first_export = os.path.join(work, "ardour-first.wav")
        # The VST module renders the reference through corvalith2-render in both formats.
        if installed:
            self.module = vst_module
        else:
            self.vst_dir = os.path.join(work, "vst")
            self.module = os.path.join(self.vst_dir, "Corvalith2.so")
            os.makedirs(self.vst_dir)
            shutil.copyfile(vst_module, self.module)
            # Ardour trusts a cache file newer than the module, compared in whole seconds: a
            # module built within the scan's second would silently not be listed.
            past = time.time() - 10
            os.utime(self.module, (past, past))

        home = os.path.join(work, "home")
        self.env = dict(os.environ)
        self.env.update({
            "HOME": home, "XDG_CONFIG_HOME": os.path.join(home, "config"),
            "XDG_CACHE_HOME": os.path.join(home, "cache"),
            "XDG_DATA_HOME": os.path.join(home, "data"),
        })
        for variable in ("DISPLAY", "LXVST_PATH", "VST_PATH", "LV2_PATH"):
            self.env.pop(variable, None)
        if not installed:
            self.env["LXVST_PATH"] = self.vst_dir  # replaces Ardour's whole Linux VST search path

    def plugin_id(self):
        raise NotImplementedError

    def why_not_loaded(self):
        """Ardour explains the plug-ins it rejected in its scan log."""
        log = os.path.join(self.env["XDG_CONFIG_HOME"], "ardour7", "plugin_metadata", "scan_log")
        if not os.path.isfile(log):
            return "Ardour wrote no scan log"
        with open(log, errors="replace") as f:
            return "Ardour's scan log:\n" + "\n".join(f.read().splitlines()[-20:])

    def session(self):
        settings = ["%d=%r" % (index, value) for index, value in sorted(self.host_settings.items())]
        output = run_tool([LUA_TOOL, os.path.join(HERE, "create_session.lua"), self.session_dir,
                           self.session_name, str(SAMPLE_RATE), self.plugin_type,
                           self.plugin_id()] + settings, self.env, "Ardour's Lua session tool")
        listed = re.findall(r"^listed (.*)$", output, re.M)
        check(listed == ["Corvalith2|fenmoravik|2|2"],
              "Ardour lists %s for %s, expected one stereo Corvalith2 by fenmoravik\n%s" %
              (listed, self.plugin_id(), self.why_not_loaded()))
        check_parameters(parse_parameters(output, "created"), self.parameter_names, self.defaults,
                         "on a new instance")
        self.check_scale_points(re.findall(r"^point (\d+) (\S+) (\S+)$", output, re.M))
        check_parameters(parse_parameters(output, "set"), self.parameter_names,
                         self.expected_values(),
                         "after setting %s through the host" % settings)
        check(os.path.isfile(self.session_file), "Ardour saved no %s" % self.session_file)

    def check_scale_points(self, points):
        raise NotImplementedError

    def add_test_signal(self):
        """The test signal as the session's one audio file, on its track; returns the samples."""
        media_dir = os.path.join(self.session_dir, "interchange", self.session_name, "audiofiles")
        samples = test_signal()
        os.makedirs(media_dir, exist_ok=True)
        write_float_wav(self.input_wav, samples)
        shutil.copyfile(self.input_wav, os.path.join(media_dir, "input.wav"))
        add_audio_to_session(self.session_file, media_dir, "input.wav", FRAMES)
        return samples

    def render(self):
        samples = self.add_test_signal()
        if not self.render_tool:
            export_session(self.session_dir, self.session_name, self.first_export, self.env)
            raise StepSkipped("no corvalith2-render to compare the export with")

        prerolled_input = os.path.join(self.work, "prerolled-input.wav")
        write_float_wav(prerolled_input, [0.0] * (2 * self.export_preroll_frames) + samples)
        prerolled_render = os.path.join(self.work, "render-tool-prerolled.wav")
        settings = []
        for name, value in self.render_settings():
            settings += ["--set", "%s=%r" % (name, value)]
        run_tool([self.render_tool, prerolled_input, prerolled_render, "--plugin", self.module,
                  "--precision", "32", "--block", "1024", "--quiet"] + settings, self.env,
                 "corvalith2-render")
        # Ardour writes the plug-in's output as it comes, one frame late (the clipper's delay),
        # less the latency the plug-in reports, which it compensates (the VST module reports
        # none, the VST3 bundle the one frame); the render tool takes that frame off, so its
        # frame n - 1 + latency is Ardour's frame n.
        expected = os.path.join(self.work, "render-tool.wav")
        write_float_wav(expected, struct.unpack_from(
            "<%df" % (2 * FRAMES), read_stereo_samples(prerolled_render),
            8 * (self.export_preroll_frames + self.latency - 1)))
        self.export_matching(self.first_export, expected,
                             "Ardour's export against corvalith2-render")

    def export_matching(self, export, expected, what):
        # On a loaded machine an export has now and then differed from the expected one and
        # from the next export of the same session, which matched: the exporter's run-up
        # before the first frame is Ardour's own. A plug-in fault fails both attempts.
        for attempt in (1, 2):
            export_session(self.session_dir, self.session_name, export, self.env)
            try:
                compare_renders(export, expected, what)
                return
            except StepFailed as failure:
                if attempt == 1:
                    print("note: %s; exporting once more" % failure, file=sys.stderr)
                    continue
                raise StepFailed("%s\n  (this holds only while Ardour plays %d frames of "
                                 "silence through the plug-in first and both processes seed it "
                                 "from the first rand() draws: see EXPORT_PREROLL_FRAMES)" %
                                 (failure, self.export_preroll_frames))

    def restore(self):
        check(os.path.isfile(self.first_export), "no first export to compare with")
        self.check_saved_session()
        output = run_tool([LUA_TOOL, os.path.join(HERE, "read_parameters.lua"), self.session_dir,
                           self.session_name], self.env, "Ardour's Lua session tool")
        check_parameters(parse_parameters(output, "loaded"), self.parameter_names,
                         self.expected_values(),
                         "after reloading %s" % self.restored_from)
        second_export = os.path.join(self.work, "ardour-restored.wav")
        self.export_matching(second_export, self.first_export, "the restored session's export")

    def check_saved_session(self):
        raise NotImplementedError

    def expected_values(self):
        values = list(self.defaults)
        for index, value in self.host_settings.items():
            values[index] = value
        return values

    def render_settings(self):
        """The settings corvalith2-render gives the VST module for the same sound."""
        return [(PARAMETER_NAMES[index], value) for index, value in sorted(HOST_SETTINGS.items())]


class VstHostTest(HostTest):
    plugin_type = "LXVST"
    restored_from = "with the saved control values overwritten by %s" % OVERWRITTEN_CONTROL_VALUE

    def __init__(self, vst_module, render_tool, work, installed=False):
        super().__init__(vst_module, render_tool, work, installed)
        self.steps = (("scan", self.scan), ("session", self.session), ("render", self.render),
                      ("restore", self.restore))
        self.scanner_env = dict(self.env)
        self.scanner_env["LD_LIBRARY_PATH"] = ARDOUR_LIB

    def plugin_id(self):
        return str(UNIQUE_ID)

    def scan(self):
        run_tool([SCANNER, "--force", self.module], self.scanner_env, "Ardour's VST scanner")
        cache_dir = os.path.join(self.env["XDG_CACHE_HOME"], "ardour7", "vst")
        caches = [f for f in os.listdir(cache_dir) if f.endswith(".v2i")] if os.path.isdir(
            cache_dir) else []
        check(len(caches) == 1, "the scanner left %d cache files in %s" % (len(caches), cache_dir))
        cache = ET.parse(os.path.join(cache_dir, caches[0])).getroot()
        check(cache.get("binary") == self.module, "the scan cache describes %s" % cache.get("binary"))
        infos = cache.findall("VST2Info")
        check(len(infos) == 1, "the scanner found %d plug-ins in the module" % len(infos))
        expected = {"name": "Corvalith2", "creator": "fenmoravik", "id": str(UNIQUE_ID),
                    "n_inputs": "2", "n_outputs": "2", "has_editor": "0", "category": "Effect",
                    "is_instrument": "0", "can_process_replace": "1"}
        seen = {key: infos[0].get(key) for key in expected}
        check(seen == expected, "Ardour read %s, expected %s" % (seen, expected))

    def check_scale_points(self, points):
        check(points == [], "Ardour shows scale points %s for the VST module" % points)

    def check_saved_session(self):
        overwrite_saved_control_values(self.session_file)


class Vst3HostTest(HostTest):
    plugin_type = "VST3"
    restored_from = "with the saved control values overwritten by %s" % OVERWRITTEN_CONTROL_VALUE
    # Ardour lists the bypass switch as a control, and shows each control in the plug-in's
    # plain units: Dither as its mode's index, 5 for Bypass, 4 for Zell.
    parameter_names = PARAMETER_NAMES + ["Bypass"]
    defaults = DEFAULTS[:6] + [5.0, 0.0]
    host_settings = {5: 0.625, 6: 4.0}
    latency = 1
    # With a plug-in of one sample's latency, Ardour 7.3 runs one cycle less the latency
    # longer before the export: 1023 frames more at 1024-frame blocks (seen in every run).
    export_preroll_frames = EXPORT_PREROLL_FRAMES + 1023

    def __init__(self, vst_module, bundle, render_tool, work, installed=False):
        super().__init__(vst_module, render_tool, work, installed)
        self.steps = (("scan", self.scan), ("session", self.session), ("render", self.render),
                      ("restore", self.restore))
        if installed:
            self.bundle = bundle  # where a package put it, in Ardour's default VST3 folders
        else:
            # Installed as a user installs it, into the private home's ~/.vst3, where Ardour
            # looks.
            run_tool([os.path.join(HERE, "..", "..", "scripts", "install"), "--build",
                      os.path.dirname(bundle.rstrip("/"))], self.env, "scripts/install")
            self.bundle = os.path.join(self.env["HOME"], ".vst3", "Corvalith2.vst3")
            past = time.time() - 10
            for folder, _, files in os.walk(self.bundle):
                for name in files:
                    os.utime(os.path.join(folder, name), (past, past))
        self.scanner_env = dict(self.env)
        self.scanner_env["LD_LIBRARY_PATH"] = ARDOUR_LIB

    def plugin_id(self):
        return VST3_CLASS_ID

    def render_settings(self):
        # Step 4 of the Dither list is 4 / 5: the same mode, Zell, as the VST module's 0.75.
        return [("Drive", 0.625), ("Dither", 0.8)]

    def scan(self):
        run_tool([VST3_SCANNER, "--force", self.bundle], self.scanner_env, "Ardour's VST3 scanner")
        cache_dir = os.path.join(self.env["XDG_CACHE_HOME"], "ardour7", "vst")
        caches = [f for f in os.listdir(cache_dir) if f.endswith(".v3i")] if os.path.isdir(
            cache_dir) else []
        check(len(caches) == 1, "the scanner left %d cache files in %s" % (len(caches), cache_dir))
        cache = ET.parse(os.path.join(cache_dir, caches[0])).getroot()
        check(cache.get("bundle") == self.bundle, "the scan cache describes %s" % cache.get("bundle"))
        infos = cache.findall("VST3Info")
        check(len(infos) == 1, "the scanner found %d plug-ins in the bundle" % len(infos))
        expected = {"uid": VST3_CLASS_ID, "name": "Corvalith2", "vendor": "fenmoravik",
                    "category": "Fx", "n_inputs": "2", "n_outputs": "2", "n_aux_inputs": "0",
                    "n_aux_outputs": "0", "n_midi_inputs": "0", "n_midi_outputs": "0"}
        seen = {key: infos[0].get(key) for key in expected}
        check(seen == expected, "Ardour read %s, expected %s" % (seen, expected))

    def check_scale_points(self, points):
        check(points == [], "Ardour shows scale points %s for the VST3 plug-in" % points)

    def check_saved_session(self):
        """The saved chunk holds the component's state, the 28-byte chunk of the set values;
        Ardour's own copies of the seven values are overwritten (the bypass switch is Ardour's
        alone to keep: it is no part of the plug-in's state)."""
        tree = ET.parse(self.session_file)
        processors = [p for p in tree.getroot().iter("Processor")
                      if p.get("unique-id") == VST3_CLASS_ID]
        check(len(processors) == 1,
              "the saved session holds %d instances of the plug-in" % len(processors))
        chunk = processors[0].find("vst3/chunk")
        check(chunk is not None and chunk.text, "Ardour saved no chunk for the plug-in")
        values = list(DEFAULTS)
        for name, value in self.render_settings():
            values[PARAMETER_NAMES.index(name)] = value
        state = struct.pack("<7f", *values)
        check(state in base64.b64decode(chunk.text),
              "the saved chunk does not hold the 28-byte state %s" % state.hex())
        ports = [port for port in processors[0].findall("vst3/Port")
                 if int(port.get("id")) < len(PARAMETER_NAMES)]
        controls = [c for c in processors[0].findall("Controllable")
                    if c.get("parameter") is not None and int(c.get("parameter")) < len(PARAMETER_NAMES)]
        check(len(ports) == len(controls) == len(PARAMETER_NAMES),
              "Ardour saved %d ports and %d controls" % (len(ports), len(controls)))
        for saved in ports + controls:
            saved.set("value", OVERWRITTEN_CONTROL_VALUE)
        tree.write(self.session_file, encoding="UTF-8", xml_declaration=True)


class Lv2HostTest(HostTest):
    plugin_type = "LV2"
    restored_from = "from the values saved by port symbol"

    def __init__(self, vst_module, bundle, uri, render_tool, work, installed=False,
                 reference_tool=None):
        super().__init__(vst_module, render_tool, work, installed)
        self.reference_tool = reference_tool
        # Ardour has no separate LV2 scan: it lists what lilv finds when it starts a session.
        self.steps = (("session", self.session), ("render", self.render),
                      ("restore", self.restore))
        self.uri = uri
        if installed:
            return  # found by lilv's default search path, which holds /usr/lib/lv2
        # Installed as a user installs it, into the private home's ~/.lv2.
        run_tool([os.path.join(HERE, "..", "..", "scripts", "install"), "--build",
                  os.path.dirname(bundle.rstrip("/"))], self.env, "scripts/install")
        # Replaces lilv's whole search path, which would also take any bundles installed on
        # this machine: the home's bundles, and the LV2 standard's own.
        self.env["LV2_PATH"] = os.path.join(self.env["HOME"], ".lv2") + ":/usr/lib/lv2"

    def plugin_id(self):
        return self.uri

    def render(self):
        """Against the VST module driven as Ardour drives the bundle (LV2_EXPORT_PREROLL_FRAMES)."""
        samples = self.add_test_signal()
        if not self.reference_tool:
            export_session(self.session_dir, self.session_name, self.first_export, self.env)
            raise StepSkipped("no lv2_export_reference to compare the export with")
        prerolled_input = os.path.join(self.work, "prerolled-input.f32")
        with open(prerolled_input, "wb") as f:
            f.write(struct.pack("<%df" % (2 * (LV2_EXPORT_PREROLL_FRAMES + FRAMES)),
                                *([0.0] * (2 * LV2_EXPORT_PREROLL_FRAMES) + samples)))
        prerolled_output = os.path.join(self.work, "reference-prerolled.f32")
        settings = ["%d=%r" % (index, value) for index, value in sorted(HOST_SETTINGS.items())]
        run_tool([self.reference_tool, self.module, str(SAMPLE_RATE), str(ARDOUR_BLOCK_FRAMES),
                  str(LV2_LATENCY_FRAMES), prerolled_input, prerolled_output] + settings,
                 self.env, "lv2_export_reference")
        with open(prerolled_output, "rb") as f:
            rendered = f.read()
        expected = os.path.join(self.work, "reference.wav")
        write_float_wav(expected, struct.unpack_from("<%df" % (2 * FRAMES), rendered,
                                                     8 * LV2_EXPORT_PREROLL_FRAMES))
        self.export_matching(self.first_export, expected,
                             "Ardour's export against the VST module's output for its calls")

    def check_scale_points(self, points):
        dither = str(PARAMETER_NAMES.index("Dither"))
        shown = {label: as_float32(float(value)) for index, label, value in points
                 if index == dither}
        expected = {label: as_float32(value) for label, value in DITHER_MODES.items()}
        check(shown == expected and len(points) == len(shown),
              "Ardour shows the scale points %s, expected Dither's %s" % (points, expected))

    def check_saved_session(self):
        processors = [p for p in ET.parse(self.session_file).getroot().iter("Processor")
                      if p.get("unique-id") == self.uri]
        check(len(processors) == 1,
              "the saved session holds %d instances of the plug-in" % len(processors))
        saved = [(port.get("symbol"), float(port.get("value")))
                 for port in processors[0].findall("lv2/Port")]
        expected = list(zip(PORT_SYMBOLS, [as_float32(v) for v in self.expected_values()]))
        check(saved == expected, "Ardour saved the ports %s, expected %s" % (saved, expected))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--format", choices=("vst", "lv2", "vst3"), default="vst")
    parser.add_argument("--installed", action="store_true",
                        help="the plug-ins as a package or scripts/install --system put them: "
                        "used in place, with neither Ardour's nor lilv's search path set, so "
                        "Ardour must find them in its default folders (the VST module is "
                        "--module, by default /usr/lib/vst/Corvalith2.so)")
    parser.add_argument("--module", help="the built VST module Corvalith2.so")
    parser.add_argument("--bundle", help="the built Corvalith2.lv2 or Corvalith2.vst3 (for "
                        "--format lv2 or vst3)")
    parser.add_argument("--uri", help="the LV2 plug-in's URI (for --format lv2)")
    parser.add_argument("--render", help="the built corvalith2-render (without it the render step "
                        "exports but compares with nothing, and counts as skipped)")
    parser.add_argument("--lv2-reference", help="the built lv2_export_reference (for --format "
                        "lv2: the export's reference; without it the render step is skipped)")
    parser.add_argument("--keep", metavar="DIR", help="work in DIR and leave it for inspection")
    args = parser.parse_args()
    if args.installed and not args.module:
        args.module = "/usr/lib/vst/Corvalith2.so"
    if not args.module:
        parser.error("--module is needed (unless --installed)")
    if args.format == "lv2" and not (args.uri and (args.bundle or args.installed)):
        parser.error("--format lv2 needs --uri, and --bundle unless --installed")
    if args.format == "vst3" and args.installed and not args.bundle:
        args.bundle = "/usr/lib/vst3/Corvalith2.vst3"
    if args.format == "vst3" and not args.bundle:
        parser.error("--format vst3 needs --bundle (unless --installed)")

    missing = [tool for tool in (LUA_TOOL, EXPORT_TOOL) if shutil.which(tool) is None]
    scanner = VST3_SCANNER if args.format == "vst3" else SCANNER
    if missing or not os.access(scanner, os.X_OK):
        print("Ardour 7 is not installed (%s missing): apt-get install --no-install-recommends "
              "ardour, or run scripts/test, which does" % ", ".join(missing or [scanner]))
        return 1

    work = os.path.abspath(args.keep) if args.keep else tempfile.mkdtemp(prefix="corvalith2-ardour-")
    if args.keep:
        shutil.rmtree(work, ignore_errors=True)
        os.makedirs(work)
    render_tool = os.path.abspath(args.render) if args.render else None
    module = os.path.abspath(args.module)
    if args.format == "lv2":
        bundle = os.path.abspath(args.bundle) if args.bundle else None
        reference = os.path.abspath(args.lv2_reference) if args.lv2_reference else None
        test = Lv2HostTest(module, bundle, args.uri, render_tool, work, args.installed, reference)
    elif args.format == "vst3":
        test = Vst3HostTest(module, os.path.abspath(args.bundle), render_tool, work,
                            args.installed)
    else:
        test = VstHostTest(module, render_tool, work, args.installed)
    passed = failed = skipped = 0
    for name, step in test.steps:
        try:
            step()
            passed += 1
            print("ok      %s" % name)
        except StepSkipped as reason:
            skipped += 1
            print("SKIPPED %s: %s" % (name, reason))
        except StepFailed as failure:
            failed += 1
            print("FAILED  %s: %s" % (name, failure))
            if name in ("scan", "session"):
                break  # every later step needs the plug-in listed and the session saved
        sys.stdout.flush()
    if args.keep or failed:
        print("work folder: %s" % work)
    else:
        shutil.rmtree(work, ignore_errors=True)
    print("%d passed, %d failed, %d skipped" % (passed, failed, skipped))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())

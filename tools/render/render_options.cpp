// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#include "render_options.h"

#include "audio_file.h"
#include "corvalith2_version.h"
#include "loudness_meter.h"
#include "suggestion.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <thread>

namespace render {

namespace {

// Turns the argument list into a checked Options value, or into an exit status when the program
// should stop there. The options are registered with CLI11, each bound to a field of the caller's
// Options and often to a validator on the raw text, so a bad value is refused before it is
// converted. Once the parse succeeds, separate checks look at combinations: first the number of
// files, then the delivery options. A failure in the parse or in these checks ends as one line on
// stderr and status 2, while help and version go to stdout with status 0. Fields whose default
// means "not given" are read before that default is replaced, so the order of the last steps
// matters.
constexpr const char* kProgram = "corvalith2-render";

const char* const kDescription =
    "usage: corvalith2-render IN OUT [options]\n"
    "       corvalith2-render IN... --out-dir DIR [options]\n"
    "       corvalith2-render --list [--plugin PATH] [--preset FILE.fxp] [--set NAME=VALUE]...\n"
    "       corvalith2-render --save-preset FILE.fxp [--preset FILE.fxp] [--set NAME=VALUE]...\n"
    "\n"
    "Renders IN (WAV, AIFF, FLAC; mono or stereo) through a VST 2.4 plug-in into OUT, or\n"
    "each IN (files, or the audio files of a folder) into DIR, named after it.";

// The description already shows the usage lines, which say more than a generated one.
class HelpFormatter : public CLI::Formatter {
  public:
    std::string make_usage(const CLI::App*, std::string) const override { return ""; }
    // The option's value name only: which options exclude each other the errors say.
    std::string make_option_opts(const CLI::Option* option) const override {
        // The type name is empty for flags and for "files", which sets it to "" itself; the test
        // keeps a stray space out of their help lines.
        const std::string type = option->get_type_name();
        return type.empty() ? "" : " " + type;
    }
};

// A validator whose message is the whole reason, as "--bits 12: expected 16, 24, 32f or 64f".
CLI::Validator expecting(const std::string& name, const std::string& expected,
                         bool (*valid)(const std::string&)) {
    // The lambda captures by value because the option keeps the validator until the parse, long
    // after the strings passed in here are gone. CLI11 reads an empty result as "accepted". The
    // two empty strings are the validator's description and name: a description would be appended
    // to the option's type name and so appear in the help.
    return CLI::Validator(
        [=](std::string& value) {
            return valid(value) ? std::string() : name + " " + value + ": expected " + expected;
        },
        "", "");
}

// Accepts plain digits only: a sign, a space, a decimal point or an empty text is refused. Both
// bounds are included, so with 8000 to 768000 the text "768000" passes and "768001" does not.
bool isWholeNumberIn(const std::string& text, long low, long high) {
    if (text.empty() || text.size() > 9 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    // Nine digits at most reach this line, and 999999999 fits even a 32-bit long, so stol can
    // neither throw nor overflow. The limit counts leading zeros too: "0000000512" is refused for
    // its ten characters.
    const long value = std::stol(text);
    return value >= low && value <= high;
}

// CLI11 keeps references to the fields of `o`, so `o` must outlive the parse. A field whose option
// is absent keeps the default it has in Options.
void defineDeliveryOptions(CLI::App& app, Options& o) {
    app.add_option("--dither", o.dither,
                   "noise added before integer samples are shortened (default: tpdf; shaped "
                   "pushes it above 15 kHz at 44.1 and 48 kHz)")
        ->type_name("tpdf|shaped|none")
        ->check(expecting("--dither", "tpdf, shaped or none", [](const std::string& v) {
            return v == "tpdf" || v == "shaped" || v == "none";
        }));
    app.add_option("--dither-seed", o.ditherSeed,
                   "start of the dither's noise: the same seed gives the same bits (default: 1)")
        ->type_name("N")
        ->check(expecting("--dither-seed", "a whole number from 0 to 18446744073709551615",
                          [](const std::string& v) {
                              // The seed may use all 64 bits, which is too long for
                              // isWholeNumberIn. Up to 19 digits always fit; with exactly 20, both
                              // strings have the same length, so comparing them as text orders
                              // them as numbers. "18446744073709551615" passes and
                              // "18446744073709551616" does not.
                              return !v.empty() && v.size() <= 20 &&
                                     std::all_of(v.begin(), v.end(),
                                                 [](char c) { return c >= '0' && c <= '9'; }) &&
                                     (v.size() < 20 || v <= "18446744073709551615");
                          }));
    // The lower bound also keeps a given rate apart from 0, which stands for the input's own rate.
    app.add_option("--rate", o.rate,
                   "write at this sample rate, converted after the plug-in (default: the input's)")
        ->type_name("HZ")
        ->check(expecting("--rate", "a whole number of Hz from 8000 to 768000",
                          [](const std::string& v) { return isWholeNumberIn(v, 8000, 768000); }));
    app.add_flag("--keep-delay", o.keepDelay,
                 "write the plug-in's output as it comes, late by the plug-in's delay (default: "
                 "aligned with the input)");
    app.add_flag("--gapless", o.gapless,
                 "with --out-dir: render the inputs, in order, as one stream through one plug-in "
                 "instance, cut at their boundaries (-j does not apply)");
    app.add_option("--channels", o.channels, "write a mono input as two channels")
        ->type_name("2")
        ->check(expecting("--channels", "2 (a mono input is written as one channel otherwise)",
                          [](const std::string& v) { return v == "2"; }));
    app.add_flag("--dual-mono", o.dualMono,
                 "measure a mono file's loudness as played on two loudspeakers (default: as one "
                 "channel)");
}

void defineOptions(CLI::App& app, Options& o) {
    // A positional argument that takes any number of names; fileCountError judges the count
    // afterwards, since it depends on --out-dir, --list and --save-preset.
    app.add_option("files", o.files, "IN OUT, or with --out-dir the inputs")->type_name("");
    app.add_option("--out-dir", o.outDir, "render every IN into DIR, named after it")
        ->type_name("DIR");
    // 0 is refused here because parseCommandLine takes a zero in `jobs` to mean that the option
    // was not given.
    app.add_option("-j,--jobs", o.jobs, "files rendered at a time (default: two per core)")
        ->type_name("N")
        ->check(expecting("-j", "a whole number of files from 1 to 1024",
                          [](const std::string& v) { return isWholeNumberIn(v, 1, 1024); }));
    app.add_flag("--skip-existing", o.skipExisting, "leave outputs that exist alone");
    // Called at this point because the help lists options in the order they are registered.
    defineDeliveryOptions(app, o);
    app.add_flag("--recover", o.recover,
                 "read an input whose header was never finished (a recorder that stopped "
                 "suddenly) to the end of the file");
    app.add_option("--plugin", o.plugin,
                   "the plug-in: a VST 2.4 module, a .vst3 bundle or a .clap module (default: "
                   "the first Corvalith2.so beside this program, in its installed VST folder, "
                   "in VST_PATH, ~/.vst, /usr/local/lib/vst or /usr/lib/vst)")
        ->type_name("PATH")
        ->check(CLI::Validator(
            [](std::string& path) {
                // Catches an empty argument, such as a quoted shell variable that is not set,
                // instead of letting it pass for an absent option.
                return std::string(path.empty() ? "--plugin needs a path (without --plugin, "
                                                  "Corvalith2.so is searched for)"
                                                : "");
            },
            "", ""));
    // A vector option would otherwise take all the plain arguments after it. With extra arguments
    // off, each --set takes one value, so in "--set A=1 in.wav out.wav" the two names still go to
    // `files`.
    app.add_option("--set", o.settings,
                   "a parameter by name, a number in 0..1 or a label such as Dither=Zell; may "
                   "be repeated, applied after --preset")
        ->type_name("NAME=VALUE")
        ->allow_extra_args(false);
    app.add_option("--preset", o.preset, "load a VST 2 program file")->type_name("FILE.fxp");
    app.add_option("--save-preset", o.savePreset, "save the settings as a VST 2 program file")
        ->type_name("FILE.fxp");
    app.add_flag("--list", o.list, "print the plug-in's identity and parameters");
    // The function that maps the name also decides whether it is valid, as for --bits below. A
    // format added there must be added by hand to the type name and the message here.
    app.add_option("--format", o.format,
                   "output file format (default: the output name's extension, else the input's)")
        ->type_name("wav|flac|aiff")
        ->check(expecting("--format", "wav, flac or aiff",
                          [](const std::string& v) { return majorFromFormatOption(v) != 0; }));
    app.add_option("--bits", o.bits, "output sample format (default: the input's)")
        ->type_name("16|24|32f|64f")
        ->check(expecting("--bits", "16, 24, 32f or 64f",
                          [](const std::string& v) { return subtypeFromBitsOption(v) != 0; }));
    app.add_option("--precision", o.precision,
                   "processing call (default: 64 when the plug-in offers it)")
        ->type_name("32|64")
        ->check(expecting("--precision", "32 or 64",
                          [](const std::string& v) { return v == "32" || v == "64"; }));
    // kMaxBlock is 1048576, seven digits. A limit of more than nine digits could not be reached,
    // because isWholeNumberIn refuses longer texts.
    app.add_option("--block", o.blockSize, "frames per processing call (default: 512)")
        ->type_name("N")
        ->check(expecting("--block",
                          "a whole number of frames from 1 to " + std::to_string(kMaxBlock),
                          [](const std::string& v) { return isWholeNumberIn(v, 1, kMaxBlock); }));
    app.add_option("--plot", o.plot,
                   "draw each file's short-term and integrated loudness, loudness range, true peak "
                   "against 0 and -1 dBTP, and clipping over time (PNG or SVG)")
        ->type_name("FILE.png|FILE.svg")
        ->check(expecting("--plot", "a file name ending in .png or .svg", [](const std::string& v) {
            const auto ends = [&](const char* e) {
                const std::string s(e);
                // The strict comparison keeps the subtraction from wrapping round and refuses a
                // bare ".png" with no name before it. For "a.png", 5 > 4 holds and the four
                // characters from position 1 are compared. Case counts, so "a.PNG" is refused.
                return v.size() > s.size() && v.compare(v.size() - s.size(), s.size(), s) == 0;
            };
            return ends(".png") || ends(".svg");
        }));
    app.add_option("--true-peak-meter", o.truePeakMeter,
                   "the true-peak meter: our own 4x interpolator (default) or libebur128's")
        ->type_name("interpolator|libebur128")
        ->check(
            expecting("--true-peak-meter", "interpolator or libebur128", [](const std::string& v) {
                // Only needed to receive the lookup's result; the option itself stores the text,
                // and just the success of the lookup counts here.
                TruePeakSource source;
                return truePeakSourceNamed(v, source);
            }));
    app.add_option("--loudness-meter", o.loudnessMeter,
                   "the loudness and range meter: our own (default) or libebur128")
        ->type_name("builtin|libebur128")
        ->check(expecting("--loudness-meter", "builtin or libebur128", [](const std::string& v) {
            LoudnessSource source;
            return loudnessSourceNamed(v, source);
        }));
    auto* force = app.add_flag("--force", o.force, "replace existing output files");
    // --skip-existing must already be registered, since get_option throws for an unknown name, and
    // this runs before parseCommandLine's try block. Giving both flags makes the parse fail with a
    // ParseError.
    app.get_option("--skip-existing")->excludes(force);
    app.add_flag("--json", o.json,
                 "print the report as JSON (with --out-dir JSON Lines: one object per file, "
                 "then the summary)");
    app.add_flag("--quiet", o.quiet, "print nothing but errors");
    app.add_flag("--lenient-preset", o.lenientPreset,
                 "render even if the plug-in does not hold a preset or --set value as given");
    app.add_flag("--strip-metadata", o.stripMetadata,
                 "write no tags or other metadata of the input into the output");
}

// Delivery options that do not fit together, which the parser alone cannot say.
std::string deliveryError(const Options& o) {
    // Looks at --bits alone, so a floating-point format taken over from the input is not noticed
    // here.
    const bool floatBits = o.bits == "32f" || o.bits == "64f";
    // Only a dither the user asked for is an error. "--bits 32f" alone passes although `dither`
    // holds its default "tpdf"; "--dither tpdf --bits 32f" is refused, and "--dither none --bits
    // 32f" passes.
    if (o.ditherGiven && o.dither != "none" && floatBits)
        return "--dither " + o.dither + ": the output is " + o.bits +
               " floating point, which is written without dither";
    if (o.gapless && !o.batch()) return "--gapless needs --out-dir and two or more inputs";
    if (o.gapless && o.skipExisting)
        return "--skip-existing does not apply to --gapless: a gapless set is rendered whole";
    return "";
}

// The file arguments' shape, which the parser alone cannot say.
std::string fileCountError(const Options& o) {
    // An empty string means the arguments fit. A batch takes any number of inputs above zero, and
    // the checks below are for single renders only.
    if (o.batch()) return o.files.empty() ? "--out-dir needs at least one input" : "";
    if (o.files.size() > 2) return "too many files: expected IN and OUT, or give --out-dir";
    if (o.files.size() == 1) return "expected IN and OUT";
    // "-" has no extension from which an output format could be taken.
    if (o.files.size() == 2 && o.files[1] == "-" && o.format.empty())
        return "writing to standard output (-) needs --format wav, flac or aiff";
    // No files at all is fine when there is something else to do. A single file was refused above,
    // even together with --list.
    if (o.files.empty() && !o.list && o.savePreset.empty())
        return "expected IN and OUT, --list or --save-preset";
    return "";
}

// " (did you mean --force?)" for the first argument that looks like a mistyped option.
std::string suggestionFor(const CLI::App& app, int argc, const char* const* argv) {
    std::vector<std::string> names;
    // get_lnames gives the long names without their dashes, so they are put back to match what the
    // user types.
    for (const CLI::Option* option : app.get_options())
        for (const std::string& name : option->get_lnames())
            names.push_back("--" + name);
    for (int i = 1; i < argc; ++i) {
        // Drops an attached value, so "--bitz=24" is looked up as "--bitz"; without a "=", find
        // gives npos and the whole word stays.
        const std::string word = std::string(argv[i]).substr(0, std::string(argv[i]).find('='));
        // Passes over file names, short options and known long options. The first word left
        // decides the answer, and later ones are not looked at.
        if (word.rfind("--", 0) != 0 || std::find(names.begin(), names.end(), word) != names.end())
            continue;
        return didYouMean(word, names);
    }
    return "";
}

int usageError(std::string message) {
    // CLI11's messages may span lines; joining them keeps the report to one line.
    std::replace(message.begin(), message.end(), '\n', ' ');
    std::fprintf(stderr, "%s: %s (--help lists the options)\n", kProgram, message.c_str());
    return 2;
}

} // namespace

std::optional<int> parseCommandLine(int argc, const char* const* argv, Options& options) {
    CLI::App app(kDescription, kProgram);
    auto formatter = std::make_shared<HelpFormatter>();
    formatter->column_width(32);
    app.formatter(formatter);
    app.set_version_flag("--version", std::string(kProgram) + " " + corvalith2::kVersionText,
                         "print the version and exit");
    defineOptions(app, options);
    try {
        // The handlers below go from the specific types to ParseError, their common base; placed
        // first, it would catch help and version requests as errors.
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::fputs(app.help().c_str(), stdout);
        return 0;
    } catch (const CLI::CallForVersion& version) {
        std::printf("%s\n", version.what());
        return 0;
    } catch (const CLI::ValidationError& error) {
        // The validators' messages name the option themselves.
        const std::string message = error.what();
        // CLI11 puts the option's name in front, as in "--bits: --bits 12: expected 16, 24, 32f or
        // 64f". Cutting after the first ": " leaves the validator's own sentence.
        return usageError(message.substr(message.find(": ") + 2));
    } catch (const CLI::ExtrasError& error) {
        return usageError(error.what() + suggestionFor(app, argc, argv));
    } catch (const CLI::ParseError& error) {
        return usageError(error.what());
    }
    if (const std::string error = fileCountError(options); !error.empty()) return usageError(error);
    // Must come before the default is filled in below, after which `jobs` is never 0. With 8 cores
    // the default is 16; if the core count is unknown, hardware_concurrency gives 0 and the
    // default is 2.
    options.jobsGiven = options.jobs != 0;
    // Counted from the command line because the value cannot tell: an explicit "tpdf" equals the
    // default. deliveryError reads this field, so it has to be set first.
    options.ditherGiven = app.count("--dither") > 0;
    if (const std::string error = deliveryError(options); !error.empty()) return usageError(error);
    // A render's own speed is bound by one of its threads, while all of them keep two to three
    // cores busy: two files a core fill the machine as well as one does, and a batch a little
    // larger than the cores does not end with its last files running on their own.
    if (options.jobs == 0)
        options.jobs = static_cast<int>(2 * std::max(1u, std::thread::hardware_concurrency()));
    return std::nullopt;
}

} // namespace render

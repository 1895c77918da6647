// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
// The CLAP plug-in's surface: a byte string becomes a sequence of host calls through the
// plug-in record and its extensions: activation in any order, blocks with event lists of any
// kind, time, size and order, state streams that cut, end or fail anywhere, flushes, resets
// and text calls. Buffers are as large as the call promises, on the heap, so a write or read
// beyond them is caught; a text must end within the capacity the host gave.
#include "factory.h"
#include "fuzz_input.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

using corvalith2::fuzz::ByteReader;
using corvalith2::fuzz::hostFloat;

namespace {

// Aborts by itself instead of through assert, so the checks also hold in a build that defines
// NDEBUG.
void require(bool condition) {
    if (!condition) std::abort();
}

constexpr uint32_t kMaxFrames = 300;

double hostDouble(ByteReader& in) {
    static constexpr double kTable[] = {0.0, 1.0, 5.0, 0.5, 2.0, 5.5, -1.0, 1e300, -1e300};
    const uint8_t selector = in.byte();
    // Three selector bytes fall on each of the nine entries: 4, 13 and 22 all give 2.0.
    if (selector < 3 * 9) return kTable[selector % 9];
    // Selectors 27 to 199 widen a float; the rest take eight raw bytes, so that any bit pattern
    // can come up, not-a-numbers and infinities included.
    if (selector < 200) return hostFloat(in);
    return in.raw<double>();
}

// An event list read from the bytes: parameter values mostly, other kinds and cut-short
// headers sometimes, times anywhere and in any order.
struct FuzzEvents {
    // Every event has its own allocation, so reading past one event does not land unnoticed in the
    // next.
    std::vector<std::vector<uint8_t>> events;
    // The record carries this object's address for the two static callbacks. A copied FuzzEvents
    // would still point at the original, so the object must stay where it was built while the
    // record is in use.
    clap_input_events_t record{this, size, get};

    explicit FuzzEvents(ByteReader& in) {
        const uint32_t count = in.upTo(12);
        for (uint32_t i = 0; i < count; ++i) {
            clap_event_param_value_t event{};
            const uint8_t kind = in.byte();
            // From 200 up the claimed size is drawn freely and may be smaller than the header
            // itself.
            event.header.size = kind < 200 ? sizeof event : in.upTo(sizeof event);
            event.header.time = in.byte() < 240 ? in.upTo(kMaxFrames) : in.raw<uint32_t>();
            // A kind with remainder 15 modulo 16 has remainder 7 modulo 8, so an event in the
            // foreign space also gets a drawn type below: kind 31 is such a case.
            event.header.space_id = kind % 16 == 15 ? 1 : kClapCoreEventSpaceId;
            event.header.type = kind % 8 < 6 ? kClapEventParamValue : in.upTo(12);
            event.param_id = in.byte() < 240 ? in.upTo(7) : in.raw<uint32_t>();
            event.value = hostDouble(in);
            // Only as many bytes as the header claims, at least a header's.
            const size_t kept =
                event.header.size < sizeof event.header ? sizeof event.header : event.header.size;
            std::vector<uint8_t> bytes(kept);
            // The header keeps its claimed size even where more is stored: one claiming 4 bytes
            // still gets room for a full header, since get() hands it out as a header pointer.
            std::memcpy(bytes.data(), &event, kept);
            events.push_back(std::move(bytes));
        }
    }
    static uint32_t size(const clap_input_events_t* list) {
        return static_cast<uint32_t>(static_cast<FuzzEvents*>(list->ctx)->events.size());
    }
    static const clap_event_header_t* get(const clap_input_events_t* list, uint32_t index) {
        auto& events = static_cast<FuzzEvents*>(list->ctx)->events;
        if (index >= events.size()) return nullptr;
        return reinterpret_cast<const clap_event_header_t*>(events[index].data());
    }
};

// A stream over the input's bytes that moves a fuzzed number of bytes a call and ends or
// fails at a fuzzed point.
struct FuzzStream {
    std::vector<uint8_t> bytes;
    size_t position = 0;
    uint64_t step;
    size_t limit;
    int64_t atLimit;
    clap_istream_t in{this, read};
    clap_ostream_t out{this, write};

    // The members are initialised in the order they are declared, which fixes the order in which
    // the input is consumed. The step is at least 1, so a call before the end that asks for bytes
    // makes progress.
    explicit FuzzStream(ByteReader& reader)
        : bytes(reader.bytes(reader.upTo(40))), step(1 + reader.upTo(30)), limit(reader.upTo(40)),
          atLimit(reader.byte() % 2 ? -1 : 0) {}

    static int64_t read(const clap_istream_t* stream, void* buffer, uint64_t size) {
        FuzzStream& s = *static_cast<FuzzStream*>(stream->ctx);
        const size_t end = s.bytes.size() < s.limit ? s.bytes.size() : s.limit;
        // Running out of bytes before the limit is a plain end of stream, 0; reaching the limit
        // gives the drawn answer, 0 or -1. With 28 bytes, a limit of 10 and a step of 4, large
        // reads return 4, 4, 2 and then atLimit.
        if (s.position >= end) return s.position >= s.limit ? s.atLimit : 0;
        uint64_t n = size < s.step ? size : s.step;
        if (n > end - s.position) n = end - s.position;
        std::memcpy(buffer, s.bytes.data() + s.position, n);
        s.position += n;
        return static_cast<int64_t>(n);
    }
    static int64_t write(const clap_ostream_t* stream, const void* buffer, uint64_t size) {
        FuzzStream& s = *static_cast<FuzzStream*>(stream->ctx);
        if (s.position >= s.limit) return s.atLimit;
        uint64_t n = size < s.step ? size : s.step;
        if (n > s.limit - s.position) n = s.limit - s.position;
        // Keeps the vector's length equal to position before appending, so its size is the number
        // of bytes accepted so far, provided it was empty before the first write.
        s.bytes.resize(s.position);
        s.bytes.insert(s.bytes.end(), static_cast<const uint8_t*>(buffer),
                       static_cast<const uint8_t*>(buffer) + n);
        s.position += n;
        return static_cast<int64_t>(n);
    }
};

template <class Sample> void processBlock(const clap_plugin_t* plugin, ByteReader& in) {
    const uint32_t frames = in.upTo(kMaxFrames);
    std::vector<Sample> channels[4];
    for (auto& channel : channels) {
        channel.resize(frames);
        // Once the input runs out, the remaining samples get a constant, so a short input can
        // still drive a full block. The two output channels are filled as well, so the plug-in
        // finds old samples in them.
        for (Sample& s : channel)
            s = static_cast<Sample>(in.exhausted() ? 0.25f : hostFloat(in));
    }
    Sample* inputs[] = {channels[0].data(), channels[1].data()};
    const bool inPlace = in.byte() % 2;
    Sample* outputs[] = {inPlace ? inputs[0] : channels[2].data(),
                         inPlace ? inputs[1] : channels[3].data()};
    clap_audio_buffer_t input{}, output{};
    input.channel_count = output.channel_count = 2;
    // Only the pointer for this precision is set; the other stays null from the initialisation
    // above.
    if constexpr (sizeof(Sample) == sizeof(float)) {
        input.data32 = inputs;
        output.data32 = outputs;
    } else {
        input.data64 = inputs;
        output.data64 = outputs;
    }
    FuzzEvents events(in);
    clap_process_t call{};
    call.frames_count = frames;
    call.audio_inputs = &input;
    call.audio_outputs = &output;
    // A byte divisible by 8 announces no audio buffers at all, although the pointers remain set.
    call.audio_inputs_count = call.audio_outputs_count = in.byte() % 8 ? 1 : 0;
    // The events are read from the input even when the list is then withheld.
    call.in_events = in.byte() % 8 ? &events.record : nullptr;
    plugin->process(plugin, &call);
}

void textCalls(const clap_plugin_t* plugin, const clap_plugin_params_t* params, ByteReader& in) {
    // The small range reaches past the last parameter id, 6, so unknown ids come up often.
    const clap_id id = in.byte() < 240 ? in.upTo(8) : in.raw<uint32_t>();
    const uint32_t capacity = in.upTo(40);
    // The filler is not zero, so a terminator found afterwards was written by the plug-in.
    std::vector<char> text(capacity, '\x5A');
    if (params->value_to_text(plugin, id, hostDouble(in), text.data(), capacity)) {
        // Success promises a terminated text. With a capacity of 0 there is no room for one, so
        // reporting success then aborts.
        require(std::memchr(text.data(), 0, capacity) != nullptr);
        double back = 0;
        // The plug-in may refuse to parse its own text, but a value it accepts must be a number.
        if (params->text_to_value(plugin, id, text.data(), &back)) require(!std::isnan(back));
    }
    std::vector<uint8_t> typed = in.bytes(in.upTo(12));
    typed.push_back(0);
    double value = 0;
    params->text_to_value(plugin, id, reinterpret_cast<const char*>(typed.data()), &value);
    // The answer is ignored, because the id may name no parameter; the call only has to survive.
    params->get_value(plugin, id, &value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ByteReader in(data, size);
    // Restarts rand at the same seed for each input, so that code drawing from it gives the same
    // result when an input is replayed alone.
    std::srand(1);
    clap_host_t host{kClapVersion, nullptr, "fuzz",  "",      "",
                     "1",          nullptr, nullptr, nullptr, nullptr};
    const clap_plugin_factory_t& factory = corvalith2::clap::pluginFactory();
    const clap_plugin_t* plugin =
        factory.create_plugin(&factory, &host, corvalith2::clap::kPluginId);
    require(plugin && plugin->init(plugin));
    const auto* params =
        static_cast<const clap_plugin_params_t*>(plugin->get_extension(plugin, kClapExtParams));
    const auto* state =
        static_cast<const clap_plugin_state_t*>(plugin->get_extension(plugin, kClapExtState));
    // Each turn consumes at least the byte that picks the call, so the loop ends with the input.
    while (!in.exhausted()) {
        switch (in.byte() % 10) {
        case 0:
            plugin->activate(plugin, hostFloat(in), 1, kMaxFrames);
            break;
        case 1:
            plugin->deactivate(plugin);
            break;
        case 2:
            if (in.byte() % 2)
                plugin->start_processing(plugin);
            else
                plugin->stop_processing(plugin);
            break;
        case 3:
            processBlock<float>(plugin, in);
            break;
        case 4:
            processBlock<double>(plugin, in);
            break;
        case 5: {
            FuzzStream stream(in);
            state->load(plugin, &stream.in);
            break;
        }
        case 6: {
            FuzzStream stream(in);
            // The constructor filled the stream for reading; emptied, it holds only what save
            // writes.
            stream.bytes.clear();
            // 28 bytes are the seven 4-byte values. A limit of 10 accepts 10 bytes at most, so
            // save must then report failure; success with a partial chunk aborts.
            if (state->save(plugin, &stream.out)) require(stream.bytes.size() == 28);
            break;
        }
        case 7: {
            FuzzEvents events(in);
            params->flush(plugin, &events.record, nullptr);
            break;
        }
        case 8:
            plugin->reset(plugin);
            break;
        case 9:
            textCalls(plugin, params, in);
            break;
        }
        // Whatever happened, every value stays one the host may see.
        for (clap_id id = 0; id < 7; ++id) {
            // Checking after every call, not once at the end, stops at the first call that leaves
            // a parameter infinite or not a number.
            double value = -1;
            require(params->get_value(plugin, id, &value) && std::isfinite(value));
        }
    }
    plugin->destroy(plugin);
    return 0;
}

#pragma once

#include "engine_state.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

// The raw bits of a double or a float.
inline uint64_t bitsOf(double v) {
    uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}
inline uint32_t bitsOf(float v) {
    uint32_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// Every field of an engine state as raw bits, in declaration order, so that two states can be
// compared bit for bit (a memcmp of the struct would also compare its padding). Every
// not-a-number counts as one: IEEE-754 leaves open which operand's payload and sign an
// operation passes on, and for commutative operations the compiler picks the operand order.
inline std::vector<uint64_t> stateBits(const corvalith2::EngineState& s) {
    std::vector<uint64_t> bits;
    auto add = [&bits](double v) {
        if (std::isnan(v)) v = std::numeric_limits<double>::quiet_NaN();
        bits.push_back(bitsOf(v));
    };
    auto addSlew = [&add](const corvalith2::SlewPredictor& p) {
        for (double v :
             {p.hist0, p.diff1a, p.diff2a, p.diff3a, p.hist1, p.diff1b, p.diff2b, p.diff3b, p.hist2,
              p.diff1c, p.diff2c, p.hist3, p.diff1d, p.out, p.pred, p.factor})
            add(v);
    };
    auto addSplit = [&add](const corvalith2::SplitStage& p) {
        for (double v : {p.hist0, p.diff1a, p.diff2a, p.hist1, p.diff1b, p.diff2b, p.hist2,
                         p.diff1c, p.diff3, p.factor, p.pred, p.prevPred})
            add(v);
    };
    add(s.input.sideLowA);
    add(s.input.sideLowB);
    add(s.input.sideLow2);
    bits.push_back(s.input.sideLowFlip);
    addSlew(s.slewL);
    addSlew(s.slewR);
    for (const auto* split : {&s.upperSplitL, &s.upperSplitR, &s.lowerSplitL, &s.lowerSplitR})
        addSplit(*split);
    add(s.glueL.glueFollow);
    add(s.glueR.glueFollow);
    for (const auto* clip : {&s.clipL, &s.clipR}) {
        add(clip->clipLast);
        bits.push_back(clip->clipWasPos);
        bits.push_back(clip->clipWasNeg);
    }
    for (double v : s.trend.outHistL)
        add(v);
    for (double v : s.trend.outHistR)
        add(v);
    for (double v : {s.trend.leakAL, s.trend.leakBL, s.trend.leakAR, s.trend.leakBR,
                     s.trend.leakErrL, s.trend.leakErrR})
        add(v);
    bits.push_back(s.trend.leakFlip);
    add(s.noiseDraw.prevDrawL);
    add(s.noiseDraw.prevDrawR);
    for (double v : s.benford.digitCountL)
        add(v);
    for (double v : s.benford.digitCountR)
        add(v);
    add(s.benford.benfordErrL);
    add(s.benford.benfordErrR);
    bits.push_back(s.noiseL);
    bits.push_back(s.noiseR);
    return bits;
}

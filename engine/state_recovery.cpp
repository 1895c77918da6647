#include "state_recovery.h"

#include <cmath>

namespace corvalith2 {

namespace {

template <class... Values> bool allFinite(Values... values) {
    return (std::isfinite(values) && ...);
}

template <class Array> bool allFinite(const Array& values) {
    for (double v : values)
        if (!std::isfinite(v)) return false;
    return true;
}

bool finite(const SlewPredictor& s) {
    return allFinite(s.hist0, s.diff1a, s.diff2a, s.diff3a, s.hist1, s.diff1b, s.diff2b, s.diff3b,
                     s.hist2, s.diff1c, s.diff2c, s.hist3, s.diff1d, s.out, s.pred, s.factor);
}

bool finite(const SplitStage& s) {
    return allFinite(s.hist0, s.diff1a, s.diff2a, s.hist1, s.diff1b, s.diff2b, s.hist2, s.diff1c,
                     s.diff3, s.factor, s.pred, s.prevPred);
}

} // namespace

bool holdsOnlyFiniteValues(const EngineState& s) {
    return allFinite(s.input.sideLowA, s.input.sideLowB, s.input.sideLow2) && finite(s.slewL) &&
           finite(s.slewR) && finite(s.upperSplitL) && finite(s.upperSplitR) &&
           finite(s.lowerSplitL) && finite(s.lowerSplitR) &&
           allFinite(s.glueL.glueFollow, s.glueR.glueFollow, s.clipL.clipLast, s.clipR.clipLast) &&
           allFinite(s.trend.outHistL) && allFinite(s.trend.outHistR) &&
           allFinite(s.trend.leakAL, s.trend.leakBL, s.trend.leakAR, s.trend.leakBR,
                     s.trend.leakErrL, s.trend.leakErrR) &&
           allFinite(s.noiseDraw.prevDrawL, s.noiseDraw.prevDrawR) &&
           allFinite(s.benford.digitCountL) && allFinite(s.benford.digitCountR) &&
           allFinite(s.benford.benfordErrL, s.benford.benfordErrR);
}

void restartKeepingNoise(EngineState& state) {
    EngineState fresh;
    fresh.noiseL = state.noiseL;
    fresh.noiseR = state.noiseR;
    state = fresh;
}

} // namespace corvalith2

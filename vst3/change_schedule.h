// SPDX-FileCopyrightText: 2026 the Corvalith2 authors
// SPDX-License-Identifier: MIT
#pragma once

#include "vst3_audio.h"

#include <cstdint>

namespace corvalith2::vst3binding {

// The points of one block's parameter-change queues, taken in sample order so that the block
// can be split at each point's offset. Allocates nothing: one cursor per queue, for as many
// queues as a host sends for distinct parameters (and then some). The points of any queue
// beyond that are applied at the block's start, so a faulty host loses only their timing.
class ChangeSchedule {
  public:
    static constexpr int32_t kMaxQueues = 16;

    template <class Apply> ChangeSchedule(vst3::IParameterChanges* changes, Apply&& apply) {
        const int32_t queues = changes ? changes->getParameterCount() : 0;
        for (int32_t q = 0; q < queues; ++q) {
            vst3::IParamValueQueue* queue = changes->getParameterData(q);
            if (!queue) continue;
            Cursor cursor{queue, queue->getParameterId(), queue->getPointCount(), 0, 0, 0.0};
            if (count_ < kMaxQueues) {
                if (load(cursor)) cursors_[count_++] = cursor;
            } else {
                while (load(cursor)) {
                    apply(cursor.id, cursor.value);
                    ++cursor.next;
                }
            }
        }
    }

    // The offset of the earliest point not yet applied, or `end` if none comes before it.
    int32_t nextOffset(int32_t end) const {
        int32_t earliest = end;
        for (int32_t i = 0; i < count_; ++i)
            if (cursors_[i].next < cursors_[i].points && cursors_[i].offset < earliest)
                earliest = cursors_[i].offset;
        return earliest;
    }

    // Calls apply(id, value) for each point at or before `offset`, in each queue's order.
    template <class Apply> void applyUpTo(int32_t offset, Apply&& apply) {
        for (int32_t i = 0; i < count_; ++i) {
            Cursor& cursor = cursors_[i];
            while (cursor.next < cursor.points && cursor.offset <= offset) {
                apply(cursor.id, cursor.value);
                ++cursor.next;
                load(cursor);
            }
        }
    }

  private:
    struct Cursor {
        vst3::IParamValueQueue* queue;
        vst3::ParamID id;
        int32_t points;
        int32_t next;
        int32_t offset;
        vst3::ParamValue value;
    };

    // Reads the cursor's next point, skipping any the queue will not give; false at the end.
    static bool load(Cursor& cursor) {
        for (; cursor.next < cursor.points; ++cursor.next) {
            int32_t offset = 0;
            vst3::ParamValue value = 0.0;
            if (cursor.queue->getPoint(cursor.next, offset, value) != vst3::kResultOk) continue;
            cursor.offset = offset < 0 ? 0 : offset;
            cursor.value = value;
            return true;
        }
        return false;
    }

    // Only the first count_ are ever read: left unset, they cost a short call nothing.
    Cursor cursors_[kMaxQueues];
    int32_t count_ = 0;
};

} // namespace corvalith2::vst3binding

/*
 * Works out the approach marks: a signal's at every second cell behind it, a station's just before
 * its stop cell, each kept in the order written.
 */
#include "model/approach_marks.h"

#include "model/track_geometry.h"
#include "platform/rounding.h"

namespace model {

ApproachMarks signal_approach_marks(int64_t signal_cell, int64_t sides) {
  ApproachMarks marks;
  for (int j = 1; j <= 4; ++j) {
    const int64_t c = signal_cell - 2 * j;
    if (c >= 0) marks.add(c, platform::low8(sides * 10 + j));
  }
  return marks;
}

ApproachMarks station_approach_marks(int kind, int32_t area_end) {
  ApproachMarks marks;
  if (!station_on_track(kind) || kind == 5 || kind == 6) return marks;
  const double end_cell = area_end / 50.0;
  for (int j = 1; j <= 4; ++j) {
    // For example, an area ending at 1000 m gives end_cell 20 and marks 81 to 84 at cells 18, 17,
    // 16 and 15; cells at or below 1 get none.
    const double t = end_cell - j - 1;
    if (t > 1) marks.add(platform::round_to_int32(t), static_cast<uint8_t>(80 + j));
  }
  return marks;
}

int64_t station_stop_cell(int32_t area_end) { return last_cell(area_end); }

}  // namespace model

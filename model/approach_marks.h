// Approach marks: the byte `approach_mark` of the cells before a signal and
// before a station's stop cell, which tell the driver's aids what is coming.
//
//   a signal at cell i       cells i-2, i-4, i-6, i-8 (those >= 0):
//                            (sx x 3 + dx) x 10 + 1 .. 4, in 8 bits
//   a station's stop cell    the four cells before it (those above cell 1):
//                            81 .. 84, nearest first; none for kinds 5 and 6
//
// Stations of kind 25 and above stand off the track: no stop cell, no marks.
// A mark is written whatever the cell held: the row read last wins. The
// train reader places the marks with these rules and decompile reads them
// back with the same.
#ifndef SCENARIO_MODEL_APPROACH_MARKS_H_
#define SCENARIO_MODEL_APPROACH_MARKS_H_

#include <array>
#include <cstdint>

namespace model {

inline constexpr int kFirstUnmarkedStationKind = 25;

// Whether a station of this kind has a stop cell (and so a slot's claim on
// the track).
constexpr bool station_on_track(int kind) { return kind < kFirstUnmarkedStationKind; }

struct ApproachMark {
  int64_t cell = 0;
  uint8_t value = 0;
};

// Up to four marks, in the order they are written.
class ApproachMarks {
 public:
  void add(int64_t cell, uint8_t value) { marks_[count_++] = {cell, value}; }
  const ApproachMark* begin() const { return marks_.data(); }
  const ApproachMark* end() const { return marks_.data() + count_; }

 private:
  std::array<ApproachMark, 4> marks_{};
  int count_ = 0;
};

// The marks of a signal at `signal_cell` whose row has sx x 3 + dx = sides.
ApproachMarks signal_approach_marks(int64_t signal_cell, int64_t sides);

// The marks of a station of `kind` whose area ends at `area_end` metres.
ApproachMarks station_approach_marks(int kind, int32_t area_end);

// The stop cell of a station on the track whose area ends at `area_end`.
int64_t station_stop_cell(int32_t area_end);

}  // namespace model

#endif  // SCENARIO_MODEL_APPROACH_MARKS_H_

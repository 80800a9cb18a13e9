// The train's item rows read back off the cells: stations, slowdowns,
// signals and speed marks, in an order of rows that compiles to the same
// cells.
//
// The train reader takes its rows in file order (section headings change
// nothing), and two kinds of cell field go to the row read last:
//
//  - An approach mark is written over whatever the cell held, by a signal
//    (the four cells every other one before it) and by a station (the four
//    cells before its stop cell). Where rows' marks share a cell, the row
//    whose mark the cell kept comes after the others.
//  - A station's stop cell is marked whatever stands there. A signal or a
//    slowdown read before the station leaves what the stop does not
//    overwrite (the values past value1, the signal time) and its marks or
//    its other cells; such a row comes back before its station, its values
//    read off what stayed.
//
// Otherwise the rows come in the usual order, stations in slot order, then
// slowdowns, signals and speed marks, each by position; a row placed out of
// that order goes under its own section's heading, repeated.
#ifndef SCENARIO_TOOLS_DECOMPILE_TRAIN_ITEMS_H_
#define SCENARIO_TOOLS_DECOMPILE_TRAIN_ITEMS_H_

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "compiled/compiled_reader.h"

namespace decompile {

struct TrainItemRow {
  enum class Section { kStations, kSlowdowns, kSignals, kSpeedMarks };
  Section section = Section::kStations;
  std::vector<int64_t> values;  // after the keyword
  std::string name;             // a station's name, as stored
  int64_t position = -1;        // where the row stands, for its note
};

const char* keyword_of(TrainItemRow::Section section);
const char* heading_of(TrainItemRow::Section section);

struct TrainItems {
  std::vector<TrainItemRow> rows;  // in the order to write them
  // The stop cells under which a train row is given back: no route sign or
  // speed indicator stood there.
  std::set<int64_t> hidden;
  std::vector<std::string> notes;
};

// `stations` is the number of station slots (1 .. stations); `speed_marks`
// the speed-mark rows to write (cell -> value).
TrainItems train_items(const tools::StationFile& station, const tools::TrackFile& track,
                       int stations, const std::map<int64_t, int>& speed_marks);

}  // namespace decompile

#endif  // SCENARIO_TOOLS_DECOMPILE_TRAIN_ITEMS_H_

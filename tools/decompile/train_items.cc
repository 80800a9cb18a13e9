#include "tools/decompile/train_items.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <optional>
#include <queue>
#include <utility>

#include "model/approach_marks.h"
#include "model/cell_values.h"
#include "model/scenario.h"
#include "model/track_geometry.h"
#include "platform/rounding.h"

namespace decompile {

namespace {

struct SectionNames {
  const char* keyword;
  const char* heading;
};
// By TrainItemRow::Section.
constexpr SectionNames kSectionNames[] = {{"stazione", "[stazioni]"},
                                          {"rallentamento", "[rallentamenti]"},
                                          {"segnale", "[segnali]"},
                                          {"abbattimento", "[abbattimenti]"}};

}  // namespace

const char* keyword_of(TrainItemRow::Section section) {
  return kSectionNames[static_cast<size_t>(section)].keyword;
}

const char* heading_of(TrainItemRow::Section section) {
  return kSectionNames[static_cast<size_t>(section)].heading;
}

namespace {

using model::TrackCell;
using Section = TrainItemRow::Section;

constexpr int kLength = model::kCellLength;
// A slowdown's warning stands 24 cells (1 200 m) before its start, and only
// for a start beyond 1 500 m; the four cells before the warning follow it.
constexpr int64_t kWarningCells = model::kWarningDistance / kLength;
using model::kWarnedFrom;
// Readings of the signals' sides at most.
constexpr int kSidesRounds = 4;

// Where an item of cell `cell` is written: the middle of the metres whose
// item_cell is `cell`.
int64_t placed(int64_t cell) { return (cell - 1) * kLength; }

// The rapp of a signal row whose value4 (rapp x 10 + sides, kept in 16
// bits) and sides are known: the plain quotient where there is one, else
// the rapp in 0 .. 32767 whose ten times wrapped to those 16 bits (10 is 2 x
// 5, and 5 has an inverse modulo 2^15); none when value4 - sides is odd.
std::optional<int64_t> signal_rapp(int64_t value4, int64_t sides) {
  const int64_t d = value4 - sides;
  if (d % 10 == 0) return d / 10;
  const uint32_t low = static_cast<uint16_t>(d);
  if (low % 2 != 0) return std::nullopt;
  constexpr uint32_t kInverseOf5 = 19661;  // 5 x 19661 = 3 x 32768 + 1
  return static_cast<int64_t>(low / 2 * kInverseOf5 % 32768);
}

// One row to write, and what of the cells it writes matters to the order.
struct Item {
  TrainItemRow row;
  model::ApproachMarks marks;
  std::vector<int64_t> cells;  // cells it places (a stop cell may take them)
};

class Reader {
 public:
  Reader(const tools::StationFile& st, const tools::TrackFile& tr) : st_(st), tr_(tr) {}

  TrainItems read(int stations, const std::map<int64_t, int>& speed_marks) {
    read_stations(stations);
    read_slowdowns();
    read_signals();
    for (const auto& [cell, value] : speed_marks) {
      Item item;
      item.row.section = Section::kSpeedMarks;
      item.row.values = {cell * kLength, value};
      item.row.position = cell * kLength;
      items_.push_back(std::move(item));
    }
    TrainItems out;
    for (size_t i : order()) out.rows.push_back(std::move(items_[i].row));
    out.hidden = std::move(hidden_);
    out.notes = std::move(notes_);
    return out;
  }

 private:
  const TrackCell* at(int64_t c) const {
    if (c < 0 || c >= static_cast<int64_t>(tr_.cells.size())) return nullptr;
    return &tr_.cells[static_cast<size_t>(c)];
  }
  bool has_kind(int64_t c, uint8_t kind) const {
    const TrackCell* cell = at(c);
    return cell != nullptr && cell->kind == kind;
  }
  // A stop cell that nothing else is given back under yet.
  bool free_stop(int64_t c) const { return stops_.count(c) != 0 && hidden_.count(c) == 0; }

  void hide(int64_t c, const std::string& what) {
    hidden_.insert(c);
    notes_.push_back("cell " + std::to_string(c) + ": the stop cell of a station took " + what +
                     " whose row was read before the station's; the row comes back before it");
  }

  void read_stations(int stations) {
    for (int slot = 1; slot <= stations; ++slot) {
      const model::ItemRecord& r = st_.slots[static_cast<size_t>(slot)];
      const int kind = r.item_kind;
      const int64_t pos = r.item_position;
      int64_t length = 0;
      int64_t field6 = r.item_byte3;
      if (kind >= 5 && kind <= 8) {
        length = pos - r.area_start;
      } else {
        length = 2 * (pos - r.area_start);
        if (slot == 1 && int64_t{r.area_end} - (pos + length / 2) == 50) field6 = 1;
      }
      const int64_t t = r.item_time;
      Item item;
      item.row.section = Section::kStations;
      item.row.values = {pos,          kind,         length,        r.item_flag,
                         r.item_byte4, field6,       r.item_word1,  r.item_word2,
                         r.item_byte1, r.item_word3, r.item_word4,  r.item_word5,
                         r.item_byte2, t / 3600,     t % 3600 / 60, t % 60};
      item.row.name = r.item_name;
      item.row.position = pos;
      item.marks = model::station_approach_marks(kind, r.area_end);
      if (model::station_on_track(kind)) {
        const int64_t stop = model::station_stop_cell(r.area_end);
        if (has_kind(stop, model::kStationStop) && at(stop)->value1 == slot)
          stops_[stop] = items_.size();
      }
      items_.push_back(std::move(item));
    }
  }

  // ---- Slowdowns ----

  struct Slowdown {
    int64_t start = 0, end = 0;
    int64_t speed = 0, flag = 0, d_v = 0;
    bool paired = false;  // end found (else the start is its end: length 0)
  };

  void read_slowdowns() {
    std::map<int64_t, Slowdown> found;  // by start cell
    const int64_t n = static_cast<int64_t>(tr_.cells.size()) - 1;
    for (int64_t c = 0; c <= n; ++c) {
      const TrackCell& cell = *at(c);
      if (cell.kind == model::kSlowdownStart)
        found[c] = {c, c, cell.value1, cell.value3, cell.value2};
    }
    // A warning whose start a stop cell took: the warning gives its speed
    // and d_v, the stop cell kept its flag.
    for (int64_t w = 0; w + kWarningCells <= n; ++w) {
      if (!has_kind(w, model::kSlowdownWarning)) continue;
      const int64_t c = w + kWarningCells;
      if (!free_stop(c) || placed(c) < kWarnedFrom) continue;
      const TrackCell& stop = *at(c);
      if (stop.value2 != at(w)->value2) continue;
      found[c] = {c, c, at(w)->value1, stop.value3, stop.value2};
      hide(c, "a slowdown's start");
    }
    // Each start's end: an end cell holding the start's values, the nearest
    // after it, else the nearest before it (a negative length). Slowdowns
    // with the same values may swap ends: they give the same cells.
    std::set<int64_t> ends;
    for (int64_t c = 0; c <= n; ++c)
      if (has_kind(c, model::kSlowdownEnd)) ends.insert(c);
    const auto holds = [&](const Slowdown& s, int64_t e) {
      const TrackCell& cell = *at(e);
      return cell.value1 == s.speed && cell.value2 == s.d_v && cell.value3 == s.flag;
    };
    std::set<int64_t> orphans = ends;
    for (auto& [start, s] : found) {
      for (auto e = orphans.upper_bound(start); e != orphans.end(); ++e) {
        if (!holds(s, *e)) continue;
        s.end = *e;
        s.paired = true;
        orphans.erase(e);
        break;
      }
    }
    for (auto& [start, s] : found) {
      for (auto e = orphans.lower_bound(start); e != orphans.begin() && !s.paired;) {
        --e;
        if (!holds(s, *e)) continue;
        s.end = *e;
        s.paired = true;
        orphans.erase(e);
        break;
      }
    }
    // An end with no start: the start is under the stop cell nearest to it
    // that kept the end's d_v and flag, at or before 1 500 m (a later start
    // would have left a warning, found above).
    for (int64_t e : orphans) {
      const TrackCell& end = *at(e);
      std::optional<int64_t> start;
      for (const auto& [c, station] : stops_) {
        if (placed(c) > kWarnedFrom) break;
        if (!free_stop(c) || at(c)->value2 != end.value2 || at(c)->value3 != end.value3) continue;
        if (!start || std::abs(c - e) < std::abs(*start - e)) start = c;
      }
      if (!start) continue;
      found[*start] = {*start, e, end.value1, end.value3, end.value2, true};
      hide(*start, "a slowdown's start");
    }
    // A start with no end: where its flag or d_v is not 0, the nearest stop
    // cell after it that kept them took its end (with both 0 the end left
    // nothing, and a slowdown of length 0 gives the same cells).
    for (auto& [start, s] : found) {
      if (s.paired || (s.flag == 0 && s.d_v == 0)) continue;
      for (auto stop = stops_.upper_bound(start); stop != stops_.end(); ++stop) {
        const int64_t c = stop->first;
        if (!free_stop(c) || at(c)->value2 != s.d_v || at(c)->value3 != s.flag) continue;
        s.end = c;
        s.paired = true;
        hide(c, "a slowdown's end");
        break;
      }
    }

    for (const auto& [start, s] : found) {
      const int64_t x = slowdown_position(start);
      const bool warned = x > kWarnedFrom;
      // The four cells before the warning hold 1 .. 4 counting back.
      bool before_warning = false;
      for (int64_t k = 0; k < 4 && warned; ++k) {
        const TrackCell* cell = at(start - kWarningCells - 1 - k);
        if (cell != nullptr && cell->kind == model::kBeforeWarning && cell->value1 == k + 1)
          before_warning = true;
      }
      Item item;
      item.row.section = Section::kSlowdowns;
      item.row.values = {x,    s.speed, (s.end - start) * kLength, s.flag, before_warning ? 1 : 0,
                         s.d_v};
      item.row.position = x;
      item.cells = {start, s.end};
      if (warned) item.cells.push_back(start - kWarningCells);
      for (int64_t k = 0; k < 4 && before_warning; ++k)
        item.cells.push_back(start - kWarningCells - 1 - k);
      // A warning or the cells before it that a stop cell took.
      for (int64_t c : item.cells) {
        if (c == start || c == s.end || !free_stop(c)) continue;
        hide(c, c == start - kWarningCells ? "a slowdown's warning"
                                           : "a cell before a slowdown's warning");
      }
      items_.push_back(std::move(item));
    }
  }

  // Where a slowdown starting at cell `start` is written: where the cell's
  // items are placed, except in the cell of 1 500 m (1 476 to 1 524 m),
  // where only a start past 1 500 m left a warning, so its warning cell says
  // whether it lay past.
  int64_t slowdown_position(int64_t start) const {
    const int64_t x = placed(start);
    return x == kWarnedFrom && has_kind(start - kWarningCells, model::kSlowdownWarning) ? x + 1 : x;
  }

  // ---- Signals ----

  // The sides (sx x 3 + dx) of a signal at cell c whose cell holds value4:
  // of those that keep value4, the one with the most marks that the cells
  // kept and that no other row gives (marks at `overwritten` cells, marks
  // of 0 and marks another row as read so far writes there do not count);
  // the plain reading of value4 on a tie. No sides when none fits.
  struct Sides {
    int64_t sides = 0;
    int matches = 0;
  };
  std::optional<Sides> signal_sides(int64_t c, int16_t value4,
                                    const model::ApproachMarks* overwritten) const {
    const auto matches = [&](int64_t q) {
      int count = 0;
      for (const model::ApproachMark& m : model::signal_approach_marks(c, q)) {
        if (overwritten != nullptr &&
            std::any_of(overwritten->begin(), overwritten->end(),
                        [&](const model::ApproachMark& o) { return o.cell == m.cell; }))
          continue;
        // A cell no row marked holds 0: a mark of 0 shows nothing.
        if (m.value == 0 || at(m.cell) == nullptr || at(m.cell)->approach_mark != m.value) continue;
        if (given_by_another(m, c)) continue;
        ++count;
      }
      return count;
    };
    const auto fits = [&](int64_t q) { return signal_rapp(value4, q).has_value(); };
    std::optional<Sides> best;
    const int64_t plain = value4 % 10;
    if (fits(plain)) best = Sides{plain, matches(plain)};
    // The sides in 0 .. 255 whose mark j is the one at cell c - 2j: 10q + j
    // = mark modulo 256, so 5q = (mark - j) / 2 modulo 128 (77 x 5 = 3 x 128
    // + 1).
    for (const model::ApproachMark& m : model::signal_approach_marks(c, 0)) {
      const int j = m.value;  // sides 0 give the plain j
      if (at(m.cell) == nullptr) continue;
      const int d = (at(m.cell)->approach_mark - j + 256) % 256;
      if (d % 2 != 0) continue;
      const int64_t q0 = d / 2 * 77 % 128;
      for (int64_t q : {q0, q0 + 128}) {
        if (q == plain || !fits(q)) continue;
        const int count = matches(q);
        if (!best || count > best->matches) best = Sides{q, count};
      }
    }
    return best;
  }

  void add_signal(int64_t c, const TrackCell& cell, int64_t sides) {
    model::SignalCodes k =
        model::signal_codes_of(cell.value1, cell.value2, cell.value3, cell.value4);
    // Only sides count, and sx only for the time, which only sx 2 keeps.
    k.sx = cell.signal_time != 0 ? 2 : static_cast<int>(sides / 3);
    k.dx = static_cast<int>(sides - int64_t{k.sx} * 3);
    k.rapp = static_cast<int>(*signal_rapp(cell.value4, sides));
    int64_t tempo = 0;
    if (cell.signal_time != 0)
      tempo = cell.signal_time <= 100 ? cell.signal_time + 256 : cell.signal_time;
    Item item;
    item.row.section = Section::kSignals;
    item.row.values = {placed(c), k.sx, k.s1, k.s2, k.s3, k.rapp, k.dx, k.d1, k.d2, k.d3, tempo};
    item.row.position = placed(c);
    item.marks = model::signal_approach_marks(c, sides);
    item.cells = {c};
    items_.push_back(std::move(item));
  }

  // Whether a row other than a signal at `source` writes this mark, as the
  // stations and the signals read so far place their marks.
  bool given_by_another(const model::ApproachMark& mark, int64_t source) const {
    const auto [from, to] = known_marks_.equal_range(mark.cell);
    for (auto it = from; it != to; ++it)
      if (it->second.first != source && it->second.second == mark.value) return true;
    return false;
  }

  void read_signals() {
    const int64_t n = static_cast<int64_t>(tr_.cells.size()) - 1;
    // Each signal's sides, read against the stations' marks and the other
    // signals' plain readings; the marks of the readings chosen then tell
    // which stop cells hide a signal.
    const auto know = [&](std::map<int64_t, int64_t>& sides) {
      known_marks_.clear();
      for (const Item& station : items_)
        for (const model::ApproachMark& m : station.marks)
          known_marks_.emplace(m.cell, std::pair<int64_t, uint8_t>{-1, m.value});
      for (const auto& [c, q] : sides)
        for (const model::ApproachMark& m : model::signal_approach_marks(c, q))
          known_marks_.emplace(m.cell, std::pair<int64_t, uint8_t>{c, m.value});
    };
    std::map<int64_t, int64_t> sides;  // signal cell -> sides
    for (int64_t c = 0; c <= n; ++c)
      if (has_kind(c, model::kSignal)) sides[c] = at(c)->value4 % 10;
    // Read again against the readings chosen, until they hold (a reading
    // that took another signal's marks for its own gives them back).
    for (int round = 0; round < kSidesRounds; ++round) {
      know(sides);
      bool changed = false;
      for (auto& [c, q] : sides) {
        const std::optional<Sides> read = signal_sides(c, at(c)->value4, nullptr);
        if (!read || read->sides == q) continue;
        q = read->sides;
        changed = true;
      }
      if (!changed) break;
    }
    know(sides);
    // A signal under a stop cell: its marks that the station did not
    // overwrite, or its time (which nothing else at a stop cell sets).
    std::set<int64_t> hidden;
    for (const auto& [c, station] : stops_) {
      if (!free_stop(c)) continue;
      const std::optional<Sides> read = signal_sides(c, at(c)->value4, &items_[station].marks);
      if (!read || (read->matches == 0 && at(c)->signal_time == 0)) continue;
      sides[c] = read->sides;
      hidden.insert(c);
    }
    for (const auto& [c, q] : sides) {
      TrackCell kept = *at(c);
      if (hidden.count(c) != 0) {
        kept.value1 = 0;  // the station's slot: the signal's own s1 and d1 are lost
        hide(c, "a signal");
      }
      add_signal(c, kept, q);
    }
  }

  // ---- The order ----

  // Every item once, in the order the rows are to be read.
  std::vector<size_t> order() const {
    const size_t count = items_.size();
    std::vector<std::vector<size_t>> after(count);  // i must come before each of after[i]
    std::vector<int> before(count, 0);
    const auto edge = [&](size_t a, size_t b) {
      if (a == b) return;
      after[a].push_back(b);
      ++before[b];
    };
    // A row hidden under a stop cell comes before the station.
    for (size_t i = 0; i < count; ++i)
      for (int64_t c : items_[i].cells) {
        const auto stop = stops_.find(c);
        if (stop != stops_.end() && items_[i].row.section != Section::kStations)
          edge(i, stop->second);
      }
    // Stations keep their slots' order.
    for (size_t i = 1; i < count; ++i)
      if (items_[i].row.section == Section::kStations) edge(i - 1, i);
    // A cell's approach mark is the last writer's: those that wrote another
    // value come before the last of those that wrote the value it kept.
    std::map<int64_t, std::vector<std::pair<size_t, uint8_t>>> writers;
    for (size_t i = 0; i < count; ++i)
      for (const model::ApproachMark& m : items_[i].marks) writers[m.cell].emplace_back(i, m.value);
    for (const auto& [cell, list] : writers) {
      if (list.size() < 2 || at(cell) == nullptr) continue;
      const uint8_t kept = at(cell)->approach_mark;
      std::optional<size_t> last;
      for (const auto& [i, value] : list)
        if (value == kept) last = i;
      if (!last) continue;
      for (const auto& [i, value] : list)
        if (value != kept) edge(i, *last);
    }
    // The usual order wherever the rows leave a choice; rows in a cycle (a
    // set no order of rows gives) in the usual order at the end.
    std::priority_queue<size_t, std::vector<size_t>, std::greater<>> ready;
    for (size_t i = 0; i < count; ++i)
      if (before[i] == 0) ready.push(i);
    std::vector<size_t> out;
    std::vector<bool> done(count, false);
    while (!ready.empty()) {
      const size_t i = ready.top();
      ready.pop();
      out.push_back(i);
      done[i] = true;
      for (size_t j : after[i])
        if (--before[j] == 0) ready.push(j);
    }
    for (size_t i = 0; i < count; ++i)
      if (!done[i]) out.push_back(i);
    return out;
  }

  const tools::StationFile& st_;
  const tools::TrackFile& tr_;
  std::vector<Item> items_;
  std::map<int64_t, size_t> stops_;  // stop cell -> its station's item
  // cell -> (signal cell, or -1 for a station; mark): the stations' marks
  // and those of the signals as read so far.
  std::multimap<int64_t, std::pair<int64_t, uint8_t>> known_marks_;
  std::set<int64_t> hidden_;
  std::vector<std::string> notes_;
};

}  // namespace

TrainItems train_items(const tools::StationFile& station, const tools::TrackFile& track,
                       int stations, const std::map<int64_t, int>& speed_marks) {
  return Reader(station, track).read(stations, speed_marks);
}

}  // namespace decompile

#include "tools/decompile/decompile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "bench/largest_scenario.h"
#include "compiled/compiled_reader.h"
#include "model/compiled_files.h"
#include "model/scenario.h"
#include "platform/fault_injecting_file_system.h"
#include "platform/memory_file_system.h"
#include "sources/builtin_texts.h"
#include "sources/line_writer.h"
#include "tools/compile/compile_command.h"
#include "tools/decompile/decompile_command.h"
#include "tools/decompile/row_changes.h"
#include "tools/decompile/row_diff.h"
#include "tools/decompile/rows.h"
#include "tools/starter_scenario.h"

namespace decompile {
namespace {

CompiledBytes compiled(const std::string& line, const std::string& train,
                       const std::string& route_text, const std::string& train_text,
                       bool with_line_file, int32_t* error = nullptr) {
  Recompiled r = compile_texts(line, train, route_text, train_text, with_line_file);
  if (error) *error = r.error_code;
  return {line, train, r.line_file, r.station_file, r.track_file};
}

// Puts every difference and every note on its own line, so a failed expectation shows the whole
// report.
std::string joined(const Decompiled& d) {
  std::string all;
  for (const std::string& s : d.differences) all += s + "\n";
  for (const std::string& s : d.notes) all += "note: " + s + "\n";
  return all;
}

// Counts overlapping matches, because each search restarts one past the previous hit: count("aaa",
// "aa") is 2.
int count(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The built-in texts are converted with line_array_bytes before compiling, and the set is tried
// both with and without a line file.
TEST(Decompile, BuiltInSetComesBackByteForByte) {
  const std::string route = sources::line_array_bytes(sources::route_description_text());
  const std::string train = sources::line_array_bytes(sources::train_description_text());
  for (bool with_line_file : {true, false}) {
    SCOPED_TRACE(with_line_file);
    int32_t error = -1;
    const CompiledBytes set =
        compiled("BRENTALVO", "TRN4417", route, train, with_line_file, &error);
    ASSERT_EQ(error, 0);
    const Decompiled d = decompile_set(set);
    EXPECT_TRUE(d.exact) << joined(d);
    EXPECT_TRUE(d.differences.empty()) << joined(d);
    EXPECT_EQ(d.curves, with_line_file);
    // Curve rows appear only when the set has a line file, because without one there is no plan to
    // read curves from.
    EXPECT_EQ(count(d.route_text, "curva") > 0, with_line_file);
    // Plain rows: the finishing pass's marks are not written back.
    EXPECT_EQ(count(d.train_text, "abbattimento"), 0);
    // Each count uses a leading "\n", so only rows that start with the word are counted, not the
    // word inside a name or a heading.
    EXPECT_EQ(count(d.train_text, "\nstazione"), 27);
    EXPECT_EQ(count(d.train_text, "\nsegnale"), 41);
    EXPECT_EQ(count(d.train_text, "\nrallentamento"), 5);
    // At most twice the rows of the hand-written texts.
    const int hand_rows = count(route, "\r\n") + count(train, "\r\n");
    EXPECT_LE(d.route_rows + d.train_rows, 2 * hand_rows);
    // Windows-1252 with CR LF: every LF follows a CR.
    EXPECT_EQ(count(d.route_text, "\n"), count(d.route_text, "\r\n"));
    EXPECT_EQ(count(d.train_text, "\n"), count(d.train_text, "\r\n"));
  }
}

// Same check on the starter texts, with a line file; only exactness is asserted.
TEST(Decompile, StarterComesBackByteForByte) {
  const CompiledBytes set =
      compiled("STARTER", "T100", tools::starter_route_text(), tools::starter_train_text(), true);
  const Decompiled d = decompile_set(set);
  EXPECT_TRUE(d.exact) << joined(d);
}

// Without blanks, so that the expected rows do not depend on the alignment.
std::string squeezed(const std::string& text) {
  // Compared rows therefore lose every space, including those inside names: "GAMMA - NORD" is
  // matched as "GAMMA-NORD".
  std::string out;
  for (char c : text)
    if (c != ' ') out += c;
  return out;
}

// Every small route has a route length of 20000, the caller's general rows, and a body placed
// under the gradients heading; a body may open further sections, such as "[curve]", of its own.
std::string route_with(const std::string& general, const std::string& body) {
  return "[generale]\r\nlunghezza percorso, 20000\r\n" + general + "[pendenze]\r\n" + body +
         "[fine]\r\n";
}

// Every small train has 5 cars, the two profile rows at 0, and station ALFA at 0, so the cases'
// train bodies only add rows after that first station.
std::string train_with(const std::string& body) {
  return "[generale]\r\nnumero vetture, 5\r\nvelocita, 0, 100\r\naderenza, 0, 100\r\n"
         "stazione, 0, 8, 300, 1, 0, 0, 4, 1, 0, 2, 1, 1, 1, 7, 29, 0, ALFA\r\n" +
         body + "[fine]\r\n";
}

struct SmallSet {
  const char* name;
  // Rows placed between the route length and the gradients heading.
  std::string general;     // route rows before the body
  std::string route_body;  // route rows
  std::string train_body;  // train rows after the first station
  bool with_line_file;
  // Each entry must appear somewhere in the squeezed route and train text together; no order is
  // checked.
  std::vector<std::string> rows;     // rows that must come back (blanks left out)
  std::vector<std::string> no_rows;  // text that must not
  // Defaults to 0; the curve past the end of the plan expects 103, and the round trip must still
  // be exact there.
  int32_t error = 0;                 // the compile error of the set
};

TEST(Decompile, SmallSetsComeBackExactWithTheirRows) {
  // Several cases expect rows that differ from their input yet still require exactness, because
  // both forms compile to the same bytes. Two examples: "curvas6, 2200, 300" overlaps "curvad4,
  // 2150, 100" (which ends at 2250) and comes back as 2250, 250 with the same end of 2500. The
  // signal time 50 comes back as 101. A slowdown at 1520 comes back at 1501. The zero-length
  // "curvas2" row must not come back at all.
  const std::vector<SmallSet> cases = {
      {"gradients, one row per change, the last cells reached by rows",
       "",
       "pendenza, 1000, 5\r\npendenza, 2000, -12\r\npendenza, 26900, 7\r\npendenza, 26900, 9\r\n"
       "pendenza, 26900, 11\r\n",
       "",
       true,
       {"pendenza,1000,5", "pendenza,2000,-12", "pendenza,26900,7", "pendenza,26900,9",
        "pendenza,26900,11"},
       {}},
      {"general rows: progressives reordered, flag 1, backgrounds, repetition 9",
       "progressiva chilometrica uno, 3000, 5000, 1\r\nprogressiva chilometrica due, 1000, 0, 0\r\n"
       "progressiva chilometrica tre, 2000, 7000, 2\r\nsfondo uno, 3\r\nsfondo due, 4\r\n"
       "sfondo tre, 5\r\nripetizione segnali 9 codici, 100, 500\r\n",
       "",
       "",
       true,
       {"progressivachilometricatre,3000,5000,1", "sfondodue,4",
        "ripetizionesegnali9codici,100,500"},
       {}},
      {"curves: classes and sides, overlapping, an arc behind the plan cursor",
       "",
       "curvad4, 2150, 100\r\ncurvas6, 2200, 300\r\ncurvad1, 5000, 10\r\ncurvas2, 8000, 0\r\n",
       "",
       true,
       {"curvad4,2150,100", "curvas6,2250,250", "curvad1,5000,10"},
       {"curvas2"}},
      {"a curve past the end of the plan",
       "",
       "pendenza, 500, 3\r\ncurvad3, 26500, 900\r\n",
       "",
       true,
       {"curvad3,26500,"},
       {},
       103},
      {"mountains: types, markers, a stretch close behind another",
       "",
       "montagna, 1000, 3000, 12\r\nmontagna, 3100, 4000, 1\r\nmontagna, 6000, 7000, 2\r\n"
       "montagna, 7050, 8000, 13\r\n",
       "",
       true,
       {"montagna,1000,3000,12", "montagna,6000,7000,2"},
       {}},
      {"mountains whose first cells a later stretch took back: their markers count from there",
       "",
       "montagna, 2200, 2800, 12\r\nmontagna, 2000, 2300, 3\r\nmontagna, 5000, 5800, 11\r\n"
       "montagna, 0, -1000, 1\r\nmontagna, 4800, 5100, 2\r\n",
       "",
       true,
       {"montagna,2200,2800,12", "montagna,2000,2300,3", "montagna,5000,5800,11",
        "montagna,4800,5100,2"},
       {}},
      {"markers of a stretch a later one took back, all but its markers",
       "",
       "montagna, 0, 800, 13\r\nmontagna, 0, -1000, 1\r\nmontagna, 200, 1200, 2\r\n"
       "montagna, 3000, 4000, 1\r\nmontagna, 3400, 3800, 12\r\nmontagna, 0, -1000, 1\r\n"
       "montagna, 3200, 4200, 2\r\nmontagna, 5000, 5800, 12\r\nmontagna, 5300, 6200, 1\r\n",
       "",
       true,
       {"montagna,0,200,13", "montagna,200,800,12", "montagna,200,1200,2", "montagna,3200,4200,2",
        "montagna,5000,5800,12", "montagna,5300,6200,3"},
       {"montagna,200,1200,12"}},
      {"indicators and signs, a sign text with a comma",
       "",
       "indicatori_vmax, 600, 90, 95, 95, 1, 85, , , 2\r\n"
       "cartello_indicatore, 5000, (PONTE)(Km.5+000)\r\n"
       "cartello_indicatore, 6000, \"(A, B)\"\r\n",
       "",
       true,
       {"indicatori_vmax,600,90,95,95,1,85,0,0,2", "cartello_indicatore,5000,(PONTE)(Km.5+000)",
        "cartello_indicatore,6000,\"(A,B)\""},
       {}},
      // The first station's stop cell, 5 (200 m), is marked after the route's
      // rows: it takes a sign's cell (the text keeps its slot) or an
      // indicator's (its values past value1 stay).
      {"a sign under a station's stop cell",
       "",
       "cartello_indicatore, 200, BIVIO\r\n",
       "",
       true,
       {"cartello_indicatore,200,BIVIO"},
       {}},
      {"an indicator under a station's stop cell",
       "",
       "indicatori_vmax, 200, 90, 95, 95, 1, 85, , , 2\r\n",
       "",
       true,
       {"indicatori_vmax,200,"},
       {}},
      {"stations: areas, the +50 rule, kinds apart",
       "",
       "",
       "stazione, 3000, 24, 600, 0, 1, 1, 0, 0, 0, 4, 1, 1, 30, 7, 49, 30, BETA\r\n"
       "stazione, 6000, 5, 400, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 8, 0, 0, GAMMA - NORD\r\n"
       "stazione, 9000, 28, 200, 2, 0, 0, 1, 2, 3, 4, 5, 6, 99, 0, 0, 0, DELTA\r\n",
       true,
       {"stazione,0,8,300,1,0,0,4,1,0,2,1,1,1,7,29,0,ALFA",
        "stazione,3000,24,600,0,1,1,0,0,0,4,1,1,30,7,49,30,BETA",
        "stazione,6000,5,400,0,0,0,0,0,0,0,0,0,0,8,0,0,GAMMA-NORD",
        "stazione,9000,28,200,2,0,0,1,2,3,4,5,6,99,0,0,0,DELTA"},
       {}},
      {"signals: codes taken apart, the time of a signal with sx 2",
       "",
       "",
       "segnale, 2450, 1, 3, 4, 0, 0, 0, 0, 0, 0, 0\r\n"
       "segnale, 4000, 2, 5, 1, 0, 1, 1, 2, 3, 4, 50\r\n"
       "segnale, 8000, 2, 2, 0, 0, 0, 0, 0, 0, 0, 120\r\n"
       "segnale, 12000, 3, 2, 0, 0, 0, 2, 0, 0, 0, 0\r\n",
       true,
       {"segnale,2450,1,3,4,0,0,0,0,0,0,0", "segnale,4000,2,5,1,0,1,1,2,3,4,101",
        "segnale,8000,2,2,0,0,0,0,0,0,0,120", "segnale,12000,3,2,0,0,0,2,0,0,0,0"},
       {}},
      {"slowdowns without the finishing pass's marks",
       "",
       "",
       "rallentamento, 10050, 30, 900, 1, 1, 0\r\nrallentamento, 1000, 60, 100, 1, 0, 0\r\n"
       "rallentamento, 15000, 120, 0, 1, 0, 7\r\n"
       "segnale, 11500, 1, 3, 4, 0, 0, 0, 0, 0, 0, 0\r\nsegnale, 8600, 1, 3, 4, 0, 0, 0, 0, 0, 0, "
       "0\r\n",
       true,
       {"rallentamento,10050,30,900,1,1,0", "rallentamento,1000,60,100,1,0,0",
        "rallentamento,15000,120,0,1,0,7"},
       {"abbattimento"}},
      {"speed marks of the author's own beside the finishing pass's",
       "",
       "",
       "abbattimento, 3000, 0\r\nabbattimento, 4000, 90\r\nabbattimento, 9500, 180\r\n"
       "rallentamento, 10050, 30, 900, 1, 1, 0\r\n",
       true,
       {"abbattimento,3000,0", "abbattimento,4000,90"},
       {}},
      {"slowdowns that overlap, one of length 0, one ending before its start: each end found "
       "by its values",
       "",
       "",
       "rallentamento, 2050, 100, 500, 1, 1, 0\r\nrallentamento, 2100, 100, 900, 1, 0, 0\r\n"
       "rallentamento, 5200, 30, 900, 0, 1, 0\r\nrallentamento, 6050, 30, 0, 1, 1, 0\r\n"
       "rallentamento, 12000, 60, -500, 1, 0, 0\r\n",
       true,
       {"rallentamento,2050,100,500,1,1,0", "rallentamento,2100,100,900,1,0,0",
        "rallentamento,5200,30,900,0,1,0", "rallentamento,6050,30,0,1,1,0",
        "rallentamento,12000,60,-500,1,0,0"},
       {}},
      {"a slowdown in the cell of 1 500 m starting past it: warned, so written past it",
       "",
       "",
       "rallentamento, 1520, 100, 300, 1, 0, 3\r\n",
       true,
       {"rallentamento,1501,100,300,1,0,3"},
       {}},
      {"a signal time with dx 3 (sides 9, sx 2)",
       "",
       "",
       "segnale, 3050, 2, 3, 4, 0, 0, 3, 0, 0, 0, 150\r\n",
       true,
       {"segnale,3050,2,3,4,0,0,3,0,0,0,150"},
       {}},
      {"speed marks where the finishing pass would put its own: theirs move back a cell",
       "",
       "",
       "rallentamento, 600, 30, 900, 1, 0, 0\r\nabbattimento, 1450, 60\r\n"
       "rallentamento, 5300, 100, 0, 0, 0, 3\r\nabbattimento, 7300, 180\r\n",
       true,
       {"abbattimento,1450,60", "abbattimento,7300,180"},
       {}},
      {"a set without a line file: no curve rows",
       "",
       "curvad4, 2150, 100\r\npendenza, 500, 2\r\n",
       "",
       false,
       {"pendenza,500,2"},
       {"curva"}},
  };
  // SCOPED_TRACE tags every failure with the case name, since the cases share one test.
  for (const SmallSet& c : cases) {
    SCOPED_TRACE(c.name);
    int32_t error = -1;
    const CompiledBytes set = compiled("LINEA", "T1", route_with(c.general, c.route_body),
                                       train_with(c.train_body), c.with_line_file, &error);
    // ASSERT stops this case's checks if the compile outcome differs from the expected one,
    // because then the rows checked below would not apply.
    ASSERT_EQ(error, c.error);
    const Decompiled d = decompile_set(set);
    // The full texts are printed on failure so the rows that did not recompile identically can be
    // read.
    EXPECT_TRUE(d.exact) << joined(d) << d.route_text << d.train_text;
    // The route and train texts are searched together, so a row is found whichever description
    // holds it.
    const std::string all = squeezed(d.route_text + d.train_text);
    for (const std::string& row : c.rows)
      EXPECT_NE(all.find(row), std::string::npos) << row << "\n" << all;
    for (const std::string& row : c.no_rows)
      EXPECT_EQ(all.find(row), std::string::npos) << row << "\n" << all;
  }
}

// Rows whose cells a later row changed: a signal or a slowdown read before
// a station whose stop cell then took one of its cells, and approach marks
// that a later signal or station wrote over. Each set comes back exact, the
// rows in the order given (each a row's squeezed start, found in turn).
TEST(Decompile, RowsWhoseOrderMattersComeBackInThatOrder) {
  // Station BETA at 5000 m is appended after most bodies, so its stop cell overwrites cells that
  // the earlier rows of the case had set.
  const std::string beta =
      "stazione, 5000, 1, 300, 1, 0, 0, 4, 1, 0, 2, 1, 1, 1, 7, 39, 0, BETA\r\n";
  struct Case {
    const char* name;
    std::string train_body;  // after the first station
    std::vector<std::string> in_order;
  };
  // In the first case the input 3 and 2 come back as 0 and the time 50 as 101, while the other
  // values survive the station's write, and the set is still exact.
  const std::vector<Case> cases = {
      {"a signal under the stop cell: its marks and values past value1 stay",
       "segnale, 5050, 2, 3, 4, 5, 7, 1, 2, 3, 4, 50\r\n" + beta,
       {"segnale,5050,2,0,4,5,7,1,0,3,4,101", "stazione,5000"}},
      {"a signal under the stop cell with nothing but its marks",
       "segnale, 5050, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0\r\n" + beta,
       {"segnale,5050", "stazione,5000"}},
      {"a signal whose marks the station overwrote in part",
       "segnale, 5150, 1, 3, 4, 0, 0, 0, 0, 0, 0, 0\r\n" + beta,
       {"segnale,5150", "stazione,5000"}},
      {"two signals, the nearer read last",
       "segnale, 8000, 1, 3, 4, 0, 0, 0, 0, 0, 0, 0\r\nsegnale, 7900, 2, 3, 4, 0, 0, 1, 0, 0, 0, "
       "0\r\n",
       {"segnale,8000", "segnale,7900"}},
      {"a slowdown start under the stop cell, with its warning",
       "rallentamento, 5050, 30, 500, 1, 1, 2\r\n" + beta,
       {"rallentamento,5050,30,500,1,1,2", "stazione,5000"}},
      {"a slowdown start under the stop cell, no warning before 1 500 m",
       "rallentamento, 1050, 30, 500, 1, 0, 2\r\n"
       "stazione, 1000, 1, 300, 1, 0, 0, 4, 1, 0, 2, 1, 1, 1, 7, 39, 0, BETA\r\n",
       {"rallentamento,1050,30,500,1,0,2", "stazione,1000"}},
      {"a slowdown end under the stop cell",
       "rallentamento, 4550, 30, 500, 0, 0, 7\r\n" + beta,
       {"rallentamento,4550,30,500,0,0,7", "stazione,5000"}},
      {"a slowdown warning under the stop cell",
       "rallentamento, 6250, 30, 500, 1, 0, 2\r\n" + beta,
       {"rallentamento,6250,30,500,1,0,2", "stazione,5000"}},
      {"a cell before a slowdown warning under the stop cell",
       "rallentamento, 6350, 30, 500, 1, 1, 0\r\n" + beta,
       {"rallentamento,6350,30,500,1,1,0", "stazione,5000"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int32_t error = -1;
    const CompiledBytes set =
        compiled("LINEA", "T1", route_with("", ""), train_with(c.train_body), true, &error);
    ASSERT_EQ(error, 0);
    const Decompiled d = decompile_set(set);
    EXPECT_TRUE(d.exact) << joined(d) << d.train_text;
    // Spaces are removed, so each expected row start is compared without blanks.
    const std::string train = squeezed(d.train_text);
    size_t at = 0;
    // Each search starts at the previous hit, so the rows must appear in the listed order; a row
    // that came earlier than its predecessor would not be found.
    for (const std::string& row : c.in_order) {
      // The leading "\n" anchors the match at a row start, so "stazione,5000" cannot match inside
      // another row.
      at = train.find("\n" + row, at);
      ASSERT_NE(at, std::string::npos) << row << "\n" << train;
    }
  }
}

TEST(RowChanges, TellsChangesAsRows) {
  const auto texts = [](const std::string& route_body, const std::string& train_body) {
    const Decompiled d = decompile_set(
        compiled("LINEA", "T1", route_with("", route_body), train_with(train_body), true));
    EXPECT_TRUE(d.exact) << joined(d);
    return d;
  };
  // Set a has gradient 5, station BETA and a signal at 8000.
  const Decompiled a = texts("pendenza, 1000, 5\r\n",
                             "stazione, 3000, 24, 600, 0, 1, 1, 0, 0, 0, 4, 1, 1, 30, 7, 49, 30, "
                             "BETA\r\nsegnale, 8000, 1, 3, 4, 0, 0, 0, 0, 0, 0, 0\r\n");
  // Set b changes the gradient to 8, adds a speed limit at 5000, changes three station fields, and
  // moves the signal to 8500.
  const Decompiled b = texts("pendenza, 1000, 8\r\n",
                             "velocita, 5000, 120\r\n"
                             "stazione, 3000, 24, 600, 1, 1, 1, 0, 0, 0, 4, 2, 1, 30, 7, 51, 0, "
                             "BETA\r\nsegnale, 8500, 1, 3, 4, 0, 0, 0, 0, 0, 0, 0\r\n");
  const std::vector<std::string> changes =
      row_changes(a.route_text, a.train_text, b.route_text, b.train_text);
  const std::vector<std::string> expected = {
      "gradient from km 1+000: 5 -> 8",
      "station BETA: flag (field 4) 0 -> 1; value (field 11) 1 -> 2; departure 07:49:30 -> "
      "07:51:00",
      "speed limit from km 5+000 added: 120", "signal at 8000 m moved to 8500 m"};
  // Each change is one line, in gradient, station, speed-limit, signal order, with old value
  // before new.
  EXPECT_EQ(changes, expected);
  // Comparing a text pair with itself yields no changes.
  EXPECT_TRUE(row_changes(a.route_text, a.train_text, a.route_text, a.train_text).empty());
}

TEST(Decompile, NeverSaysExactForFilesThatDiffer) {
  CompiledBytes set =
      compiled("LINEA", "T1", route_with("", "pendenza, 1000, 5\r\n"), train_with(""), true);
  // A cell that no row gives: value2 of an empty cell.
  set.track_file[15 * 40 + 3] = 7;
  const Decompiled d = decompile_set(set);
  EXPECT_FALSE(d.exact);
  ASSERT_FALSE(d.differences.empty());
  // The set's value comes first and the recompiled value second, so 7 -> 0.
  EXPECT_EQ(d.differences[0], "track file: cell 40 value2: 7 -> 0");
}

// Where each value of a line file starts, in order.
std::vector<size_t> value_offsets(const std::string& line) {
  // Each value is a type byte and a second byte, then 8 more bytes for type 5 (a double) or 2 more
  // for type 2. For example, types 2, 2, 5 start at offsets 0, 4 and 8. A single trailing byte is
  // not counted.
  std::vector<size_t> at;
  for (size_t i = 0; i + 2 <= line.size();) {
    at.push_back(i);
    const int type = static_cast<unsigned char>(line[i]);
    i += 2 + (type == 5 ? 8 : type == 2 ? 2 : 0);
  }
  return at;
}

// The recompiled line file is compared with the set's as the compile writes
// it: a difference anywhere, in its first or last value or in its length
// either way, is found and told by plan point, never taken for exact.
TEST(Decompile, FindsEveryLineFileDifference) {
  const CompiledBytes clean = compiled(
      "LINEA", "T1", route_with("", "pendenza, 1000, 5\r\n[curve]\r\ncurvad3, 4000, 300\r\n"),
      train_with(""), true);
  // The damaged copies below all start from a set proven exact, so any difference comes from the
  // damage.
  ASSERT_TRUE(decompile_set(clean).exact);
  const std::string& line = *clean.line_file;
  const std::vector<size_t> at = value_offsets(line);
  // The values hold every x and then every y, so half the count is the number of plan points.
  const size_t points = at.size() / 2;
  // Ends as the offset of the last type-5 value in the file.
  size_t last_double = 0;
  for (size_t v : at)
    if (line[v] == 5) last_double = v;
  const size_t last_double_index =
      static_cast<size_t>(std::find(at.begin(), at.end(), last_double) - at.begin());
  // Its index must lie in the second half, making it the y of point last_double_index - points.
  ASSERT_GE(last_double_index, points);  // a y value
  const size_t last_point = points - 1;

  struct Case {
    const char* name;
    std::string line;
    std::string difference;  // the start of one of the differences
  };
  std::string first = line;
  // Skips the two-byte head and flips the lowest bit of the double's first byte.
  first[at[2] + 2] ^= 1;  // point 2's x, the first double
  std::string last = line;
  // The byte at +9 is the double's last one, which the comment calls its sign and exponent.
  last[last_double + 9] ^= 0x40;                           // the last double's sign and exponent
  // Four zero bytes read as two two-byte values of type 0, one more x/y pair, so the set has one
  // more point than the recompile.
  const std::string longer = line + std::string(4, '\0');  // two empty values more
  // Cutting at the start of the second-to-last value drops the final two values, one point fewer.
  const std::string shorter = line.substr(0, at[at.size() - 2]);  // two values fewer
  // The count messages list the set's point range first and the recompiled range second.
  const std::vector<Case> cases = {
      {"first double", first, "line file: point 2 x: "},
      {"last double", last,
       "line file: point " + std::to_string(last_double_index - points) + " y: "},
      {"two values more", longer,
       "line file: points 0 .. " + std::to_string(last_point + 1) + " -> 0 .. " +
           std::to_string(last_point)},
      {"two values fewer", shorter,
       "line file: points 0 .. " + std::to_string(last_point - 1) + " -> 0 .. " +
           std::to_string(last_point)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CompiledBytes set = clean;
    set.line_file = c.line;
    const Decompiled d = decompile_set(set);
    EXPECT_FALSE(d.exact);
    bool found = false;
    // rfind(prefix, 0) == 0 is a starts-with test; any one difference may match.
    for (const std::string& s : d.differences) found = found || s.rfind(c.difference, 0) == 0;
    EXPECT_TRUE(found) << joined(d);
  }
}

// The largest bench texts, with a line file, check that a large plan still round-trips exactly.
TEST(Decompile, LargestSetComesBackByteForByte) {
  const std::string route = bench::largest_route_description();
  const std::string train = bench::largest_train_description();
  const auto t0 = std::chrono::steady_clock::now();
  int32_t error = -1;
  const CompiledBytes set = compiled("GRANDE", "T9", route, train, true, &error);
  const auto t1 = std::chrono::steady_clock::now();
  ASSERT_EQ(error, 0);
  const Decompiled d = decompile_set(set);
  const auto t2 = std::chrono::steady_clock::now();
  EXPECT_TRUE(d.exact) << joined(d);
  // Timings belong to the bench preset; shown here for a glance only.
  std::printf("compile %.0f ms, decompile and proof %.0f ms\n",
              std::chrono::duration<double, std::milli>(t1 - t0).count(),
              std::chrono::duration<double, std::milli>(t2 - t1).count());
}

TEST(Decompile, KilometreNotesHoldNoMinusSign) {
  // The metres are always padded to three digits: 1000050 is "km 1000+050".
  EXPECT_EQ(km_note(0), "km 0+000");
  EXPECT_EQ(km_note(12500), "km 12+500");
  EXPECT_EQ(km_note(1000050), "km 1000+050");
  // A negative position gives an empty string instead of a signed note.
  EXPECT_EQ(km_note(-50), "");
}

}  // namespace
}  // namespace decompile

namespace decompile {
namespace {

struct CommandRun {
  int status = -1;
  std::string out, err;
};

// Runs the command with output in /out on the given memory file system and captures its exit code
// and both streams.
CommandRun run(platform::MemoryFileSystem& fs, const std::string& path, bool force = false,
               bool json = false) {
  DecompileOptions o;
  o.path = path;
  o.out = "/out";
  o.force = force;
  o.json = json;
  o.files = &fs;
  std::ostringstream out, err;
  CommandRun r;
  r.status = run_decompile(o, out, err);
  r.out = out.str();
  r.err = err.str();
  return r;
}

// Writes the built-in set under the names a set folder uses: "<line>_linea.dat" for the plan, and
// "<line>_<train>.sim" and ".dat" for the station and track files. The line file is left out when
// the set has none.
void plant_builtin(platform::MemoryFileSystem& fs, bool with_line_file) {
  const Recompiled r = compile_texts(
      "BRENTALVO", "TRN4417", sources::line_array_bytes(sources::route_description_text()),
      sources::line_array_bytes(sources::train_description_text()), with_line_file);
  if (r.line_file) fs.add_file("/set/BRENTALVO_linea.dat", *r.line_file);
  fs.add_file("/set/BRENTALVO_TRN4417.sim", r.station_file);
  fs.add_file("/set/BRENTALVO_TRN4417.dat", r.track_file);
}

TEST(DecompileCommand, WritesBothDescriptionsAndSaysExactOnlyAfterComparing) {
  platform::MemoryFileSystem fs;
  plant_builtin(fs, true);
  // Snapshot taken before the run, so the set folder can be checked for changes afterwards.
  const auto set_before = fs.files();
  const CommandRun first = run(fs, "/set");
  EXPECT_EQ(first.status, 0) << first.err;
  // The exact wording appears only after the recompiled files were compared.
  EXPECT_NE(first.out.find("round trip: exact"), std::string::npos) << first.out;
  const std::string route = fs.contents("/out/BRENTALVO_linea.txt");
  const std::string train = fs.contents("/out/BRENTALVO_TRN4417-.txt");
  EXPECT_NE(route.find("[generale]\r\n"), std::string::npos);
  EXPECT_NE(train.find("stazione"), std::string::npos);
  // Nothing else anywhere: the set's folder as it was, two files in /out.
  auto after = fs.files();
  // Exactly two files are added, the route and the train description.
  EXPECT_EQ(after.size(), set_before.size() + 2);
  for (const auto& [path, bytes] : set_before) EXPECT_EQ(after[path], bytes) << path;

  // Existing descriptions are kept without --force, and the file is named.
  fs.delete_file("/out/BRENTALVO_linea.txt");
  // The train description already exists with other contents, and no --force is given.
  fs.add_file("/out/BRENTALVO_TRN4417-.txt", "mine");
  // The station file's own path names the set as well as its folder does.
  const CommandRun again = run(fs, "/set/BRENTALVO_TRN4417.sim");
  EXPECT_EQ(again.status, 2);
  EXPECT_NE(again.err.find("BRENTALVO_TRN4417-.txt"), std::string::npos) << again.err;
  EXPECT_EQ(fs.contents("/out/BRENTALVO_TRN4417-.txt"), "mine");
  // The deleted route description is not written again, so the refusal comes before any file is
  // written.
  EXPECT_EQ(fs.kind("/out/BRENTALVO_linea.txt"), platform::FileKind::kMissing);
  // With force and JSON output, the run overwrites the file and reports in JSON.
  const CommandRun forced = run(fs, "/set", true, true);
  EXPECT_EQ(forced.status, 0);
  // The overwritten train description equals the one the first run wrote.
  EXPECT_EQ(fs.contents("/out/BRENTALVO_TRN4417-.txt"), train);
  for (const char* key :
       {"\"exact\": true", "\"route\"", "\"train\"", "\"line_file\": true", "\"differences\": []"})
    EXPECT_NE(forced.out.find(key), std::string::npos) << key << "\n" << forced.out;
}

TEST(DecompileCommand, DecompiledBuiltInPassesCheckWithWarningsAsErrors) {
  platform::MemoryFileSystem fs;
  plant_builtin(fs, true);
  ASSERT_EQ(run(fs, "/set").status, 0);
  tools::CompileOptions o;
  o.route = "/out/BRENTALVO_linea.txt";
  o.train = "/out/BRENTALVO_TRN4417-.txt";
  o.files = &fs;
  const tools::CompileReport report = tools::check_descriptions(o);
  // Passing true to check_status counts warnings as errors, so any warning fails the test.
  EXPECT_EQ(report.check_status(true), 0);
  // Each diagnostic is reported separately, so all of them show on failure.
  for (const tools::Diagnostic& d : report.diagnostics()) ADD_FAILURE() << d.text();
}

TEST(DecompileCommand, SetWithoutLineFileRoundTripsWithoutCurves) {
  platform::MemoryFileSystem fs;
  plant_builtin(fs, false);
  const CommandRun r = run(fs, "/set");
  EXPECT_EQ(r.status, 0) << r.err;
  // The report must mention that the set has no line file.
  EXPECT_NE(r.out.find("no line file"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("round trip: exact"), std::string::npos) << r.out;
  EXPECT_EQ(fs.contents("/out/BRENTALVO_linea.txt").find("curva"), std::string::npos);
}

// The three files of a set as bytes, to be damaged.
struct SetFiles {
  std::string station, track, line;
};

// The size of one track cell record, used to find a cell's bytes by offset.
constexpr size_t kCell = model::kTrackRecordSize;

// The station file with one slot changed, encoded again.
void change_slot(std::string& station, int slot, void (*change)(model::ItemRecord&)) {
  // Only the item table is filled from the decoded slots before the file is encoded again. The
  // change therefore reaches the bytes through the encoder, not by patching raw bytes.
  model::Scenario s;
  s.item_table = tools::read_station_file(station).slots;
  change(s.item_table[static_cast<size_t>(slot)]);
  station = model::encode_station_file(s);
}

// The first cell of `kind` from `from` on.
size_t first_cell(const std::string& track, int kind, size_t from = 0) {
  // On no match the test records a failure and returns cell 0 so the case can go on.
  const tools::TrackFile t = tools::read_track_file(track);
  for (size_t c = from; c < t.cells.size(); ++c)
    if (t.cells[c].kind == kind) return c;
  ADD_FAILURE() << "no cell of kind " << kind;
  return 0;
}

// Where the double of plan point m's x lies: points 0 and 1 are 16-bit
// integers (4 bytes each with their type), the others doubles (10 bytes).
size_t plan_x_double(size_t m) { return 8 + (m - 2) * 10 + 2; }

// Each damage changes one byte or one field of the built-in set. A set that
// inspect refuses is refused with exit 2, the reason and nothing written; a
// set it reads comes back as far as rows can give it, with exit 1 and where
// the recompiled files differ, never "exact".
TEST(DecompileCommand, DamagedSets) {
  struct Damage {
    const char* name;
    void (*damage)(SetFiles&);
    int status;
    // For status 2 the words are searched in the error stream, otherwise in the report.
    const char* words;  // in the error (status 2) or in the report
  };
  const std::vector<Damage> cases = {
      {"track file cut short", [](SetFiles& f) { f.track.resize(f.track.size() - 7); }, 2,
       "whole number of 15-byte cell records"},
      {"station file one byte longer", [](SetFiles& f) { f.station += '\0'; }, 2,
       "left after the 87 records"},
      {"line file cut inside a value", [](SetFiles& f) { f.line.resize(f.line.size() - 3); }, 2,
       "line file"},
      {"line file value of an unknown type", [](SetFiles& f) { f.line[0] = 9; }, 2,
       "has type code 9"},
      {"station file's identity marker",
       [](SetFiles& f) {
         // Bumping word 1 of the line slot breaks the station file's identity marker, so the set
         // is refused.
         change_slot(f.station, model::kSlotLine, [](model::ItemRecord& r) { ++r.item_word1; });
       },
       2, "identity marker (slot 85 word 1)"},
      {"track file's identity code", [](SetFiles& f) { f.track[kCell + 3] ^= 1; }, 2,
       "ordinary identity code (cell 1 value 2)"},
      {"line length that the track does not fit",
       [](SetFiles& f) {
         // Extending area_end of the train-general slot by 500 makes a line length that the
         // track's cells cannot fit.
         change_slot(f.station, model::kSlotTrainGeneral,
                     [](model::ItemRecord& r) { r.area_end += 500; });
       },
       2, "not written by one compile"},
      {"a cell value that no row gives", [](SetFiles& f) { f.track[kCell * 2000 + 7] = 9; }, 1,
       "track file: cell 2000 value4: "},
      {"a plan point off its step", [](SetFiles& f) { f.line[plan_x_double(5000)] ^= 1; }, 1,
       "line file: point 5000 x"},
      {"a signal without its approach mark",
       [](SetFiles& f) {
         // The first signal cell is located so the damage lands relative to a real signal.
         const size_t c = first_cell(f.track, model::kSignal);
         // Zeroes byte 10 of the cell two before that signal, which the report names
         // approach_mark.
         f.track[kCell * (c - 2) + 10] = 0;
       },
       1, "approach_mark"},
      {"a slowdown without its end",
       [](SetFiles& f) { f.track[kCell * first_cell(f.track, model::kSlowdownEnd)] = 0; }, 1,
       "round trip: not exact"},
      {"a slot that no row fills",
       [](SetFiles& f) {
         // Slot 0 normally has item_kind 0; giving it 3 makes a slot that no row fills.
         change_slot(f.station, 0, [](model::ItemRecord& r) { r.item_kind = 3; });
       },
       1, "station file: slot 0 item_kind: 3 -> 0"},
      {"a station name that breaks its line",
       [](SetFiles& f) {
         change_slot(f.station, 1, [](model::ItemRecord& r) {
           // A name with CR LF inside would split its row into two when written out, so the
           // recompile cannot match.
           r.item_name += "\r\nsegnale, 100, 1, 3, 4, 0, 0, 0, 0, 0, 0, 0";
         });
       },
       1, "round trip: not exact"},
  };
  // Each case starts from a fresh file system and a freshly compiled built-in set.
  for (const Damage& c : cases) {
    SCOPED_TRACE(c.name);
    platform::MemoryFileSystem fs;
    plant_builtin(fs, true);
    SetFiles f{fs.contents("/set/BRENTALVO_TRN4417.sim"), fs.contents("/set/BRENTALVO_TRN4417.dat"),
               fs.contents("/set/BRENTALVO_linea.dat")};
    // The damage is applied to copies, and all three files are written back over the planted ones.
    c.damage(f);
    fs.add_file("/set/BRENTALVO_TRN4417.sim", f.station);
    fs.add_file("/set/BRENTALVO_TRN4417.dat", f.track);
    fs.add_file("/set/BRENTALVO_linea.dat", f.line);
    const CommandRun r = run(fs, "/set");
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    // Whatever the status, a damaged set is never reported exact.
    EXPECT_EQ(r.out.find("round trip: exact"), std::string::npos) << r.out;
    if (c.status == 2) {
      EXPECT_NE(r.err.find(c.words), std::string::npos) << r.err;
      // A refused set leaves no output folder at all.
      EXPECT_EQ(fs.kind("/out"), platform::FileKind::kMissing);
    } else {
      EXPECT_NE(r.out.find(c.words), std::string::npos) << r.out;
      // A set that can be read still gets its descriptions written, with status 1.
      EXPECT_NE(fs.kind("/out/BRENTALVO_linea.txt"), platform::FileKind::kMissing);
    }
  }
}

// diff in rows reads each file of the two sets once: the comparison of
// bytes and the decompiling share one reading.
TEST(RowDiff, ReadsEachFileOnce) {
  platform::MemoryFileSystem memory;
  // Two sets that differ only in the gradient of one row, 5 in /a and 6 in /b.
  for (const auto& [folder, gradient] : {std::pair{"/a", "5"}, std::pair{"/b", "6"}}) {
    const Recompiled r = compile_texts(
        "LINEA", "T1", route_with("", std::string("pendenza, 1000, ") + gradient + "\r\n"),
        train_with(""), true);
    memory.add_file(std::string(folder) + "/LINEA_linea.dat", *r.line_file);
    memory.add_file(std::string(folder) + "/LINEA_T1.sim", r.station_file);
    memory.add_file(std::string(folder) + "/LINEA_T1.dat", r.track_file);
  }
  // The fault-injecting wrapper forwards to the memory system and counts each operation.
  platform::FaultInjectingFileSystem fs(memory);
  const RowDiff d = diff_rows(fs, "/a", "/b");
  EXPECT_FALSE(d.identical);
  EXPECT_EQ(d.changes, std::vector<std::string>{"gradient from km 1+000: 5 -> 6"});
  // Six reads means each of the three files of each set was read once.
  EXPECT_EQ(fs.count(platform::FaultInjectingFileSystem::Operation::kRead), 6);
}

}  // namespace
}  // namespace decompile

// Compiled scripts in independent tools: an action decoder must find every jump target and
// function body on a record boundary, and a real SWF player must print the expected trace
// lines. All scripts of the table go into one movie (one DoAction tag each, behind a tag that
// traces the row's marker), so each tool starts once.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/movie/action_records.h"
#include "engine/script/tests/script_test_support.h"

namespace quenvar {
namespace {

using script_test::CompileText;

// One row of the table. Its index is also the number its marker traces, which is how the player's
// output is split up again.
struct PlayerCase {
    const char* name;
    const char* script;
    // Expected lines in order. A script must not trace a line that starts with '#' and has more
    // text, because the output reader takes such a line for a marker.
    std::vector<std::string> traces;
    // Goes to the compiler only. The movie is built with MakeActionMovie's default of 6, so the
    // version 4 row runs its code in a version 6 movie.
    std::int32_t version = 6;
};

// Both tests look rows up here by index, so the order has to stay fixed during a run; the static
// local builds the table once. All rows run on the same timeline of one movie, so a variable set
// by one row is still there in the next. A new row should therefore set whatever it reads.
const std::vector<PlayerCase>& PlayerCases() {
    static const std::vector<PlayerCase> cases = {
        {"arithmetic",
         "trace(1 + 2 * 3); trace((7 - 2) / 2); trace(7 % 3); trace(-4 + 1); trace(~5);"
         "trace(1 << 4); trace(-16 >> 2); trace(-1 >>> 28); trace(6 & 3 | 8 ^ 1);",
         {"7", "2.5", "1", "-3", "-6", "16", "-4", "15", "11"}},
        {"strings",
         "s = 'ab' + \"cd\"; trace(s); trace(s.length); trace(length(s));"
         "trace(subString(s, 2, 2)); trace(s add 1); trace(concat('x', 'y'));"
         "trace(chr(65) add ord('B')); trace(\"it's \\\"q\\\"\"); trace('a\\x41\\u00e9');",
         {"abcd", "4", "4", "bc", "abcd1", "xy", "A66", "it's \"q\"", "aA\xC3\xA9"}},
        {"comparisons",
         "trace(1 < 2); trace(2 <= 1); trace(3 > 2); trace(3 >= 3); trace(1 == '1');"
         "trace(1 === '1'); trace(1 != 2); trace('a' lt 'b'); trace('b' ge 'c');"
         "trace('x' eq 'x'); trace(!true);",
         {"true", "false", "true", "true", "true", "false", "true", "true", "false", "true",
          "false"}},
        {"logic",
         "a = 0; trace(a || 'x'); trace(a && 5); trace(3 > 2 ? 'yes' : 'no'); trace(void 0);"
         "trace(typeof 1); trace(1 and 2 or 3);",
         {"x", "0", "yes", "undefined", "number", "2"}},
        {"loops",
         "t = ''; for (i = 0; i < 5; i++) { if (i == 3) continue; t += i; } trace(t);"
         "n = 0; while (true) { n++; if (n > 4) break; } trace(n);"
         "d = 10; do { d -= 3; } while (d > 0); trace(d);"
         "m = 0; for (;;) { for (j = 0; j < 3; j++) { if (j == 1) break; m++; } if (++m > 5) "
         "break; }"
         "trace(m);",
         {"0124", "5", "-2", "6"}},
        {"switch",
         "function sw(v) { var r = ''; switch (v) { case 1: r = 'one'; case 2: r += '+two'; break;"
         " case 's': r = 'str'; break; default: r = 'other'; } return r; }"
         "trace(sw(1)); trace(sw(2)); trace(sw('s')); trace(sw(9));"
         "c = 0; for (i = 0; i < 4; i++) { switch (i) { case 1: continue; default: c += 10; } }"
         "trace(c);",
         {"one+two", "+two", "str", "other", "30"}},
        {"for..in",
         "o = {a: 1, b: 2, c: 3}; sum = 0; for (k in o) sum += o[k]; trace(sum);"
         "cnt = 0; for (var k2 in o) { cnt++; if (cnt == 2) break; } trace(cnt);"
         "function firstKey(ob) { for (var q in ob) return 'got'; return 'none'; }"
         "trace(firstKey(o)); trace(firstKey({}));",
         {"6", "2", "got", "none"}},
        {"return out of nested for..in",
         // Every enumeration the return leaves is popped, else the caller's expression takes
         // what is left of the outer one.
         "o = {a: 1, b: 2}; function nf() { for (var p in o) { for (var q in o) return 'x'; } }"
         "r = [nf(), 'z']; trace(r.join('+'));"
         "function wf() { for (var p in o) { while (true) { return 'w'; } } }"
         "r = [wf(), 'z']; trace(r.join('+'));"
         "function sf(v) { for (var p in o) { switch (v) { case 1: return 's'; } } return 'n'; }"
         "r = [sf(1), sf(2), 'z']; trace(r.join('+'));",
         {"x+z", "w+z", "s+n+z"}},
        {"recursion",
         "function fact(n) { if (n < 2) return 1; return n * fact(n - 1); } trace(fact(10));"
         "function fib(n) { return n < 2 ? n : fib(n - 1) + fib(n - 2); } trace(fib(15));",
         {"3628800", "610"}},
        {"objects and arrays",
         "arr = [3, 1, 2]; arr.push(5); trace(arr.length); trace(arr[0] + arr[3]); arr.sort();"
         "trace(arr.join('-')); o2 = new Object(); o2.x = 4; o2['y'] = 5; trace(o2.x * o2.y);"
         "p = {name: 'pt', v: [1, 2]}; trace(p.name add p.v[1]); delete o2.x; trace(o2.x);"
         "a2 = new Array(3); trace(a2.length);",
         {"4", "8", "1-2-3-5", "20", "pt2", "undefined", "3"}},
        {"constructors and function values",
         "Pt = function (x) { this.x = x; }; Pt.prototype.twice = function () { return this.x * 2; "
         "};"
         "q = new Pt(21); trace(q.twice()); trace(q instanceof Pt);"
         "mk = function () { return function (s) { return 'inner' add s; }; }; trace(mk()('!'));"
         "trace((mk())('?'));",
         {"42", "true", "inner!", "inner?"}},
        {"increments and assignments",
         "i = 5; trace(i++); trace(i); trace(++i); trace(i--); trace(--i);"
         "o3 = {n: 1}; o3.n += 4; o3.n *= 2; trace(o3.n); x = y = 7; trace(x + y);"
         "o3.n++; trace(o3.n); z = (o3.n -= 1); trace(z);",
         {"5", "6", "7", "7", "5", "10", "14", "11", "10"}},
        {"locals and with",
         "function g() { var z = 1; z++; return z; } z = 100; trace(g()); trace(z);"
         "wo = {m: 8}; with (wo) { trace(m); }",
         {"2", "100", "8"}},
        {"built-ins",
         "trace(int(7.8)); trace(random(1)); set('vv', 9); trace(vv); trace(eval('v' add 'v'));"
         "trace(typeof getTimer()); gotoAndStop(1); trace(subString('abcdef', 3));",
         {"7", "0", "9", "9", "number", "cdef"}},
        {"version 4 code",
         "trace(1 + 2); x4 = 5; x4 += 1; trace(x4); y4 = x4 = 2; trace(y4); trace(x4 > 1);"
         "for (i4 = 0; i4 < 3; i4++) {} trace(i4);",
         {"3", "6", "2", "true", "3"},
         4},
    };
    return cases;
}

// The two action lists of one table row, kept apart so that each gets its own DoAction tag.
struct CompiledRow {
    std::vector<std::uint8_t> marker;  // trace("#<row>")
    // Empty when the row failed to compile; the row still takes its place in the list.
    std::vector<std::uint8_t> code;
};

// Compiles each row with a CompileState of its own, so messages from one row cannot show up in
// another. The result has one entry for each table row, in table order, which the index arithmetic
// of both tests relies on.
std::vector<CompiledRow> CompileTable() {
    std::vector<CompiledRow> rows;
    const std::vector<PlayerCase>& cases = PlayerCases();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const script_test::CompiledScript compiled = CompileText(cases[i].script, cases[i].version);
        // ASSERT_EQ would not build here, since it returns without a value from a function that
        // has to return one. Carrying on also keeps later rows at their own index.
        EXPECT_EQ(compiled.result, 0)
            << cases[i].name << ": " << (compiled.messages.empty() ? "" : compiled.messages[0]);
        // Row 3 gives trace('#3');. The marker is compiled for the default version, whatever
        // version the row itself asks for.
        const std::string marker = "trace('#" + std::to_string(i) + "');";
        rows.push_back({CompileText(marker).code, compiled.code});
    }
    return rows;
}

// Flattens the rows so that row i has its marker at index 2 * i and its code at 2 * i + 1.
// Dividing a list index by 2 thus gives the row back.
std::vector<std::vector<std::uint8_t>> ActionLists(const std::vector<CompiledRow>& rows) {
    std::vector<std::vector<std::uint8_t>> lists;
    for (const CompiledRow& row : rows) {
        lists.push_back(row.marker);
        lists.push_back(row.code);
    }
    return lists;
}

// Offsets at which records start, and the end of the code.
std::set<std::uint32_t> RecordBoundaries(const std::vector<std::uint8_t>& code) {
    std::set<std::uint32_t> boundaries;
    ActionRecordWalker walker(code);
    ActionRecord record;
    while (walker.Next(record)) boundaries.insert(record.offset);
    EXPECT_FALSE(walker.Malformed());
    // A jump may land just behind the last record, as the exit of a loop that ends the script
    // does, so the end counts as a valid target. For empty code, 0 is the only boundary.
    boundaries.insert(static_cast<std::uint32_t>(code.size()));
    return boundaries;
}

// Checks the jump targets and function ends that an outside decoder reports against the record
// offsets the engine's own walker finds in the same bytes.
TEST(ScriptPlayer, DecoderFindsEveryTargetOnARecordBoundary) {
    // The skip comes before CompileTable, so without the tools the compile results of the table
    // are not checked here either.
    if (!swf_tools::PlayerAvailable()) GTEST_SKIP() << "SWF check tools not installed";
    const std::vector<CompiledRow> rows = CompileTable();
    const std::vector<std::vector<std::uint8_t>> lists = ActionLists(rows);
    const auto path = script_test::ScratchFile("decoder.swf");
    script_test::WriteFile(path, script_test::MakeActionMovie(lists));
    int status = 0;
    const std::string dump = script_test::RunCommand(
        swf_tools::DumpCommand() + " " + path.string() + " --actions", &status);
    ASSERT_EQ(status, 0) << dump;

    std::istringstream lines(dump);
    std::string line;
    // Counts the dump lines that carry a "cfg" entry and doubles as the index into lists, so the
    // dump has to report the tags in movie order.
    std::size_t tag = 0;
    // The captured number behind the underscore is the byte offset inside the action list: "l3_17"
    // yields 17.
    const std::regex label("\"label\":\"l[0-9]+_([0-9]+)\"");
    while (std::getline(lines, line)) {
        if (line.find("\"cfg\"") == std::string::npos) continue;
        // Stops before lists[tag] would read past the end if the dump holds more entries than the
        // movie has tags.
        ASSERT_LT(tag, lists.size());
        // Tags 6 and 7 are the marker and the code of row 3, so both are reported as "logic".
        SCOPED_TRACE(PlayerCases()[tag / 2].name);
        const std::set<std::uint32_t> boundaries = RecordBoundaries(lists[tag]);
        std::size_t labels = 0;
        // A default-constructed sregex_iterator is the end of the sequence.
        for (auto it = std::sregex_iterator(line.begin(), line.end(), label);
             it != std::sregex_iterator(); ++it, ++labels) {
            const auto offset = static_cast<std::uint32_t>(std::stoul((*it)[1].str()));
            EXPECT_TRUE(boundaries.count(offset) != 0) << "target " << offset;
        }
        // Without this, a change in the dump's label format would match nothing and let the test
        // pass with no target checked.
        EXPECT_GT(labels, 0u);
        ++tag;
    }
    // A dump that stops early would leave the remaining lists unchecked, so the count has to match
    // exactly.
    EXPECT_EQ(tag, lists.size());
}

// Plays the whole table in one player run, then sorts the printed lines back to their rows by the
// markers.
TEST(ScriptPlayer, ScriptsPrintTheirTraces) {
    if (!swf_tools::PlayerAvailable()) GTEST_SKIP() << "SWF check tools not installed";
    const std::vector<CompiledRow> rows = CompileTable();
    const auto movie = script_test::ScratchFile("player.swf");
    script_test::WriteFile(movie, script_test::MakeActionMovie(ActionLists(rows)));
    int status = 0;
    const std::string output = swf_tools::RunPlayer(
        movie.string() + " " + script_test::ScratchFile("player.png").string() + " --ms 1000",
        &status);
    // The player's output serves as the failure text, as nothing after this can be judged if the
    // run failed.
    ASSERT_EQ(status, 0) << output;

    // The trace lines of each row, found behind its marker.
    std::vector<std::vector<std::string>> traces(rows.size());
    std::istringstream lines(output);
    std::string line;
    // Stays at -1 until the first marker, so anything the player prints before it is dropped.
    int row = -1;
    while (std::getline(lines, line)) {
        // The length check keeps a lone '#' from reaching std::stoi, which throws when it finds no
        // number. "#12" switches to row 12.
        if (line.size() > 1 && line[0] == '#') {
            row = std::stoi(line.substr(1));
        } else if (row >= 0 && row < static_cast<int>(traces.size())) {
            // Lines are collected for the latest marker until the next one appears, including any
            // message of the player's own in between.
            traces[row].push_back(line);
        }
    }
    // Goes through all rows even after a mismatch, so one run shows every row that differs.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Comparing whole vectors catches missing, extra and reordered lines as well as wrong
        // text.
        EXPECT_EQ(traces[i], PlayerCases()[i].traces) << PlayerCases()[i].name;
    }
    // Prints the full output once, behind the row mismatches, since a line under the wrong marker
    // is hard to spot from the single rows. A compile failure in CompileTable triggers it too.
    if (HasFailure()) ADD_FAILURE() << "player output:\n" << output;
}

}  // namespace
}  // namespace quenvar

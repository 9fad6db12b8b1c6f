// "boreflex sweep" and "boreflex batch" as scripts run them: grid order, the
// length cut, designs that fail, malformed design tables, parallel runs, and
// the pictures.
#include "run_harness.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The example barrel most tests here run, joined once to EXAMPLES_DIR and shared by every test in
// this file.
const fs::path SUPPRESSOR = fs::path(EXAMPLES_DIR) / "suppressor.toml";

// Splits text into lines and each line into fields at every comma, with no quote handling, so a
// field keeps any spaces or quotes it had. An empty line gives a row of one empty field, and a
// last line without a newline is still a row. For "a,,b\n" the row is {"a", "", "b"}.
std::vector<std::vector<std::string>> csv_rows(const std::string &text)
{
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        // Starting with one empty field means a line with n commas yields n + 1 fields, and a
        // trailing comma yields an empty last field, which is how an empty error column appears.
        std::vector<std::string> fields(1);
        for (char c : line) {
            if (c == ',') fields.emplace_back();
            else fields.back().push_back(c);
        }
        rows.push_back(fields);
    }
    return rows;
}

// The first frequency analyze gives for a barrel file's text.
double analyzed_f1(const std::string &barrel, const std::vector<std::string> &options = {})
{
    // Each call gets a fresh scratch folder, so the barrel.toml written here never meets another
    // test's file.
    const fs::path folder = make_scratch_folder();
    write_text(folder / "barrel.toml", barrel);
    std::vector<std::string> arguments = {"analyze", "barrel.toml", "--format", "json", "--modes", "3"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    const command_run run = run_command(arguments, folder);
    EXPECT_EQ(run.status, 0) << run.errors;
    // The number is read straight after the first "frequency" key in the JSON text. The 13 skipped
    // characters are the key with its two quotes, colon and space, and strtod stops at the first
    // character that cannot continue the number.
    const std::size_t at = run.output.find("\"frequency\": ");
    return std::strtod(run.output.c_str() + at + 13, nullptr);
}

TEST(Sweep, AGridVariesItsFirstPathSlowestAndReachesEachEnd)
{
    // Two --vary options make a 3 by 2 grid: masses 0, 0.1 and 0.2 and overhangs 1 and 3, each
    // range including both FROM and TO.
    const command_run run = run_command({"sweep", SUPPRESSOR, "--vary", "attachment[0].mass=0:0.2:0.1", "--vary",
                                         "attachment[0].overhang=1:3:2", "--modes", "2"});
    ASSERT_EQ(run.status, 0) << run.errors;
    const auto rows = csv_rows(run.output);
    // One header row plus the six designs.
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"attachment[0].mass", "attachment[0].overhang", "f1", "f2", "error"}));
    // The mass, varied first, changes slowest: each mass is paired with both overhangs before the
    // next mass. Values print in short form, 0 and 0.1 rather than 0.0 or 0.10.
    const char *expected[][2] = {{"0", "1"}, {"0", "3"}, {"0.1", "1"}, {"0.1", "3"}, {"0.2", "1"}, {"0.2", "3"}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(rows[i + 1][0], expected[i][0]) << "row " << i + 1;
        EXPECT_EQ(rows[i + 1][1], expected[i][1]) << "row " << i + 1;
        // Column 4 is the error column, empty for every design that solved.
        EXPECT_EQ(rows[i + 1][4], "");
    }
    // A heavier can, or one hanging further out, lowers the first mode.
    EXPECT_GT(std::stod(rows[3][2]), std::stod(rows[4][2]));
    // Row 3 (mass 0.1, overhang 1) is the baseline for both checks: row 4 changes only the
    // overhang, to 3, and row 5 changes only the mass, to 0.2.
    EXPECT_GT(std::stod(rows[3][2]), std::stod(rows[5][2]));
}

// Cutting the barrel gives the barrel a file would describe with the contour
// ending at the cut, its diameter interpolated by hand here.
TEST(Sweep, LengthCutsTheBarrelAtTheMuzzleAndTheAttachmentFollows)
{
    // 20:26:6 gives exactly two designs, 20 and 26, so row 1 is the cut barrel and row 2 the full
    // length.
    const command_run run = run_command({"sweep", SUPPRESSOR, "--vary", "length=20:26:6", "--modes", "3"});
    ASSERT_EQ(run.status, 0) << run.errors;
    const auto rows = csv_rows(run.output);
    // A straight taper from 1.2 at x = 3 to 0.75 at x = 26, evaluated at 20: 1.2 - 0.45 * 17 / 23,
    // about 0.867.
    const double muzzle = 1.2 + (0.75 - 1.2) * (20.0 - 3) / (26 - 3);
    char cut[256];
    // %.17g prints enough digits for the double to read back as the same value, so the hand-built
    // file carries the exact diameter of the cut.
    std::snprintf(cut, sizeof cut,
                  "[barrel]\nbore = 0.308\ncontour = [[0, 1.2], [3, 1.2], [20, %.17g]]\nsteel = \"416R\"\n"
                  "[[attachment]]\nmass = 0.9\nlength = 7.0\ndiameter = 1.5\nbore = 0.36\n",
                  muzzle);
    const double expected = analyzed_f1(cut);
    // Row 1's f1, in column 1, must match the hand-built file to one part in a million. Row 2, at
    // length 26, must match the unmodified file to one part in a billion.
    EXPECT_NEAR(std::stod(rows[1][1]), expected, 1e-6 * expected);
    EXPECT_NEAR(std::stod(rows[2][1]), analyzed_f1(read_text(SUPPRESSOR)), 1e-9 * expected);
}

TEST(Sweep, DesignsThatCannotExistKeepTheirRowsAndMakeTheStatusOne)
{
    const fs::path tuner = fs::path(EXAMPLES_DIR) / "action_springs.toml";  // a tuner at x = 24.5
    // The range gives 24, 25 and 26; only the cut at 24 falls short of the tuner at 24.5.
    const command_run cut = run_command({"sweep", tuner, "--vary", "length=24:26:1", "--modes", "1"});
    EXPECT_EQ(cut.status, 1);
    const auto rows = csv_rows(cut.output);
    ASSERT_EQ(rows.size(), 4u);
    // The failed design keeps its row, with an empty f1 and its reason in the error column, and
    // the other two still solve. One failure is enough to make the status 1 rather than 0.
    EXPECT_EQ(rows[1][1], "");
    EXPECT_NE(rows[1][2].find("lies beyond the cut at 24"), std::string::npos) << rows[1][2];
    EXPECT_NE(rows[2][1], "");
    EXPECT_NE(rows[3][1], "");

    // Two bores, 0.7 and 0.8; only the wider one is expected to fail, its error naming the bore.
    const command_run bore = run_command({"sweep", SUPPRESSOR, "--vary", "barrel.bore=0.7:0.8:0.1", "--modes", "1"});
    EXPECT_EQ(bore.status, 1);
    const auto bore_rows = csv_rows(bore.output);
    ASSERT_EQ(bore_rows.size(), 3u);
    EXPECT_NE(bore_rows[1][1], "");
    EXPECT_EQ(bore_rows[2][1], "");
    EXPECT_NE(bore_rows[2][2].find("no thicker than the bore"), std::string::npos);
}

// Every malformed --vary must be rejected before any design is solved: status 2, nothing on
// standard output, and a message naming both --vary and the particular fault.
TEST(Sweep, BadVaryOptionsAreStatusTwoWithNothingComputed)
{
    const struct {
        std::vector<std::string> varied;
        std::string message;
    } cases[] = {
        {{"attachment[0].mass=0:1"}, "three numbers are needed, not 2"},
        {{"attachment[0].mass=0:1:0.5:7"}, "three numbers are needed, not 4"},
        {{"attachment[0].mass=1:0:0.1"}, "STEP must lead from FROM to TO"},
        {{"attachment[0].mass=0:1:0"}, "STEP must lead from FROM to TO"},
        {{"attachment[5].mass=0:1:0.5"}, "no element [5] there"},
        {{"attachment[0x1].mass=0:1:0.5"}, "an index must be a whole number"},
        {{"barrel.bor=0.3:0.4:0.1"}, "barrel.bor: unknown key"},
        {{"length=26:26.0000000000005:1e-13"}, "the steps are too small for the values to differ"},
        {{"length=20:26:1", "length=24:26:1"}, "--vary length: that path is varied twice"},
    };
    for (const auto &c : cases) {
        // Traced by the first --vary value only; in the twice-varied case that is the first length
        // range.
        SCOPED_TRACE(c.varied[0]);
        std::vector<std::string> arguments = {"sweep", SUPPRESSOR};
        // Each value gets its own --vary, so the last case passes the length path twice.
        for (const std::string &v : c.varied) arguments.insert(arguments.end(), {"--vary", v});
        const command_run run = run_command(arguments);
        EXPECT_EQ(run.status, 2);
        // An empty output shows that no header or row was written before the option was refused.
        EXPECT_EQ(run.output, "");
        EXPECT_NE(run.errors.find("--vary"), std::string::npos) << run.errors;
        EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
    }
}

// The options of a sweep hold for every design: --theory over the file's,
// and any --modes with any --elements.
TEST(Sweep, OptionsHoldForEveryDesign)
{
    // The file's own theory is overridden on the command line. The reference f1 therefore comes
    // from analyze with the same --theory euler-bernoulli and one mode.
    const fs::path springs = fs::path(EXAMPLES_DIR) / "action_springs.toml";  // theory = "timoshenko"
    const command_run analyzed =
        run_command({"analyze", springs, "--theory", "euler-bernoulli", "--modes", "1", "--format", "json"});
    ASSERT_EQ(analyzed.status, 0) << analyzed.errors;
    const double f1 = std::strtod(analyzed.output.c_str() + analyzed.output.find("\"frequency\": ") + 13, nullptr);
    for (const char *command : {"sweep", "batch"}) {
        SCOPED_TRACE(command);
        const fs::path folder = make_scratch_folder();
        // A one-row table at length 26 is the batch counterpart of the one-point sweep range
        // 26:26:1. The table is written in both passes, though only batch reads it.
        write_text(folder / "designs.csv", "length\n26\n");
        std::vector<std::string> arguments = {command, springs.string()};
        if (std::string(command) == "sweep") arguments.insert(arguments.end(), {"--vary", "length=26:26:1"});
        else arguments.push_back("designs.csv");
        // Both commands get identical --theory and --modes, so a difference from f1 would mean an
        // option did not reach the designs.
        arguments.insert(arguments.end(), {"--theory", "euler-bernoulli", "--modes", "1"});
        const command_run run = run_command(arguments, folder);
        ASSERT_EQ(run.status, 0) << run.errors;
        // Row 1, column 1 is f1, after the single length column.
        EXPECT_NEAR(std::stod(csv_rows(run.output)[1][1]), f1, 1e-7 * f1);
    }
    const command_run many =
        run_command({"sweep", SUPPRESSOR, "--vary", "length=24:26:1", "--elements", "3", "--modes", "5"});
    EXPECT_EQ(many.status, 0) << many.errors;
    const auto rows = csv_rows(many.output);
    ASSERT_EQ(rows.size(), 4u);
    for (std::size_t i = 1; i < rows.size(); ++i) EXPECT_EQ(rows[i].back(), "") << "row " << i;
}

// A table through a pipe, or on standard input as "-", is read as a file.
TEST(Batch, ATableThroughAPipeIsReadAsAFile)
{
    const fs::path folder = make_scratch_folder();
    // Two designs, 26 and 24, first read from a named file to give the reference output.
    write_text(folder / "designs.csv", "length\n26\n24\n");
    const command_run from_file = run_command({"batch", SUPPRESSOR, "designs.csv", "--modes", "1"}, folder);
    ASSERT_EQ(from_file.status, 0) << from_file.errors;
    for (const char *table : {"-", "/dev/stdin"}) {
        SCOPED_TRACE(table);
        // The shell pipes the table in, runs the tool inside the folder and saves its standard
        // output to out.csv. "-" and "/dev/stdin" must each read the pipe and give, byte for byte,
        // the file-based output.
        const std::string command = "cd " + folder.string() + " && cat designs.csv | " + BOREFLEX_EXE + " batch " +
                                    SUPPRESSOR.string() + " " + table + " --modes 1 > out.csv";
        // The pipeline's status is that of its last command, the tool.
        EXPECT_EQ(std::system(command.c_str()), 0);
        EXPECT_EQ(read_text(folder / "out.csv"), from_file.output);
    }
}

// A design with numbers no barrel has fails its own row; the others go on.
TEST(Batch, HugeNumbersFailTheirRowAndNeverHang)
{
    const fs::path folder = make_scratch_folder();
    // Four designs: row 2 holds an overhang of 1e200 and row 3 a contour point at 1e100, while
    // rows 1 and 4 are ordinary.
    write_text(folder / "designs.csv", "attachment[0].overhang,barrel.contour[2][0]\n3.5,26\n1e200,26\n3.5,1e100\n3.5,26\n");
    // Run with SIGKILL and a 60-second limit, so a design that never finishes cannot stall the
    // test. Status 1 is expected, meaning the run exits by itself with some designs failed.
    const command_run run = run_command_interrupted({"batch", SUPPRESSOR, "designs.csv", "--modes", "1"}, folder, SIGKILL,
                                                    std::chrono::seconds(60));
    EXPECT_EQ(run.status, 1) << run.errors;
    const auto rows = csv_rows(run.output);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_NE(rows[1][2], "");
    // Column 2 is f1: row 2 fails, while rows 1 and 4, on either side of it, solve. Row 3's
    // outcome is not checked.
    EXPECT_EQ(rows[2][2], "");
    EXPECT_NE(rows[4][2], "");
}

// A range may run downwards; its rows come in its own order.
TEST(Sweep, ADescendingRangeRunsDownwards)
{
    // A negative step with FROM above TO gives 26, 25 and 24, three designs.
    const command_run run = run_command({"sweep", SUPPRESSOR, "--vary", "length=26:24:-1", "--modes", "1"});
    ASSERT_EQ(run.status, 0) << run.errors;
    const auto rows = csv_rows(run.output);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[1][0], "26");
    EXPECT_EQ(rows[3][0], "24");
    EXPECT_LT(std::stod(rows[1][1]), std::stod(rows[3][1]));  // the longer barrel is the lower
}

// The same bits on any number of cores: whether a design is solved from a
// thread's cached model must not depend on what that thread did before. The
// second sweep runs over three blocks, on the cached modes.
TEST(Sweep, ParallelOutputEqualsSerialOutput)
{
    const struct {
        std::vector<std::string> arguments;
        std::size_t designs;
    } cases[] = {
        {{"sweep", SUPPRESSOR, "--vary", "attachment[0].mass=0:1:0.01", "--vary", "length=22:26:2"}, 101 * 3},
        {{"sweep", SUPPRESSOR, "--vary", "attachment[0].mass=0:1.2:0.001", "--format", "json"}, 1201},
    };
    // The first case is 101 masses by 3 lengths, 303 designs. The second is 1201 masses written as
    // JSON.
    for (const auto &c : cases) {
        // OMP_NUM_THREADS is set in this process before each run, so the run inherits one thread
        // and then two. It is removed afterwards so later tests use the default.
        setenv("OMP_NUM_THREADS", "1", 1);
        const command_run serial = run_command(c.arguments);
        setenv("OMP_NUM_THREADS", "2", 1);
        const command_run parallel = run_command(c.arguments);
        unsetenv("OMP_NUM_THREADS");
        ASSERT_EQ(serial.status, 0);
        // The row count uses csv_rows, which only fits CSV, so it is skipped for the JSON case.
        if (c.arguments.back() != "json") {
            EXPECT_EQ(csv_rows(serial.output).size(), 1u + c.designs);
        }
        // The two outputs must match byte for byte, not merely within a tolerance.
        EXPECT_EQ(serial.output, parallel.output) << c.arguments[3];
    }
}

TEST(Batch, EachRowIsADesignInInputOrder)
{
    const fs::path folder = make_scratch_folder();
    // The blank line must be skipped and " 0.5" must lose its space. "1e-1" must come back as
    // typed rather than as 0.1.
    write_text(folder / "designs.csv", "length,attachment[0].mass\n26,0.9\n\n22, 0.5\n24,1e-1\n");
    const command_run run = run_command({"batch", SUPPRESSOR, "designs.csv", "--modes", "1"}, folder);
    ASSERT_EQ(run.status, 0) << run.errors;
    const auto rows = csv_rows(run.output);
    // A header plus three designs: the blank line makes no row.
    ASSERT_EQ(rows.size(), 4u);
    // The input columns come first, then one frequency per mode (one here), then the error.
    EXPECT_EQ(rows[0], (std::vector<std::string>{"length", "attachment[0].mass", "f1", "error"}));
    EXPECT_EQ(rows[2][0], "22");
    EXPECT_EQ(rows[2][1], "0.5");
    EXPECT_EQ(rows[3][1], "1e-1");  // the input columns as they were typed
    const double expected = analyzed_f1(read_text(SUPPRESSOR));
    // Row 1 (26, 0.9) is compared with the unmodified file, which the test takes to describe that
    // same design. The tolerance is two parts in ten million.
    EXPECT_NEAR(std::stod(rows[1][2]), expected, 2e-7 * expected);
}

// Tables as spreadsheets save them: a byte-order mark, CRLF line ends,
// semicolons with decimal commas, words in the columns that hold words. Each
// gives the rows of the plain table.
TEST(Batch, TablesAsSpreadsheetsSaveThemAreRead)
{
    // The reference table in plain comma form; each case below writes the same three columns and
    // two designs another way.
    const std::string plain = "length,attachment[0].mass,barrel.steel\n26,0.9,416R\n24.5,0.45,4140\n";
    const struct {
        const char *name, *table;
    } cases[] = {
        {"byte-order mark", "\xEF\xBB\xBFlength,attachment[0].mass,barrel.steel\n26,0.9,416R\n24.5,0.45,4140\n"},
        {"CRLF", "length,attachment[0].mass,barrel.steel\r\n26,0.9,416R\r\n24.5,0.45,4140\r\n"},
        {"semicolons and decimal commas",
         "\xEF\xBB\xBFlength;attachment[0].mass;barrel.steel\r\n26;0,9;416R\r\n24,5;0,45;4140\r\n"},
        {"semicolons and decimal points", "length;attachment[0].mass;barrel.steel\n26;0.9;416R\n24.5;0.45;4140\n"},
        {"quoted fields", "\"length\",\"attachment[0].mass\",\"barrel.steel\"\n\"26\",0.9,\"416R\"\n24.5,0.45,\"4140\"\n"},
    };
    const fs::path folder = make_scratch_folder();
    write_text(folder / "plain.csv", plain);
    const command_run expected = run_command({"batch", SUPPRESSOR, "plain.csv", "--modes", "2"}, folder);
    ASSERT_EQ(expected.status, 0) << expected.errors;
    const auto rows = csv_rows(expected.output);
    ASSERT_EQ(rows.size(), 3u);
    // Column 3 is f1. The two designs must give different results, so a row read wrongly would
    // show in the comparisons below.
    EXPECT_NE(rows[1][3], rows[2][3]);  // the steels differ
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        write_text(folder / "designs.csv", c.table);
        const command_run run = run_command({"batch", SUPPRESSOR, "designs.csv", "--modes", "2"}, folder);
        ASSERT_EQ(run.status, 0) << run.errors;
        // The output must equal the plain table's exactly, header text included, so no mark, quote
        // or separator from the input shows in it.
        EXPECT_EQ(run.output, expected.output);
    }
}

TEST(Batch, AMalformedTableIsReportedWithItsLineAndNothingComputed)
{
    // Each case pairs a table with its expected message. The file name and a one-based line number
    // lead each message, and blank lines count toward that number.
    const struct {
        const char *name, *table, *message;
    } cases[] = {
        {"wrong field count", "length,attachment[0].mass\n26,0.9\n24\n", "designs.csv:3: 1 fields where the header has 2"},
        {"not a number", "length,attachment[0].mass\n26,0.9\n24,heavy\n",
         "designs.csv:3: attachment[0].mass: \"heavy\" is not a number"},
        {"too large a number", "length,attachment[0].mass\n26,1e999\n",
         "designs.csv:2: attachment[0].mass: is too large or too small for a double"},
        {"unknown path", "length,attachment[0].mas\n26,0.9\n", "designs.csv:1: attachment[0].mas:"},
        {"unknown path, header only", "length,attachment[0].mas\n", "designs.csv:1: attachment[0].mas:"},
        {"header after blank lines", "\n\nlength,attachment[0].mas\n26,0.9\n", "designs.csv:3: attachment[0].mas:"},
        {"a path twice", "length,attachment[0].mass,length\n26,0.9,24\n", "designs.csv:1: length: the path is in the header twice"},
        {"an unclosed quote", "length,attachment[0].mass\n\"26,0.9\n", "designs.csv:2: a quote is not closed on this line"},
        {"a line break in quotes", "length,attachment[0].mass\n26,\"0.9\n\"\n", "designs.csv:2: a quote is not closed"},
        {"an empty word", "length,barrel.steel\n26,\n", "designs.csv:2: barrel.steel: the field is empty"},
        {"no header", "", "designs.csv: no header line"},
    };
    // Each case gets a fresh folder. Every fault must give status 2 and no output, even when valid
    // rows come before the bad line.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = make_scratch_folder();
        write_text(folder / "designs.csv", c.table);
        const command_run run = run_command({"batch", SUPPRESSOR, "designs.csv"}, folder);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.output, "");
        EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
    }
}

// Every kind of picture renders with librsvg into a PNG, and carries its
// labels.
TEST(Plots, EveryKindOfPlotRenders)
{
    // Each case names the run, its arguments that write plot.svg, and a text the SVG must contain.
    const struct {
        const char *name;
        std::vector<std::string> arguments;
        const char *label;
    } cases[] = {
        {"barrel and modes", {"analyze", SUPPRESSOR, "--plot", "plot.svg"}, "Mode 3: 476.08 Hz"},
        {"sweep of one path", {"sweep", SUPPRESSOR, "--vary", "attachment[0].mass=0:1:0.1", "--plot", "plot.svg"},
         "suppressor mass (lb)"},
        {"sweep of two paths",
         {"sweep", SUPPRESSOR, "--vary", "length=20:26:1", "--vary", "attachment[0].mass=0:0.9:0.3", "--plot",
          "plot.svg"},
         "0.9 lb"},
        {"short barrel", {"analyze", fs::path(EXAMPLES_DIR) / "reference.toml", "--set", "length=10", "--plot", "plot.svg"},
         "Mode 1:"},
        {"mode panels", {"analyze", SUPPRESSOR, "--plot", "plot.svg"}, "relative displacement"},
        {"descending range", {"sweep", SUPPRESSOR, "--vary", "length=26:20:-1", "--plot", "plot.svg"},
         "barrel length (in)"},
        {"a range of one value", {"sweep", SUPPRESSOR, "--vary", "length=26:26:1", "--plot", "plot.svg"}, "f1 (Hz)"},
        {"a range narrower than its digits",
         {"sweep", SUPPRESSOR, "--vary", "attachment[0].mass=0.1:0.1000000001:1e-11", "--plot", "plot.svg"}, "f1 (Hz)"},
        {"failed designs", {"sweep", SUPPRESSOR, "--vary", "barrel.bore=0.3:1.5:0.1", "--plot", "plot.svg"},
         "crosses on the axis: designs that failed"},
        {"a dozen curves",
         {"sweep", SUPPRESSOR, "--vary", "length=20:26:1", "--vary", "attachment[0].mass=0:1.1:0.1", "--plot", "plot.svg"},
         ">1.1 lb</text>"},
        {"the shot", {"shot", fs::path(EXAMPLES_DIR) / "benchrest-tuner.toml", "--plot", "plot.svg"},
         "breech pressure (psi)"},
        {"a tuner chart",
         {"sweep", fs::path(EXAMPLES_DIR) / "sporter-tuner.toml", "--shot", "--vary", "attachment[0].at=20:22:1", "--plot",
          "plot.svg"},
         "full compensation"},
        {"names that are not plain text",
         {"analyze", SUPPRESSOR, "--set", "attachment[0].name=\"\\u0007<can> & \\u00e9\\U0001F52B" + std::string(390, 'x') + "\"",
          "--plot", "plot.svg"},
         "?&lt;can&gt; &amp; \u00e9"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = make_scratch_folder();
        const command_run run = run_command(c.arguments, folder);
        // Status 1 is accepted because a run with failing designs, such as the failed-designs
        // case, still writes its plot.
        ASSERT_LE(run.status, 1) << run.errors;  // 1: designs failed, and are drawn so
        const std::string svg = read_text(folder / "plot.svg");
        // In the last case, the name's first character must appear as ?. Its <, > and & must
        // appear as entities, and é must be kept.
        EXPECT_NE(svg.find(c.label), std::string::npos);
        // rsvg-convert must succeed on the SVG; its standard error is kept in rsvg.log and shown
        // if it fails.
        const std::string command = "rsvg-convert " + (folder / "plot.svg").string() + " -o " +
                                    (folder / "plot.png").string() + " 2>" + (folder / "rsvg.log").string();
        EXPECT_EQ(std::system(command.c_str()), 0) << read_text(folder / "rsvg.log");
        // Every picture must render to a PNG of more than 10000 bytes.
        EXPECT_GT(fs::file_size(folder / "plot.png"), 10000u);
    }
}

}  // namespace

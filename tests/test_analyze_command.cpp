// "boreflex analyze" run as a script would run it: barrel files good and bad,
// overrides, and both output formats.
#include "run_harness.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::string GOOD_BARREL = R"([barrel]
bore = 0.3
contour = [[0, 1.0], [24, 1.0]]
steel = "416R"
)";

// Runs analyze on text written to a file of the given name.
command_run analyze_text(const std::string &text, std::vector<std::string> options = {})
{
    // The file is always written as barrel.toml, which is why the expected messages that carry a
    // place in the file begin with "barrel.toml:".
    const fs::path folder = make_scratch_folder();
    write_text(folder / "barrel.toml", text);
    // options is taken by value, so this insertion leaves the caller's vector alone. The command
    // and file name come first and the caller's options follow, e.g. {"--format", "json"} runs as
    // analyze barrel.toml --format json.
    options.insert(options.begin(), {"analyze", "barrel.toml"});
    // The file name is relative, so the run is given the folder it was written to.
    return run_command(options, folder);
}

// In the table, status 2 marks input the reader or option parser turns away: bad syntax, unknown
// keys, wrong types, missing or conflicting keys, and malformed options or overrides. Status 1
// marks a file that parses but describes a barrel that cannot be analysed, such as an unknown
// steel, no wall or a flute through the bore.
struct bad_input_case {
    const char *name;
    std::string text;
    std::vector<std::string> options;
    int status;
    // Matched with find, so the message only needs to contain this text; the rest of standard
    // error may say more.
    std::string message;  // a part of what standard error says
};

const bad_input_case BAD_INPUT_CASES[] = {
    {"not TOML", "[barrel\nbore = 0.3\n", {}, 2, "barrel.toml:1:"},
    {"misspelt key", GOOD_BARREL + "[supports]\nbreach = \"clamped\"\n", {}, 2,
     "barrel.toml:6:1: supports.breach: unknown key"},
    {"misspelt barrel key", "[barrel]\nbore = 0.3\nbroe = 1\ncontour = [[0, 1.0], [24, 1.0]]\nsteel = \"416R\"\n", {}, 2,
     "barrel.toml:3:1: barrel.broe: unknown key"},
    {"wrong type", "[barrel]\nbore = \"0.3\"\ncontour = [[0, 1.0], [24, 1.0]]\nsteel = \"416R\"\n", {}, 2,
     "barrel.toml:2:8: barrel.bore: must be a number, not a string"},
    {"missing contour", "[barrel]\nbore = 0.3\nsteel = \"416R\"\n", {}, 2, "barrel.contour: is missing"},
    {"bad option", GOOD_BARREL, {"--modes", "zero"}, 2, "--modes"},
    {"bad format", GOOD_BARREL, {"--format", "xml"}, 2, "--format"},
    {"override without value", GOOD_BARREL, {"--set", "barrel.bore"}, 2, "expected PATH=VALUE"},
    {"override of a missing element", GOOD_BARREL, {"--set", "barrel.contour[5][1]=0.8"}, 2, "no element [5]"},
    {"unknown steel", "[barrel]\nbore = 0.3\ncontour = [[0, 1.0], [24, 1.0]]\nsteel = \"316L\"\n", {}, 1,
     "unknown steel \"316L\""},
    {"unknown support", GOOD_BARREL + "[supports]\nbreech = \"glued\"\n", {}, 1, "unknown support \"glued\""},
    {"contour going backwards", "[barrel]\nbore = 0.3\ncontour = [[0, 1.0], [12, 1.0], [10, 0.9]]\nsteel = \"416R\"\n",
     {}, 1, "the contour goes backwards at point 2"},
    {"no wall", GOOD_BARREL, {"--set", "barrel.bore=1.0"}, 1, "the wall is no thicker than the bore"},
    {"zero length", "[barrel]\nbore = 0.3\ncontour = [[0, 1.0], [0, 1.0]]\nsteel = \"416R\"\n", {}, 1,
     "the barrel has no length"},
    {"negative mass", GOOD_BARREL + "[[attachment]]\nmass = -0.5\n", {}, 1, "attachment 0 has a negative mass"},
    {"attachment beyond the barrel", GOOD_BARREL + "[[attachment]]\nat = 30\nmass = 0.5\n", {}, 1,
     "attachment 0 is at x = 30, off the barrel"},
    {"numbers past a double's range",
     "[barrel]\nbore = 0\ncontour = [[0, 1e200], [1e-100, 1e200]]\nsteel = \"416R\"\n", {}, 1, "no finite frequency"},
    {"a modulus past a double's range", "[barrel]\nbore = 0.3\ncontour = [[0, 1.0], [24, 1.0]]\n"
     "[barrel.material]\nmodulus = 1e300\ndensity = 0.28\npoisson = 0.3\n", {}, 1, "no finite frequency"},
    {"unknown units", "units = \"cm\"\n" + GOOD_BARREL, {}, 2, "barrel.toml:1:9: units: must be \"inch\" or \"mm\""},
    {"a point before the digits", "[barrel]\nbore = .308\ncontour = [[0, 1.0], [24, 1.0]]\nsteel = \"416R\"\n", {}, 2,
     "barrel.toml:2:8: Error while parsing floating-point: expected decimal digit, saw '.' (write 0.308: a number "
     "needs a digit before the point)"},
    {"a decimal comma", "[barrel]\nbore = 0,308\ncontour = [[0, 1.0], [24, 1.0]]\nsteel = \"416R\"\n", {}, 2,
     "(use a decimal point, not a comma)"},
    {"a number too large in the file", GOOD_BARREL + "[[attachment]]\nmass = 1e999\n", {}, 2,
     "(a number too large for a double)"},
    {"a number too large in --set", GOOD_BARREL, {"--set", "barrel.bore=1e999"}, 2,
     "--set barrel.bore: 1e999 is too large for a double"},
    {"a whole number past 2^53", GOOD_BARREL + "[[attachment]]\nmass = 9007199254740993\n", {}, 2,
     "barrel.toml:6:8: attachment[0].mass: is a whole number beyond 2^53"},
    {"a word for a number", GOOD_BARREL, {"--set", "barrel.bore=abc"}, 2,
     "barrel.bore: must be a number, not a string (\"abc\")"},
    {"an index in hexadecimal", GOOD_BARREL, {"--set", "barrel.contour[0x1][1]=0.8"}, 2,
     "an index must be a whole number, as in [0], not [0x1]"},
    {"an index with a fraction", GOOD_BARREL, {"--set", "barrel.contour[1.9][1]=0.8"}, 2,
     "an index must be a whole number, as in [0], not [1.9]"},
    {"a very long steel name", "[barrel]\nbore = 0.3\ncontour = [[0, 1.0], [24, 1.0]]\nsteel = \"" +
     std::string(100000, 'x') + "\"\n", {}, 1, "barrel.toml:4:9: barrel.steel: unknown steel \"" + std::string(60, 'x') + "...\""},
    {"no wall, with its place in the file", "[barrel]\nbore = 0.3\ncontour = [[0, 1.0], [24, 0.25]]\nsteel = \"416R\"\n",
     {}, 1, "barrel.toml:3:22: barrel.contour[1]: the wall is no thicker than the bore"},
    {"an inertia without a mass", GOOD_BARREL + "[[attachment]]\nmass = 0\ninertia = 2\n", {}, 1,
     "barrel.toml:7:11: attachment[0].inertia: attachment 0 has a rotary inertia but no mass"},
    {"an inertia and a shape", GOOD_BARREL + "[[attachment]]\nmass = 1\ninertia = 2\nlength = 6\ndiameter = 1.5\n",
     {}, 2, "attachment[0].inertia: give either an inertia or a length and diameter, not both"},
    {"flutes through the bore", GOOD_BARREL + "[[flute]]\nfrom = 4\nto = 20\ncount = 6\nwidth = 0.2\ndepth = 0.4\n",
     {}, 1, "flute[0].depth: reaches the bore at x = 4"},
    {"flutes into each other", GOOD_BARREL + "[[flute]]\nfrom = 4\nto = 20\ncount = 8\nwidth = 0.4\ndepth = 0.2\n",
     {}, 1, "flute[0]: the flutes overlap each other at x = 4"},
    {"two flutings over one stretch",
     GOOD_BARREL + "[[flute]]\nfrom = 4\nto = 12\ncount = 6\nwidth = 0.2\ndepth = 0.1\n"
                   "[[flute]]\nfrom = 10\nto = 20\ncount = 6\nwidth = 0.2\ndepth = 0.1\n",
     {}, 1, "flute[1]: overlaps flute[0] along the barrel"},
    {"two flutes", GOOD_BARREL + "[[flute]]\nfrom = 4\nto = 20\ncount = 2\nwidth = 0.2\ndepth = 0.1\n", {}, 1,
     "flute[0].count: must be 3 or more"},
    {"flutes off the barrel", GOOD_BARREL + "[[flute]]\nfrom = 4\nto = 30\ncount = 6\nwidth = 0.2\ndepth = 0.1\n", {},
     1, "flute[0]: must run from one x to a larger one on the barrel (0 to 24), not from 4 to 30"},
    {"a metric barrel's positions in millimetres", "units = \"mm\"\n[barrel]\nbore = 7.62\ncontour = [[0, 25], [600, 20]]\n"
     "steel = \"416R\"\n[[attachment]]\nat = 700\nmass = 0.4\n", {}, 1,
     "attachment[0].at: attachment 0 is at x = 700, off the barrel (0 to 600)"},
    {"a metric barrel cut too long", "units = \"mm\"\n[barrel]\nbore = 7.62\ncontour = [[0, 25], [600, 20]]\n"
     "steel = \"416R\"\n", {"--set", "length=700"}, 1, "the barrel can only be cut to a length between 0 and 600"},
};

// Every case must fail with its own status and leave standard output empty. SCOPED_TRACE puts the
// case name on any failure, because the loop runs all cases inside one test.
TEST(AnalyzeCommand, BadInputIsReportedOnStandardErrorWithItsStatus)
{
    for (const bad_input_case &c : BAD_INPUT_CASES) {
        SCOPED_TRACE(c.name);
        const command_run run = analyze_text(c.text, c.options);
        EXPECT_EQ(run.status, c.status);
        // Standard output stays empty even for failures found after parsing, such as a contour
        // going backwards, so no partial report is ever printed before the error.
        EXPECT_EQ(run.output, "");
        // On a miss, the whole of standard error is printed, so the actual wording can be compared
        // with the expected text.
        EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
    }
}

TEST(AnalyzeCommand, AMissingFileOrAFolderIsStatusTwo)
{
    // These cases need no barrel file written, so they call run_command directly instead of going
    // through analyze_text.
    const struct {
        std::vector<std::string> arguments;
        std::string message;
    } cases[] = {
        {{"analyze", "/nonexistent/barrel.toml"}, "/nonexistent/barrel.toml: cannot be read: No such file or directory"},
        {{"analyze", EXAMPLES_DIR}, std::string(EXAMPLES_DIR) + ": is a folder; give the barrel file (.toml) in it"},
        {{"analyse", "barrel.toml"}, "unknown command \"analyse\"; did you mean analyze?"},
        {{"frobnicate"}, "unknown command \"frobnicate\". The commands are analyze, sweep, batch and shot"},
    };
    // A missing file, a folder, a misspelt command and an unknown command all exit with status 2,
    // just like malformed input.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.arguments[0]);
        const command_run run = run_command(c.arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.output, "");
        EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
    }
}

// Numbers in the wrong units give a barrel no rifle has: the run goes on,
// with a warning on standard error naming the units it read, and the
// report itself is as it would be.
TEST(AnalyzeCommand, ABarrelImplausibleInItsUnitsIsWarnedOf)
{
    // The warning is a plausibility check that runs alongside the analysis: it must never stop the
    // run or change its exit status.
    const struct {
        const char *name;
        std::string text;
        std::string warning;  // empty: none
    } cases[] = {
        {"millimetres in an inch file", "[barrel]\nbore = 7.82\ncontour = [[0, 30], [660, 19]]\nsteel = \"416R\"\n",
         "barrel.toml: implausible for a rifle or pistol barrel: 660 in long (2 to 60 in is usual), 30 in across (3 in "
         "at most) and a bore of 7.82 in (0.1 to 1 in); the file is read in inches and pounds: if its numbers are "
         "millimetres and kilograms, write units = \"mm\" at its top"},
        {"an inch bore in a metric file", "units = \"mm\"\n[barrel]\nbore = 0.308\ncontour = [[0, 30], [660, 19]]\n"
         "steel = \"416R\"\n",
         "implausible for a rifle or pistol barrel: a bore of 0.308 mm (2.54 to 25.4 mm); the file is read in "
         "millimetres and kilograms (units = \"mm\"): if its numbers are inches and pounds, remove units = \"mm\""},
        {"a heavy bull barrel", "[barrel]\nbore = 0.3\ncontour = [[0, 2.9], [60, 2.9]]\nsteel = \"416R\"\n",
         "110.6 lb of steel (40 lb at most)"},
        {"a rifle barrel", GOOD_BARREL, ""},
        {"a solid rod", "[barrel]\nbore = 0\ncontour = [[0, 1.0], [24, 1.0]]\nsteel = \"416R\"\n", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        for (const char *format : {"text", "json"}) {
            const command_run run = analyze_text(c.text, {"--format", format});
            EXPECT_EQ(run.status, 0);
            // An empty expected warning means standard error must be completely empty, not merely
            // free of the warning text.
            if (c.warning.empty()) {
                EXPECT_EQ(run.errors, "");
            } else {
                // Every warning carries the "boreflex: warning: " prefix, which is checked apart
                // from the case's own text.
                EXPECT_NE(run.errors.find("boreflex: warning: "), std::string::npos) << run.errors;
                EXPECT_NE(run.errors.find(c.warning), std::string::npos) << run.errors;
            }
            if (std::string(format) == "json") {
                EXPECT_TRUE(nlohmann::json::accept(run.output));
            }
        }
    }
}

// Words where the file holds a word: "--set barrel.steel=4140" is the steel
// 4140, not the number; a quoted word or a table still reads as TOML.
TEST(AnalyzeCommand, AWordIsTakenForAWordWhereTheFileHoldsOne)
{
    // edited is the file as if the value had been written into it by hand. The --set run and the
    // edited file's run must print the very same report.
    const struct {
        std::vector<std::string> options;
        std::string edited;
    } cases[] = {
        {{"--set", "barrel.steel=4140"}, "[barrel]\nbore = 0.3\ncontour = [[0, 1.0], [24, 1.0]]\nsteel = \"4140\"\n"},
        {{"--set", "barrel.steel=\"4140\""}, "[barrel]\nbore = 0.3\ncontour = [[0, 1.0], [24, 1.0]]\nsteel = \"4140\"\n"},
        {{"--set", "supports.breech={ translational = 1e5, rotational = 1e6 }"},
         GOOD_BARREL + "[supports]\nbreech = { translational = 1e5, rotational = 1e6 }\n"},
        {{"--set", "supports.breech=pinned"}, GOOD_BARREL + "[supports]\nbreech = \"pinned\"\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.options[1]);
        // Both runs use the text format with its default options, so any difference in how the
        // override was read shows up in the printed report.
        const command_run set = analyze_text(GOOD_BARREL, c.options);
        // ASSERT rather than EXPECT here, so a failed override stops this case before its empty
        // output is compared.
        ASSERT_EQ(set.status, 0) << set.errors;
        EXPECT_EQ(set.output, analyze_text(c.edited).output);
    }
}

// An attachment given by its shape is the uniform cylinder worked out by
// hand: 1 lb, 6 in long, 2 in across and solid has J = (3 * 1 + 36) / 12 =
// 3.25 lb in^2, and hangs half its length, 3 in, past its point; with a
// 1 in bore, J = (3 * (1 + 0.25) + 36) / 12 = 3.3125.
TEST(AnalyzeCommand, AnAttachmentGivenByItsShapeIsAUniformCylinder)
{
    // shape gives the attachment by its dimensions; inertia gives the values the hand formula
    // above yields for that shape. In the third case, the overhang given as 1 replaces the default
    // of half the length, 3 in, while J stays 3.25.
    const struct {
        std::string shape, inertia;
    } cases[] = {
        {"length = 6\ndiameter = 2\n", "inertia = 3.25\noverhang = 3\n"},
        {"length = 6\ndiameter = 2\nbore = 1\n", "inertia = 3.3125\noverhang = 3\n"},
        {"length = 6\ndiameter = 2\noverhang = 1\n", "inertia = 3.25\noverhang = 1\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.shape);
        // Both runs are JSON and compared as whole strings, so the derived inertia must match the
        // written one to every digit printed.
        const command_run shaped = analyze_text(GOOD_BARREL + "[[attachment]]\nmass = 1\n" + c.shape, {"--format", "json"});
        const command_run given = analyze_text(GOOD_BARREL + "[[attachment]]\nmass = 1\n" + c.inertia, {"--format", "json"});
        ASSERT_EQ(shaped.status, 0) << shaped.errors;
        EXPECT_EQ(shaped.output, given.output);
    }
    // With its mass, its inertia goes: at mass 0 the barrel is bare.
    const command_run none = analyze_text(GOOD_BARREL + "[[attachment]]\nmass = 0\nlength = 6\ndiameter = 2\n",
                                          {"--format", "json"});
    const command_run bare = analyze_text(GOOD_BARREL + "[[attachment]]\nmass = 0\n", {"--format", "json"});
    ASSERT_EQ(none.status, 0) << none.errors;
    EXPECT_EQ(none.output, bare.output);
}

// The tube written as 400 contour points, collinear, is the plain tube, and
// its error is estimated whatever the mesh: never reported as zero.
TEST(AnalyzeCommand, TheErrorIsAlwaysEstimatedAndNeverZero)
{
    // 401 points from x = 0 to 24 in steps of 0.06. std::to_string prints six decimals, so i = 400
    // gives "24.000000" and the tube ends exactly where GOOD_BARREL does.
    std::string contour = "[[0, 1.0]";
    for (int i = 1; i <= 400; ++i) contour += ", [" + std::to_string(i * 0.06) + ", 1.0]";
    const std::string text = "[barrel]\nbore = 0.3\ncontour = " + contour + "]\nsteel = \"416R\"\n";
    // The reference is the two-point tube run with default options; its first three frequencies
    // are what every mesh below must reproduce.
    const nlohmann::json plain = nlohmann::json::parse(analyze_text(GOOD_BARREL, {"--format", "json"}).output);
    // Four meshes: the default, 50 elements, 3 elements, and 4 elements of degree 12. Each must
    // give a positive error estimate no larger than 1e-6.
    for (const std::vector<std::string> &options : {std::vector<std::string>{}, {"--elements", "50"}, {"--elements", "3"},
                                                    {"--elements", "4", "--degree", "12"}}) {
        std::vector<std::string> with_format = options;
        with_format.insert(with_format.end(), {"--format", "json"});
        const command_run run = analyze_text(text, with_format);
        ASSERT_EQ(run.status, 0) << run.errors;
        const nlohmann::json report = nlohmann::json::parse(run.output);
        EXPECT_GT(report["estimated_error"].get<double>(), 0);
        EXPECT_LE(report["estimated_error"].get<double>(), 1e-6);
        for (int i = 0; i < 3; ++i) {
            const double f = plain["modes"][i]["frequency"];
            // Relative agreement to 1e-7 across meshes shows that the 400 collinear points
            // describe the same tube as the two-point contour.
            EXPECT_NEAR(report["modes"][i]["frequency"].get<double>(), f, 1e-7 * f) << "mode " << i + 1;
        }
        // This run uses the text format. Its error line must never read as zero, which it would
        // with a zero estimate.
        EXPECT_EQ(analyze_text(text, options).output.find("within about 0.0e+00"), std::string::npos);
    }
}

TEST(AnalyzeCommand, JsonHasTheDocumentedKeys)
{
    const command_run run = run_command({"analyze", fs::path(EXAMPLES_DIR) / "suppressor.toml", "--format", "json",
                                         "--modes", "2"});
    ASSERT_EQ(run.status, 0) << run.errors;
    const nlohmann::json report = nlohmann::json::parse(run.output);
    for (const char *key : {"units", "theory", "elements", "estimated_error", "rigid_body_modes", "barrel", "modes"})
        EXPECT_TRUE(report.contains(key)) << key;
    for (const char *key : {"length", "mass", "attached_mass", "center_of_gravity"})
        EXPECT_TRUE(report["barrel"].contains(key)) << key;
    ASSERT_EQ(report["modes"].size(), 2u);
    for (const char *key : {"mode", "frequency", "period", "nodes", "muzzle", "shape"})
        EXPECT_TRUE(report["modes"][0].contains(key)) << key;
    // An exact comparison: the report must carry the attached mass as 0.9, not a value merely near
    // it.
    EXPECT_EQ(report["barrel"]["attached_mass"], 0.9);
    // Each point of a mode's shape is an array of three numbers.
    EXPECT_EQ(report["modes"][0]["shape"][0].size(), 3u);
    EXPECT_LE(report["estimated_error"].get<double>(), 1e-7);
}

TEST(AnalyzeCommand, TextReportsTheReferenceBarrelAsTheClassicDialogueDoes)
{
    // The Euler-Bernoulli theory is named explicitly, and standard error must stay empty, so no
    // plausibility warning appears for this barrel either.
    const command_run run = run_command({"analyze", fs::path(EXAMPLES_DIR) / "reference.toml", "--theory", "euler-bernoulli"});
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.errors, "");
    EXPECT_NE(run.output.find("50.52"), std::string::npos) << run.output;  // the dialogue's 50.52 Hz
}

// The suppressor barrel written in millimetres and kilograms: the same
// frequencies, its lengths and masses reported back in the file's units.
TEST(AnalyzeCommand, AMetricFileIsTheSameBarrelInOtherUnits)
{
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return from the enclosing function,
    // and this lambda has to return the parsed report.
    auto report = [](const char *file) {
        const command_run run = run_command({"analyze", fs::path(EXAMPLES_DIR) / file, "--format", "json"});
        EXPECT_EQ(run.status, 0) << run.errors;
        return nlohmann::json::parse(run.output);
    };
    const nlohmann::json inch = report("suppressor.toml"), mm = report("suppressor-mm.toml");
    EXPECT_EQ(mm["units"], "mm");
    // 660.4 mm is 26 in times 25.4, the suppressor barrel's length.
    EXPECT_NEAR(mm["barrel"]["length"].get<double>(), 660.4, 1e-9);
    // The attached mass comes back in kilograms: 0.9 lb times 0.45359237 kg per lb.
    EXPECT_NEAR(mm["barrel"]["attached_mass"].get<double>(), 0.9 * 0.45359237, 1e-9);
    // The centre of gravity is a position, so it scales by 25.4 from inches to millimetres.
    EXPECT_NEAR(mm["barrel"]["center_of_gravity"].get<double>(), 25.4 * inch["barrel"]["center_of_gravity"].get<double>(),
                1e-8);
    for (int i = 0; i < 3; ++i) {
        const double f = inch["modes"][i]["frequency"];
        // Frequencies do not depend on units, so they must agree to 1e-11 relative. The muzzle
        // slope, by contrast, is divided by 25.4 between the two files.
        EXPECT_NEAR(mm["modes"][i]["frequency"].get<double>(), f, 1e-11 * f);
        EXPECT_NEAR(mm["modes"][i]["muzzle"]["slope"].get<double>(),
                    inch["modes"][i]["muzzle"]["slope"].get<double>() / 25.4, 1e-10);
    }
    // The first node of mode 3 is a position along the barrel, so it scales by 25.4 like every
    // length.
    EXPECT_NEAR(mm["modes"][2]["nodes"][0].get<double>(), 25.4 * inch["modes"][2]["nodes"][0].get<double>(), 1e-8);
}

TEST(AnalyzeCommand, HelpAndVersionGoToStandardOutput)
{
    // Help and version are successful runs: status 0, text on standard output, and nothing on
    // standard error.
    for (const std::vector<std::string> &arguments :
         {std::vector<std::string>{"--help"}, {"--version"}, {"analyze", "--help"}}) {
        const command_run run = run_command(arguments);
        EXPECT_EQ(run.status, 0);
        EXPECT_NE(run.output, "");
        EXPECT_EQ(run.errors, "");
        // None of the three outputs may contain the text "(TOML, inches)".
        EXPECT_EQ(run.output.find("(TOML, inches)"), std::string::npos);
    }
    // The help for analyze must include the entry describing the nodes of a mode.
    EXPECT_NE(run_command({"analyze", "--help"}).output.find("nodes       points of the barrel"), std::string::npos);
}

}  // namespace

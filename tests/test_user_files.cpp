// What the commands do to a user's files: outputs never replace an input or
// each other, are replaced whole or not at all, and a sweep stopped by a
// signal keeps, in order, every design it finished.
#include "run_harness.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Copied into each test's folder as rv.toml or passed directly; the original is what the copies
// are checked against afterwards.
const fs::path SUPPRESSOR = fs::path(EXAMPLES_DIR) / "suppressor.toml";

// The names of a folder's direct entries, without recursion. A set is used so comparisons ignore
// listing order.
std::set<std::string> files_in(const fs::path &folder)
{
    std::set<std::string> names;
    for (const auto &entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

// A folder holding the user's barrel file and design table.
fs::path user_folder()
{
    // rv.toml is a copy of the example barrel and d.csv a two-design table, so a test can check
    // both after a run against SUPPRESSOR and the literal.
    const fs::path folder = make_scratch_folder();
    fs::copy_file(SUPPRESSOR, folder / "rv.toml");
    write_text(folder / "d.csv", "length\n26\n24\n");
    return folder;
}

TEST(UserFiles, AnOutputThatIsAnInputOrTheOtherOutputIsRefusedBeforeAnythingIsComputed)
{
    const struct {
        const char *name;
        std::vector<std::string> arguments;
        std::string message;
    } cases[] = {
        {"analyze over its barrel", {"analyze", "rv.toml", "--output", "rv.toml"},
         "--output rv.toml is the same file as the barrel file rv.toml"},
        {"sweep over its barrel, spelt otherwise",
         {"sweep", "rv.toml", "--vary", "length=24:26:1", "--output", "./rv.toml"}, "the barrel file rv.toml"},
        {"plot over the barrel", {"sweep", "rv.toml", "--vary", "length=24:26:1", "--plot", "../{folder}/rv.toml"},
         "--plot"},
        {"batch over its table", {"batch", "rv.toml", "d.csv", "--output", "d.csv"}, "the design table d.csv"},
        {"plot over the output", {"analyze", "rv.toml", "--output", "a", "--plot", "./a"},
         "--plot ./a is the same file as --output a"},
        {"through a symbolic link", {"analyze", "rv.toml", "--output", "link.toml"}, "the barrel file rv.toml"},
        {"through a hard link", {"analyze", "rv.toml", "--output", "hard.toml"}, "the barrel file rv.toml"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = user_folder();
        // Both links lead to rv.toml, the symbolic one by a relative target, so link.toml and
        // hard.toml are other names for the barrel file. They are made in every case.
        fs::create_symlink("rv.toml", folder / "link.toml");
        fs::create_hard_link(folder / "rv.toml", folder / "hard.toml");
        std::vector<std::string> arguments = c.arguments;
        // "{folder}" (8 characters) becomes the scratch folder's own name, so
        // "../{folder}/rv.toml" climbs out of the folder and back in to the same file.
        for (std::string &argument : arguments)
            if (const std::size_t at = argument.find("{folder}"); at != std::string::npos)
                argument.replace(at, 8, folder.filename().string());
        // Taken after the links are made, so only a file the run leaves behind would make the
        // listings differ.
        const auto before = files_in(folder);
        const command_run run = run_command(arguments, folder);
        // Status 2 with empty output, both inputs unchanged and no new file show the refusal came
        // before any design was computed or any output was left.
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.output, "");
        EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
        EXPECT_EQ(read_text(folder / "rv.toml"), read_text(SUPPRESSOR));
        EXPECT_EQ(read_text(folder / "d.csv"), "length\n26\n24\n");
        EXPECT_EQ(files_in(folder), before);
    }
}

TEST(UserFiles, ADashIsStandardOutput)
{
    const fs::path folder = user_folder();
    const command_run run = run_command({"analyze", "rv.toml", "--output", "-"}, folder);
    ASSERT_EQ(run.status, 0) << run.errors;
    // "-" must give the same standard output as no --output at all, and create no file named "-".
    EXPECT_EQ(run.output, run_command({"analyze", "rv.toml"}, folder).output);
    EXPECT_FALSE(fs::exists(folder / "-"));
}

TEST(UserFiles, AFullDiskGivesTheSystemsReasonAndStatusTwo)
{
    // Writes to /dev/full fail with ENOSPC. The message must carry the path and the system's text
    // for that error, with status 2.
    const command_run run = run_command({"analyze", SUPPRESSOR, "--output", "/dev/full"});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.errors.find("/dev/full: could not be written: No space left on device"), std::string::npos)
        << run.errors;
}

// A write that fails half-way (here at a file-size limit, as on a full
// disk) leaves the old file as it was and no temporary file beside it.
TEST(UserFiles, AWriteThatFailsLeavesTheOldFileWhole)
{
    for (const char *format : {"csv", "json"}) {
        SCOPED_TRACE(format);
        const fs::path folder = user_folder();
        write_text(folder / "out.txt", "the results of last week\n");
        // In the subshell, ulimit -f caps the size of files written. trap '' XFSZ ignores the
        // signal sent at that cap, so the write fails with EFBIG rather than killing the process.
        // exec makes the tool the subshell, so its exit status comes back. The sweep of 1001
        // designs is expected to pass the cap.
        const std::string command = "cd " + folder.string() + " && (ulimit -f 8; trap '' XFSZ; exec " + BOREFLEX_EXE +
                                    " sweep rv.toml --vary 'attachment[0].mass=0:1:0.001' --format " + format +
                                    " --output out.txt) 2>errors.txt";
        const int status = std::system(command.c_str());
        // std::system returns a wait status, so WEXITSTATUS extracts the exit code.
        EXPECT_EQ(WEXITSTATUS(status), 2);
        EXPECT_NE(read_text(folder / "errors.txt").find("out.txt: could not be written: File too large"),
                  std::string::npos)
            << read_text(folder / "errors.txt");
        EXPECT_EQ(read_text(folder / "out.txt"), "the results of last week\n");
        // Exactly these four names: no temporary file from the failed write may remain.
        EXPECT_EQ(files_in(folder), (std::set<std::string>{"rv.toml", "d.csv", "out.txt", "errors.txt"}));
    }
}

// Ctrl+C or SIGTERM in the middle of a long sweep: the designs finished
// before it are written, in order and each whole, and the status tells
// which signal it was.
TEST(UserFiles, ASignalMidSweepKeepsTheDesignsFinishedInOrder)
{
    // Each case pairs a signal with the expected status, 128 plus the signal number (2 for SIGINT,
    // 15 for SIGTERM), an output format and the start of the message.
    const struct {
        int signal_number, status;
        const char *format, *said;
    } cases[] = {
        {SIGINT, 130, "csv", "stopped by Ctrl+C: "},
        {SIGTERM, 143, "csv", "stopped by SIGTERM: "},
        {SIGINT, 130, "json", "stopped by Ctrl+C: "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.said + std::string(c.format));
        const fs::path folder = user_folder();
        // 0 to 1.99999 in steps of 0.00001 is 200000 designs, mass i * 0.00001 for i from 0. The
        // signal is sent after 600 ms, while the sweep is still running.
        const command_run run = run_command_interrupted(
            {"sweep", "rv.toml", "--vary", "attachment[0].mass=0:1.99999:0.00001", "--format", c.format, "--output",
             "out.txt"},
            folder, c.signal_number, std::chrono::milliseconds(600));
        EXPECT_EQ(run.status, c.status) << run.errors;
        const std::size_t at = run.errors.find(c.said);
        ASSERT_NE(at, std::string::npos) << run.errors;
        std::size_t digits = 0;
        // The count after the message is parsed, and digits marks where the rest of the line must
        // begin.
        const std::size_t written = std::stoul(run.errors.substr(at + std::strlen(c.said)), &digits);
        EXPECT_EQ(run.errors.substr(at + std::strlen(c.said) + digits), " of 200000 designs written to out.txt\n");
        EXPECT_GT(written, 0u);
        EXPECT_LT(written, 200000u);
        const std::string text = read_text(folder / "out.txt");
        std::vector<double> masses;
        if (std::string(c.format) == "csv") {
            std::istringstream lines(text);
            std::string line;
            std::getline(lines, line);
            EXPECT_EQ(line, "attachment[0].mass,f1,f2,f3,error");
            while (std::getline(lines, line)) {
                // Four commas mean five fields in every line, so no row is cut short.
                EXPECT_EQ(std::count(line.begin(), line.end(), ','), 4) << line;
                masses.push_back(std::stod(line));
            }
            // The file ends in a newline, so the last row is complete as well.
            EXPECT_EQ(text.back(), '\n');
        } else {
            // Only a closed JSON array parses, so a half-written file would fail here.
            const nlohmann::json rows = nlohmann::json::parse(text);  // whole: it parses
            for (const auto &row : rows) {
                EXPECT_EQ(row["modes"].size(), 3u);
                masses.push_back(row["attachment[0].mass"]);
            }
        }
        ASSERT_EQ(masses.size(), written);
        // The i-th row must hold mass i * 0.00001: no design is skipped, repeated or out of order.
        for (std::size_t i = 0; i < masses.size(); ++i) ASSERT_NEAR(masses[i], i * 1e-5, 1e-12) << "row " << i;
        // Only the two inputs and the output are present; no temporary file is left.
        EXPECT_EQ(files_in(folder), (std::set<std::string>{"rv.toml", "d.csv", "out.txt"}));
    }
}

// Rows go out as they are finished: a long sweep holds no more in memory
// than a short one. Two hundred thousand designs, which kept in memory took
// over 120 MB as CSV and gigabytes as JSON, stay under 64 MB.
TEST(UserFiles, MemoryDoesNotGrowWithTheNumberOfDesigns)
{
#if defined(BOREFLEX_SANITIZED)
    GTEST_SKIP() << "the sanitizers keep freed memory in quarantine";
#endif
    for (const char *format : {"csv", "json"}) {
        SCOPED_TRACE(format);
        const fs::path folder = user_folder();
        // 200000 designs with one mode and euler-bernoulli, written to a file named out.
        const command_run run = run_command({"sweep", "rv.toml", "--vary", "attachment[0].mass=0:1.99999:0.00001",
                                             "--theory", "euler-bernoulli", "--modes", "1", "--format", format, "--output", "out"},
                                            folder);
        ASSERT_EQ(run.status, 0) << run.errors;
        // At least 20 bytes per design must reach the file, so the run really wrote all its rows.
        EXPECT_GT(fs::file_size(folder / "out"), 200000u * 20);
        std::printf("peak resident memory, %s: %ld kB\n", format, run.peak_memory_kb);
        // peak_memory_kb comes from the harness; 64 * 1024 kB is 64 MB. The printed figure is only
        // for the log.
        EXPECT_LT(run.peak_memory_kb, 64 * 1024);
    }
}

TEST(UserFiles, FailedDesignsAreCountedOnStandardError)
{
    const fs::path folder = user_folder();
    // Bores 0.3:1.5:0.3 give 0.3, 0.6, 0.9, 1.2 and 1.5, of which three are expected to fail.
    const command_run csv = run_command({"sweep", "rv.toml", "--vary", "barrel.bore=0.3:1.5:0.3", "--modes", "1"}, folder);
    EXPECT_EQ(csv.status, 1);
    EXPECT_NE(csv.errors.find("3 of 5 designs failed; the error column says why"), std::string::npos) << csv.errors;
    const command_run json = run_command(
        {"sweep", "rv.toml", "--vary", "barrel.bore=0.3:1.5:0.3", "--modes", "1", "--format", "json"}, folder);
    // The JSON run must count the same failures, its message naming a field rather than a column;
    // only the message is checked here.
    EXPECT_NE(json.errors.find("3 of 5 designs failed; the error field says why"), std::string::npos) << json.errors;
}

}  // namespace

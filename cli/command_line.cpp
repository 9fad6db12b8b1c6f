/*
 * Runs the program's command line, dispatching to analyze, sweep, batch or shot. It first catches
 * a misspelt command, then lets CLI11 fill one shared request from the chosen subcommand's options
 * and calls the matching runner. Each runner reads the barrel file as a template, applies the
 * --set overrides, runs the modal analysis or the shot simulation, and writes reports through
 * output_file objects that are committed only after their content is written. Sweeps and batches
 * share run_designs_and_write, which streams each design's outcome through a design_writer. A
 * file_error becomes exit 2, and an invalid_barrel becomes exit 1 with the faulty field's place in
 * the file when it can be found.
 */
#include "cli/command_line.h"

#include "formats/analysis_report.h"
#include "formats/barrel_file.h"
#include "cli/designs.h"
#include "cli/interrupt.h"
#include "cli/output_file.h"
#include "formats/shot_report.h"
#include "cli/svg_plots.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <iostream>
#include <limits>

namespace cli {

using namespace formats;

namespace {

// Exit statuses as the footer lists them; a run stopped by a signal returns 128 plus the signal
// number instead.
constexpr int EXIT_DONE = 0;
constexpr int EXIT_BARREL = 1;
constexpr int EXIT_USAGE = 2;

// The words unknown_command accepts and measures misspellings against, so this list must match the
// subcommands added in run_command_line; the first entry is the starting guess for the nearest.
const char *const COMMANDS[] = {"analyze", "sweep", "batch", "shot"};

// The one error reporter of the commands: a line on standard error.
int report_error(int status, const std::string &message)
{
    std::cerr << "boreflex: " << message << "\n";
    // Returning the status lets callers write return report_error(...); run_designs_and_write
    // passes 0 and ignores the result.
    return status;
}

void warn(const std::string &message) { std::cerr << "boreflex: warning: " << message << "\n"; }

// All four subcommands bind their options to this one request; a field the parsed subcommand does
// not register keeps its default, so shot leaves modes at 3.
struct request {
    std::string file;
    int modes = 3;
    std::string format;
    std::string theory;
    // 0 for elements and degree means the program chooses, as the help text says; the Range checks
    // keep an explicitly given value from being 0.
    int elements = 0;
    int degree = 0;
    std::vector<std::string> overrides;
    std::string plot, output;
    std::vector<std::string> varied;  // sweep
    std::string designs;              // batch
    bool shot = false;                // sweep and batch: shots rather than modes
};

std::vector<override_value> overrides_of(const request &r)
{
    std::vector<override_value> overrides;
    // Any error from parse_override is not caught here and reaches the caller.
    for (const std::string &text : r.overrides) overrides.push_back(parse_override(text));
    return overrides;
}

analysis::analysis_options options_of(const request &r, const barrel_file &file, bool shapes)
{
    analysis::analysis_options options;
    options.modes = r.modes;
    options.elements = r.elements;
    options.degree = r.degree;
    options.shapes = shapes;
    // The file's theory, or Timoshenko when it gives none, is overridden by --theory; an empty
    // r.theory matches neither comparison, so the file's choice stands.
    options.theory = file.theory.value_or(analysis::beam_theory::timoshenko);
    if (r.theory == "timoshenko") options.theory = analysis::beam_theory::timoshenko;
    if (r.theory == "euler-bernoulli") options.theory = analysis::beam_theory::euler_bernoulli;
    return options;
}

// The barrel file with the --set overrides, its implausible sizes warned of.
barrel_file read_with_overrides(const barrel_template &base, const request &r)
{
    const barrel_file file = base.with(overrides_of(r));
    // Warnings are prefixed with the template's name and never stop the run.
    for (const std::string &warning : unit_warnings(file)) warn(base.name() + ": " + warning);
    return file;
}

int run_analyze(const request &r)
{
    // The output paths are checked before the file is read or analysed, so a problem with them is
    // reported without running the analysis.
    check_outputs({{"the barrel file", r.file}}, {{"--output", r.output}, {"--plot", r.plot}});
    const barrel_template base = barrel_template::read(r.file);
    const barrel_file file = read_with_overrides(base, r);
    // analyze passes true for mode shapes, which the plot and reports draw on; sweeps ask for them
    // only with JSON output.
    const analysis::analysis_result result = analysis::analyze(file.barrel, options_of(r, file, true));
    // Both files complete before either takes its name.
    std::optional<output_file> plot;
    if (!r.plot.empty()) {
        plot.emplace(r.plot);
        plot->write(barrel_plot(file.barrel, result, file.units));
    }
    output_file out(r.output);
    out.write(r.format == "json" ? json_report(result, file.units) : text_report(result, file.units));
    // Both commits come after both writes, so an exception during either write reaches neither
    // commit.
    if (plot) plot->commit();
    out.commit();
    return EXIT_DONE;
}

int run_shot(const request &r)
{
    check_outputs({{"the barrel file", r.file}}, {{"--output", r.output}, {"--plot", r.plot}});
    const barrel_template base = barrel_template::read(r.file);
    const barrel_file file = read_with_overrides(base, r);
    // Checked before *file.rifle and *file.load are dereferenced below; the file path is passed
    // for its message.
    require_shot_tables(file, r.file);
    analysis::shot_options options;
    // Only the theory carries over from the analysis options; the shot options keep their other
    // defaults.
    options.theory = options_of(r, file, false).theory;
    const analysis::shot_result result = analysis::simulate_shot(file.barrel, *file.rifle, *file.load, options);
    std::optional<output_file> plot;
    if (!r.plot.empty()) {
        plot.emplace(r.plot);
        plot->write(shot_plot(result, file.barrel.bore));
    }
    output_file out(r.output);
    out.write(r.format == "json" ? shot_json_report(result) : shot_text_report(result, file.units));
    if (plot) plot->commit();
    out.commit();
    return EXIT_DONE;
}

// A sweep's plot keeps every design's frequencies; past this many designs
// no plot could show them apart.
constexpr std::size_t MOST_PLOTTED_DESIGNS = 1000000;

// What sweeps and batches share: run the designs, write them as they are
// finished, and say 1 if any of them failed; a signal stops the run between
// designs, and what was finished is written.
int run_designs_and_write(const request &r, const barrel_template &base, design_source &designs,
                          const std::string &where,
                          const std::vector<varied_path> *plotted)
{
    // The common overrides are parsed once and given to every design, whose own values are added
    // after them.
    const std::vector<override_value> common = overrides_of(r);
    const barrel_file file = read_with_overrides(base, r);  // the errors of the file and --set first
    // A shot run needs the file's [rifle] and [load] tables, checked once here rather than failing
    // design by design.
    if (r.shot) require_shot_tables(file, r.file);
    // The first design's paths are checked so that a wrong path stops the run as a usage error;
    // next() consumes that design, so rewind() returns the source to its start.
    if (designs.count() > 0) {
        design first = designs.next();
        check_paths(base, common, first, where);
        designs.rewind();
    } else {
        // An empty table or grid still has its paths checked, each given the text "0" and no
        // number.
        design header_only;
        for (const std::string &path : designs.paths()) header_only.values.push_back({path, "0", std::nullopt});
        check_paths(base, common, header_only, where);
    }
    const bool json = r.format == "json";
    // Only a sweep passes plotted paths; batch passes nullptr and never plots.
    const bool plotting = plotted && !r.plot.empty();
    // The count is checked before any output file is opened.
    if (plotting && designs.count() > MOST_PLOTTED_DESIGNS)
        throw file_error("--plot draws at most a million designs; this sweep has " + std::to_string(designs.count()));

    std::optional<output_file> plot;
    if (plotting) plot.emplace(r.plot);
    output_file out(r.output);
    // The design_writer writes its CSV header at construction, then one row per finished design,
    // so the rows finished before a signal are still in the output.
    design_writer writer(out, json, designs.paths(), r.modes, file.units, r.shot);
    std::vector<double> frequencies;  // design by design, r.modes each; NaN where a design failed
    std::size_t failed = 0;
    // The third argument asks for mode shapes only when the output is JSON.
    const analysis::analysis_options options = options_of(r, file, json);
    std::optional<analysis::shot_options> shot;
    if (r.shot) {
        shot.emplace();
        shot->theory = options.theory;
        // Each design's shot reports only summary values, so no time history is asked for.
        shot->history = false;
    }
    // Each design adds this many values to frequencies: one compensation for shots, else r.modes
    // frequencies; two designs of 3 modes give 6 values.
    const int columns = r.shot ? 1 : r.modes;  // plotted a design
    // Stays on until both files are committed below.
    stop_gracefully(true);
    const std::size_t written =
        run_designs(base, common, designs, options, shot, true, [&](const design &d, const design_outcome &o) {
            writer.add(d, o);
            if (o.failed()) ++failed;
            if (plotting)
                for (int i = 0; i < columns; ++i)
                    frequencies.push_back(o.result ? o.result->modes[i].frequency
                                          : o.shot ? o.shot->compensation
                                                   : std::numeric_limits<double>::quiet_NaN());
        });
    writer.finish();
    if (plot) {
        std::vector<std::string> labels;
        for (const varied_path &v : *plotted) labels.push_back(describe_path(v.path, file));
        // The shot plot draws a reference line at compensation 1, labelled full compensation.
        if (r.shot)
            plot->write(sweep_plot(*plotted, labels, frequencies, {"compensation"}, file.units, "Compensation",
                                   plotted_line{1, "full compensation"}));
        else
            plot->write(sweep_plot(*plotted, labels, frequencies, frequency_labels(r.modes), file.units, "Frequencies"));
        plot->commit();
    }
    out.commit();
    stop_gracefully(false);
    // Reported after the files are committed; the status is 128 plus the signal number, 130 for
    // SIGINT (2) and 143 for SIGTERM (15), as the footer says.
    if (const int signal_number = interruption()) {
        report_error(0, std::string("stopped by ") + (signal_number == SIGINT ? "Ctrl+C" : "SIGTERM") + ": " +
                            std::to_string(written) + " of " + std::to_string(designs.count()) +
                            " designs written to " + out.name());
        return 128 + signal_number;
    }
    // Failed designs do not stop the run; their rows carry the error and the status becomes 1.
    if (failed > 0) {
        report_error(0, std::to_string(failed) + " of " + std::to_string(written) + " designs failed; the error " +
                            (json ? "field" : "column") + " says why");
        return EXIT_BARREL;
    }
    return EXIT_DONE;
}

int run_sweep(const request &r)
{
    check_outputs({{"the barrel file", r.file}}, {{"--output", r.output}, {"--plot", r.plot}});
    const barrel_template base = barrel_template::read(r.file);
    std::vector<varied_path> varied;
    for (const std::string &text : r.varied) varied.push_back(parse_vary(text));
    // The grid size is multiplied in double so that large step counts cannot overflow before the
    // ten-million check; three --vary of 1001 values each give about 1.003e9 and are refused.
    double count = 1;
    for (const varied_path &v : varied) count *= static_cast<double>(v.count);
    if (count > 1e7) throw file_error("the --vary grid has " + number_text(count) + " designs, more than ten million");
    // A plot has one or two axes of varied values, so a third --vary with --plot is refused before
    // any design runs.
    if (!r.plot.empty() && varied.size() > 2)
        throw file_error("--plot draws a sweep of one or two --vary, not " + std::to_string(varied.size()));
    sweep_grid grid(varied);
    // check_paths puts "--vary " before a faulty path in its error; the varied paths go along to
    // label the plot.
    return run_designs_and_write(r, base, grid, "--vary ", &varied);
}

int run_batch(const request &r)
{
    check_outputs({{"the barrel file", r.file}, {"the design table", r.designs}}, {{"--output", r.output}});
    const barrel_template base = barrel_template::read(r.file);
    design_table table(r.designs);
    // Path errors name the design table and its header line, for example designs.csv:1: followed
    // by the path.
    return run_designs_and_write(r, base, table, r.designs + ":" + std::to_string(table.header_line()) + ": ", nullptr);
}

// The options every command that analyses takes.
void add_analysis_options(CLI::App *command, request &r)
{
    // The subcommand passed in binds all six options to the shared request.
    command->add_option("--modes", r.modes, "Elastic modes to report (default 3)")->check(CLI::Range(1, 50));
    command->add_option("--theory", r.theory, "Beam theory, overriding the file's (default timoshenko)")
        ->check(CLI::IsMember({"euler-bernoulli", "timoshenko"}));
    command->add_option("--elements", r.elements, "Elements of the mesh (default: the program chooses, for 1e-7)")
        ->check(CLI::Range(1, 256));
    command->add_option("--degree", r.degree, "Degree of the elements' polynomials (default: the program chooses)")
        ->check(CLI::Range(5, 12));
    // --set may be repeated; each occurrence appends to r.overrides.
    command->add_option("--set", r.overrides, "Override one value of the file: PATH=VALUE");
    command->add_option("--output", r.output, "Write the results to this file (- or none: standard output)");
}

// The number of single-letter edits that turn a into b.
std::size_t edit_distance(const std::string &a, const std::string &b)
{
    // Levenshtein distance kept in one row: row[j] holds the distance between the first i letters
    // of a and the first j of b, and diagonal keeps the previous row's row[j-1]; "sweap" against
    // "sweep" gives 1.
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            // The three choices are deleting from a, inserting into a, and substituting, which is
            // free when the letters match.
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// A first argument that names no command, said plainly with the nearest one.
std::optional<std::string> unknown_command(int argc, char **argv)
{
    // No arguments, or a first argument starting with a dash such as --help, is left to CLI11.
    if (argc < 2 || argv[1][0] == '-') return std::nullopt;
    const std::string word = argv[1];
    const char *nearest = COMMANDS[0];
    for (const char *command : COMMANDS) {
        if (word == command) return std::nullopt;
        // Only a strictly smaller distance replaces nearest, so a tie keeps the earlier command.
        if (edit_distance(word, command) < edit_distance(word, nearest)) nearest = command;
    }
    std::string message = "unknown command \"" + excerpt(word) + "\"";
    // Within 3 edits the nearest is suggested, so "sweap" gets "did you mean sweep?"; beyond that
    // the message ends with a full stop.
    message += edit_distance(word, nearest) <= 3 ? "; did you mean " + std::string(nearest) + "?" : std::string(".");
    return message + " The commands are analyze, sweep, batch and shot; with no arguments, the classic dialogue "
                     "(see boreflex --help).";
}

const char *const FILE_HELP = "Barrel file (TOML; inches and pounds, or millimetres and kilograms with units = \"mm\")";

const char *const FOOTER = R"(
The barrel file is described in docs/barrel-file.md. In the reports:
  x           distance from the breech face (where the barrel meets the
              receiver), towards the muzzle.
  muzzle slope  the mode shape's slope at the muzzle, per unit of length
              (per inch, or per mm), with the shape scaled so that its
              largest displacement is 1: how much the muzzle tips as the
              mode swings, compared with the other modes.
  nodes       points of the barrel that a mode leaves still. A tuner or a
              sight at a node of a mode does not feel that mode, and barely
              changes it; "none" means the mode has no still point between
              the breech and the muzzle.
Exit status: 0 done; 1 a barrel that cannot exist, or a design that failed;
2 a file or an option that cannot be used; 130 (143) Ctrl+C (SIGTERM).)";

}  // namespace

int run_command_line(int argc, char **argv)
{
    if (const auto message = unknown_command(argc, argv)) return report_error(EXIT_USAGE, *message);

    CLI::App app{"boreflex: bending vibration of rifle barrels. With no arguments, the classic dialogue."};
    app.set_version_flag("--version", std::string("boreflex ") + BOREFLEX_VERSION);
    app.require_subcommand(1);
    app.allow_windows_style_options(false);  // "/path/to/barrel.toml" is a file, not an option
    app.footer(FOOTER);

    // One request serves all four subcommands; require_subcommand(1) means only one of them is
    // parsed and fills it.
    request r;
    CLI::App *analyze = app.add_subcommand("analyze", "Modal analysis of the barrel described in a barrel file");
    analyze->add_option("FILE", r.file, FILE_HELP)->required();
    add_analysis_options(analyze, r);
    analyze->add_option("--format", r.format, "text (default) or json")->check(CLI::IsMember({"text", "json"}));
    analyze->add_option("--plot", r.plot, "Draw the barrel and its mode shapes into this SVG file");
    analyze->footer(FOOTER);

    CLI::App *sweep = app.add_subcommand("sweep", "Frequencies over a grid of designs made from one barrel file");
    sweep->add_option("FILE", r.file, FILE_HELP)->required();
    sweep->add_option("--vary", r.varied, "PATH=FROM:TO:STEP; several make a grid, the first varying slowest")
        ->required();
    add_analysis_options(sweep, r);
    sweep->add_flag("--shot", r.shot, "Shots rather than modes, from the file's [rifle] and [load]; with --plot, "
                                      "the compensation against the varied value (a tuner chart)");
    sweep->add_option("--format", r.format, "csv (default) or json")->check(CLI::IsMember({"csv", "json"}));
    sweep->add_option("--plot", r.plot, "Draw the frequencies against the varied values into this SVG file");

    CLI::App *batch = app.add_subcommand("batch", "Frequencies of designs listed in a CSV file");
    batch->add_option("FILE", r.file, FILE_HELP)->required();
    batch->add_option("DESIGNS", r.designs, "CSV (comma or semicolon): a header of paths, one design a row")
        ->required();
    add_analysis_options(batch, r);
    batch->add_flag("--shot", r.shot, "Shots rather than modes, from the file's [rifle] and [load]");
    batch->add_option("--format", r.format, "csv (default) or json")->check(CLI::IsMember({"csv", "json"}));

    CLI::App *shot = app.add_subcommand("shot", "The muzzle's motion while the bullet is in the bore: launch angle "
                                                "and compensation, from the file's [rifle] and [load]");
    // shot takes no --modes, --elements or --degree; of the analysis options it registers only
    // --theory, --set and --output.
    shot->add_option("FILE", r.file, FILE_HELP)->required();
    shot->add_option("--theory", r.theory, "Beam theory, overriding the file's (default timoshenko)")
        ->check(CLI::IsMember({"euler-bernoulli", "timoshenko"}));
    shot->add_option("--set", r.overrides, "Override one value of the file: PATH=VALUE");
    shot->add_option("--format", r.format, "text (default) or json")->check(CLI::IsMember({"text", "json"}));
    shot->add_option("--output", r.output, "Write the results to this file (- or none: standard output)");
    shot->add_option("--plot", r.plot, "Draw the muzzle's and the rifle's angles and the breech pressure against "
                                       "time into this SVG file");

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp &e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion &e) {
        return app.exit(e);
    } catch (const CLI::ParseError &e) {
        return report_error(EXIT_USAGE, e.what() + std::string(" (see boreflex --help)"));
    }

    // Installed only after parsing succeeds, so help, version and usage errors end before it.
    install_interrupt_handlers();
    try {
        // require_subcommand(1) makes one of these parsed; the final return is reached only if
        // none is.
        if (analyze->parsed()) return run_analyze(r);
        if (sweep->parsed()) return run_sweep(r);
        if (batch->parsed()) return run_batch(r);
        if (shot->parsed()) return run_shot(r);
    } catch (const file_error &e) {
        return report_error(EXIT_USAGE, e.what());
    } catch (const analysis::invalid_barrel &e) {
        // Where the file holds the value at fault, its line and column,
        // unless --set replaced it.
        std::string where = r.file;
        bool overridden = false;
        // A --set counts as replacing the faulty field when the field starts with its PATH, the
        // text before '='; --set length=20 covers a field named length.
        for (const std::string &o : r.overrides) overridden = overridden || e.field().rfind(o.substr(0, o.find('=')), 0) == 0;
        if (!e.field().empty() && !overridden) {
            // The file is read again only to find the field's line and column; if that read fails,
            // the bare file path is kept.
            try {
                where = barrel_template::read(r.file).where(e.field());
            } catch (const file_error &) {
            }
        }
        return report_error(EXIT_BARREL, where + ": " + e.what());
    }
    return EXIT_USAGE;
}

}  // namespace cli

#include "cli/designs.h"

#include "formats/shot_report.h"

#include "cli/interrupt.h"
#include "formats/json_modes.h"
#include "platform/console.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <omp.h>
#include <set>
#include <sstream>

namespace cli {

using namespace formats;

namespace {

// A bar on standard error, drawn from one thread only, at most ten times a
// second, and only once the run has taken half a second.
class progress_bar {
public:
    progress_bar(bool wanted, std::size_t total) : wanted_(wanted && standard_error_is_terminal()), total_(total) {}

    void update(std::size_t done)
    {
        if (!wanted_) return;
        const auto now = std::chrono::steady_clock::now();
        if (now - start_ < std::chrono::milliseconds(500) || now - drawn_ < std::chrono::milliseconds(100)) return;
        drawn_ = now;
        constexpr int WIDTH = 40;
        const int filled = static_cast<int>(WIDTH * done / total_);
        std::fprintf(stderr, "\r [%.*s%*s] %3d%%  %zu of %zu designs", filled,
                     "########################################", WIDTH - filled, "",
                     static_cast<int>(100 * done / total_), done, total_);
        std::fflush(stderr);
        shown_ = true;
    }

    ~progress_bar()
    {
        if (shown_) std::fprintf(stderr, "\r%*s\r", 80, "");
    }

private:
    bool wanted_, shown_ = false;
    std::size_t total_;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now(), drawn_{};
};

// A design's barrel: its numbers set in the barrel read once with the
// --set overrides, or, for a path that cannot be set so, the file read
// again with all of them. A metric file's barrel that cannot exist is read
// again too, for a message in its own units.
design_outcome run_design(const barrel_template &base, const barrel_file &prepared,
                          const std::vector<override_value> &common, const design &d,
                          const analysis::analysis_options &options,
                          const std::optional<analysis::shot_options> &shot = std::nullopt)
{
    design_outcome outcome;
    auto read_again = [&] {
        std::vector<override_value> values = common;
        values.insert(values.end(), d.values.begin(), d.values.end());
        return base.with(values);
    };
    try {
        barrel_file file = prepared;
        std::optional<double> length;
        bool set = true;
        for (const override_value &v : d.values) {
            if (v.path == "length" && v.number) length = *v.number;
            else set = set && v.number && set_number(file, v.path, *v.number);
            if (!set) break;
        }
        if (!set) {
            file = read_again();
        } else if (length) {
            try {
                file.barrel = analysis::cut_to_length(file.barrel, to_program_units(*length, quantity::length, file.units));
            } catch (const analysis::invalid_barrel &) {
                if (file.units != unit_system::inch) file = read_again();
                throw;
            }
        }
        try {
            if (shot) {
                require_shot_tables(file, base.name());
                outcome.shot = analysis::simulate_shot(file.barrel, *file.rifle, *file.load, *shot);
            } else {
                outcome.result = analysis::analyze(file.barrel, options);
            }
        } catch (const analysis::invalid_barrel &) {
            if (set && file.units != unit_system::inch) read_again();
            throw;
        }
    } catch (const std::exception &e) {
        outcome.error = e.what();
    }
    return outcome;
}

// A number as a design gives it; why not, when it is none.
std::optional<double> read_number(std::string text, char decimal, std::string &why)
{
    if (decimal == ',' && std::count(text.begin(), text.end(), ',') == 1) text[text.find(',')] = '.';
    double value = 0;
    const char *first = text.data(), *last = text.data() + text.size();
    if (first != last && *first == '+') ++first;
    auto [end, error] = std::from_chars(first, last, value);
    if (end == last && error == std::errc::result_out_of_range) {
        why = "is too large or too small for a double";
        return std::nullopt;
    }
    if (first == last || end != last || error != std::errc() || !std::isfinite(value)) {
        why = "\"" + excerpt(text) + "\" is not a number";
        return std::nullopt;
    }
    return value;
}

// A CSV field: quoted when it holds a comma, a quote or a line break.
std::string csv_field(const std::string &text)
{
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

// The fields of one line, trimmed; nothing when a quote is left open, as it
// is when a quoted field would go on past the line's end.
std::optional<std::vector<std::string>> split_line(const std::string &line, char separator)
{
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') fields.back() += '"', ++i;
            else if (c == '"') quoted = false;
            else fields.back() += c;
        } else if (c == '"') {
            quoted = true;
        } else if (c == separator) {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    if (quoted) return std::nullopt;
    for (std::string &field : fields) {
        const std::size_t first = field.find_first_not_of(" \t"), last = field.find_last_not_of(" \t");
        field = first == std::string::npos ? std::string() : field.substr(first, last - first + 1);
    }
    return fields;
}

// The next line, without the line end (LF or CRLF) and, on the first line,
// without a UTF-8 byte-order mark.
bool next_line(std::istream &in, std::string &line, int &number)
{
    if (!std::getline(in, line)) return false;
    if (++number == 1 && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

bool blank(const std::string &line) { return line.find_first_not_of(" \t") == std::string::npos; }

}  // namespace

std::string number_text(double value)
{
    char text[32];
    auto [end, error] = std::to_chars(text, text + sizeof text, value);
    (void)error;
    return std::string(text, end);
}

std::size_t run_designs(const barrel_template &base, const std::vector<override_value> &common, design_source &source,
                        const analysis::analysis_options &options, const std::optional<analysis::shot_options> &shot,
                        bool progress, const std::function<void(const design &, const design_outcome &)> &finished)
{
    // Blocks big enough to keep every core busy, small enough that a block
    // held in memory costs nothing.
    constexpr std::size_t BLOCK = 512;
    const std::size_t total = source.count();
    progress_bar bar(progress, total);
    const barrel_file prepared = base.with(common);
    analysis::analysis_options each = options;
    const bool chosen = !shot && options.elements == 0 && options.degree == 0 && options.estimate;
    if (chosen) {
        // The finest mesh and highest degree the extreme designs need serve
        // every design, with one solution each. The estimate of an analysis
        // is the change from two degrees below its own: the error of that
        // lower degree, which is therefore enough.
        analysis::analysis_options probe = options;
        probe.shapes = false;
        for (const design &d : source.extremes()) {
            const design_outcome o = run_design(base, prepared, common, d, probe);
            if (!o.result) continue;
            each.elements = std::max(each.elements, o.result->mesh_divisions);
            each.degree = std::max(each.degree, o.result->degree - 2);
        }
        each.estimate = !(each.elements > 0 && each.degree > 0);
        if (each.estimate) each.elements = each.degree = 0;
    }
    std::vector<design> designs;
    std::vector<design_outcome> outcomes;
    std::vector<char> done;
    // Each thread keeps the model of its last barrel, from block to block,
    // for the next design that differs from it only in its attachments;
    // and its modes, when no design moves an attachment (a new element
    // boundary) or changes the barrel.
    std::vector<analysis::model_cache> caches(omp_get_max_threads());
    const std::vector<std::string> &paths = source.paths();
    const bool masses_only = !paths.empty() && std::all_of(paths.begin(), paths.end(), [](const std::string &p) {
        return p.rfind("attachment[", 0) == 0 && !p.ends_with(".at");
    });
    for (analysis::model_cache &cache : caches) cache.keep_modes = masses_only;
    // Analyses the block's designs on every core, each into its place.
    auto compute_block = [&](std::size_t size, std::size_t written) {
        outcomes.assign(size, {});
        done.assign(size, 0);
        std::atomic<std::size_t> count{written};
#pragma omp parallel
        {
            analysis::analysis_options own = each;
            if (!own.estimate) own.reuse = &caches[omp_get_thread_num()];
#pragma omp for schedule(dynamic, 4)
            for (long i = 0; i < static_cast<long>(size); ++i) {
                if (interruption()) continue;
                outcomes[i] = run_design(base, prepared, common, designs[i], own, shot);
                done[i] = 1;
                const std::size_t now_done = ++count;
                if (i % 8 == 0) {
#pragma omp critical(progress)
                    bar.update(now_done);
                }
            }
        }
    };
    std::size_t written = 0;
    while (written < total) {
        const std::size_t size = std::min(BLOCK, total - written);
        designs.clear();
        for (std::size_t i = 0; i < size; ++i) designs.push_back(source.next());
        compute_block(size, written);
        // The accuracy chosen from the extreme designs, checked again where
        // the block's first frequency changes most from one design to the
        // next: should that design need a finer model, the block is done
        // again with it, and so is every block after.
        if (chosen && !each.estimate && !interruption()) {
            std::size_t steepest = 0;
            double largest = -1;
            for (std::size_t i = 1; i < size; ++i) {
                if (!outcomes[i].result || !outcomes[i - 1].result) continue;
                const double f = outcomes[i].result->modes[0].frequency, g = outcomes[i - 1].result->modes[0].frequency;
                if (std::fabs(f - g) / f > largest) largest = std::fabs(f - g) / f, steepest = i;
            }
            analysis::analysis_options probe = options;
            probe.shapes = false;
            const design_outcome check = largest >= 0 ? run_design(base, prepared, common, designs[steepest], probe)
                                                      : design_outcome{};
            if (check.result && (check.result->mesh_divisions > each.elements || check.result->degree - 2 > each.degree)) {
                each.elements = std::max(each.elements, check.result->mesh_divisions);
                each.degree = std::max(each.degree, check.result->degree - 2);
                compute_block(size, written);
            }
        }
        for (std::size_t i = 0; i < size; ++i) {
            if (!done[i]) return written;
            finished(designs[i], outcomes[i]);
            ++written;
        }
    }
    return written;
}

void check_paths(const barrel_template &base, const std::vector<override_value> &common, const design &first,
                 const std::string &where)
{
    for (const override_value &value : first.values) {
        std::vector<override_value> values = common;
        values.push_back(value);
        try {
            base.with(values);
        } catch (const file_error &e) {
            throw file_error(where + value.path + ": " + e.what());
        } catch (const std::exception &) {
            // A barrel that cannot exist is that design's own error, not a wrong path.
        }
    }
}

varied_path parse_vary(const std::string &text)
{
    auto fail = [&](const std::string &why) -> varied_path {
        throw file_error("--vary " + excerpt(text) + ": " + why +
                         " (PATH=FROM:TO:STEP, for example attachment[0].mass=0:1:0.1)");
    };
    const std::size_t equals = text.find('=');
    if (equals == std::string::npos || equals == 0) return fail("no PATH=");
    std::vector<double> bounds;
    const std::string rest = text.substr(equals + 1);
    for (std::size_t at = 0;;) {
        const std::size_t colon = rest.find(':', at);
        std::string why;
        const std::optional<double> value =
            read_number(rest.substr(at, colon == std::string::npos ? std::string::npos : colon - at), '.', why);
        if (!value) return fail("FROM, TO and STEP must be numbers: " + why);
        bounds.push_back(*value);
        if (colon == std::string::npos) break;
        at = colon + 1;
    }
    if (bounds.size() != 3) return fail("three numbers are needed, not " + std::to_string(bounds.size()));
    const double from = bounds[0], to = bounds[1], step = bounds[2];
    if (!(step != 0) || (to - from) / step < 0) return fail("STEP must lead from FROM to TO");
    // The steps that reach TO within rounding; each value is rounded to 12
    // significant digits, so that 0.1 + 2 * 0.1 is shown and used as 0.3.
    const double steps = std::floor((to - from) / step + 1e-9);
    if (!(steps <= 1e7)) return fail("more than ten million steps");
    varied_path varied{text.substr(0, equals), from, step, static_cast<std::size_t>(steps) + 1};
    // Steps well above the rounding keep the values apart; below, look.
    if (std::fabs(step) < 1e-10 * std::max(std::fabs(from), std::fabs(to)))
        for (std::size_t k = 1; k < varied.count; ++k)
            if (varied.value(k) == varied.value(k - 1))
                return fail("the steps are too small for the values to differ in 12 significant digits");
    return varied;
}

double varied_path::value(std::size_t k) const
{
    char rounded[32];
    std::snprintf(rounded, sizeof rounded, "%.12g", from + static_cast<double>(k) * step);
    return std::strtod(rounded, nullptr);
}

sweep_grid::sweep_grid(std::vector<varied_path> varied) : varied_(std::move(varied))
{
    for (const varied_path &v : varied_) {
        if (std::find(paths_.begin(), paths_.end(), v.path) != paths_.end())
            throw file_error("--vary " + excerpt(v.path) + ": that path is varied twice");
        paths_.push_back(v.path);
        count_ *= v.count;
    }
}

design sweep_grid::at(std::size_t index) const
{
    design d;
    d.values.resize(varied_.size());
    d.shown.resize(varied_.size());
    for (std::size_t k = varied_.size(); k-- > 0;) {
        const varied_path &v = varied_[k];
        const double value = v.value(index % v.count);
        index /= v.count;
        d.values[k] = {v.path, "", value};
        d.shown[k] = number_text(value);
    }
    return d;
}

namespace {

// A design table to read twice: the file itself when it can be, else (a
// pipe, standard input as "-") its text, read once and kept.
std::unique_ptr<std::istream> open_table(const std::string &path)
{
    std::error_code error;
    auto kept = [](std::istream &in) {
        std::ostringstream text;
        text << in.rdbuf();
        return std::make_unique<std::istringstream>(text.str());
    };
    if (path == "-") return kept(std::cin);
    if (std::filesystem::is_directory(path, error)) throw file_error(path + ": is a folder, not a design table");
    auto file = std::make_unique<std::ifstream>(path, std::ios::binary);
    if (!*file) throw file_error(path + ": cannot be read: " + std::strerror(errno));
    if (std::filesystem::is_regular_file(path, error)) return file;
    return kept(*file);
}

}  // namespace

design_table::design_table(const std::string &path)
    : path_(path == "-" ? "standard input" : path), in_(open_table(path))
{
    std::string line;
    design row;
    while (next_line(*in_, line, line_)) {
        if (blank(line)) continue;
        header_line_ = line_;
        if (line.find(';') != std::string::npos) separator_ = ';';
        const auto fields = split_line(line, separator_);
        const std::string where = path_ + ":" + std::to_string(line_) + ": ";
        if (!fields) throw file_error(where + "a quote is not closed on this line (a field cannot hold a line break)");
        for (const std::string &field : *fields) {
            if (field.empty()) throw file_error(where + "a column without a path in the header");
            if (std::find(paths_.begin(), paths_.end(), field) != paths_.end())
                throw file_error(where + excerpt(field) + ": the path is in the header twice");
            paths_.push_back(field);
        }
        break;
    }
    if (paths_.empty()) throw file_error(path_ + ": no header line naming the paths");
    while (read_row(row)) {
        if (count_++ == 0) extremes_.push_back(row);
    }
    if (count_ > 1) extremes_.push_back(row);
    if (in_->bad()) throw file_error(path + ": cannot be read: " + std::strerror(errno));
    rewind();
}

void design_table::rewind()
{
    in_->clear();
    in_->seekg(0);
    line_ = 0;
    for (std::string skipped; line_ < header_line_;)
        if (!next_line(*in_, skipped, line_)) throw file_error(path_ + ": the file changed while it was being read");
}

bool design_table::read_row(design &d)
{
    std::string line;
    do {
        if (!next_line(*in_, line, line_)) return false;
    } while (blank(line));
    const std::string where = path_ + ":" + std::to_string(line_) + ": ";
    const auto fields = split_line(line, separator_);
    if (!fields) throw file_error(where + "a quote is not closed on this line (a field cannot hold a line break)");
    if (fields->size() != paths_.size())
        throw file_error(where + std::to_string(fields->size()) + " fields where the header has " +
                         std::to_string(paths_.size()));
    d.values.clear();
    d.shown.clear();
    for (std::size_t i = 0; i < fields->size(); ++i) {
        const std::string &field = (*fields)[i];
        if (holds_word(paths_[i])) {
            if (field.empty()) throw file_error(where + paths_[i] + ": the field is empty");
            d.values.push_back({paths_[i], field, std::nullopt, true});
            d.shown.push_back(field);
            continue;
        }
        std::string why;
        const std::optional<double> value = read_number(field, separator_ == ';' ? ',' : '.', why);
        if (!value) throw file_error(where + excerpt(paths_[i]) + ": " + why);
        d.values.push_back({paths_[i], "", value});
        std::string shown = field;
        if (separator_ == ';') std::replace(shown.begin(), shown.end(), ',', '.');
        d.shown.push_back(shown);
    }
    return true;
}

design design_table::next()
{
    design d;
    if (!read_row(d)) throw file_error(path_ + ": the file changed while it was being read");
    return d;
}

namespace {

// The columns of a design's shot, and their values.
const char *const SHOT_COLUMNS[] = {"barrel_time_ms", "launch_angle_moa", "launch_moa_per_fps", "vertical_in_per_fps",
                                    "compensation"};
std::array<double, 5> shot_values(const analysis::shot_result &r)
{
    return {r.barrel_time * 1000, moa(r.exits[1].launch_angle), moa(r.launch_per_velocity), r.vertical_per_velocity,
            r.compensation};
}

}  // namespace

design_writer::design_writer(output_file &out, bool json, const std::vector<std::string> &paths, int modes,
                             unit_system units, bool shot)
    : out_(out), json_(json), paths_(paths), modes_(modes), units_(units), shot_(shot)
{
    if (json_) return;
    std::string header;
    for (const std::string &p : paths_) header += csv_field(p) + ",";
    if (shot_)
        for (const char *column : SHOT_COLUMNS) header += std::string(column) + ",";
    else
        for (int i = 1; i <= modes_; ++i) header += "f" + std::to_string(i) + ",";
    out_.write(header + "error\n");
}

void design_writer::add(const design &d, const design_outcome &o)
{
    std::string text;
    if (json_) {
        nlohmann::ordered_json entry = nlohmann::ordered_json::object();
        for (std::size_t i = 0; i < paths_.size(); ++i) {
            if (d.values[i].number) entry[paths_[i]] = *d.values[i].number;
            else entry[paths_[i]] = d.values[i].text;
        }
        if (o.result) entry["modes"] = modes_json(to_file_units(*o.result, units_).modes, false);
        else if (o.shot)
            for (std::size_t i = 0; const double value : shot_values(*o.shot)) entry[SHOT_COLUMNS[i++]] = value;
        else entry["error"] = o.error;
        // The entry as an element of an array dumped with an indent of 2.
        const std::string dumped = entry.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
        text = rows_ ? ",\n  " : "[\n  ";
        for (char c : dumped) text += c == '\n' ? std::string("\n  ") : std::string(1, c);
    } else {
        for (const std::string &shown : d.shown) text += csv_field(shown) + ",";
        if (shot_) {
            if (o.shot)
                for (const double value : shot_values(*o.shot)) text += number_text(value) + ",";
            else
                text += std::string(std::size(SHOT_COLUMNS), ',');
        } else {
            for (int i = 0; i < modes_; ++i) text += (o.result ? number_text(o.result->modes[i].frequency) : "") + ",";
        }
        text += csv_field(o.error) + "\n";
    }
    out_.write(text);
    ++rows_;
}

void design_writer::finish()
{
    if (json_) out_.write(rows_ ? "\n]\n" : "[]\n");
}

}  // namespace cli

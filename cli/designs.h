// Many designs made from one barrel file, analysed on all cores, and written
// as CSV or JSON in the order they were asked for, as they are finished:
// memory does not grow with the number of designs.
#pragma once

#include "analysis/modal_analysis.h"
#include "analysis/shot.h"
#include "formats/barrel_file.h"
#include "cli/output_file.h"

#include <cstddef>
#include <istream>
#include <memory>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace cli {

using namespace formats;

// One design: the values it sets, with their text as they are to be shown.
struct design {
    std::vector<override_value> values;
    std::vector<std::string> shown;  // one per value
};

// What became of a design: its analysis, or the message why there is none.
struct design_outcome {
    std::optional<analysis::analysis_result> result;
    std::optional<analysis::shot_result> shot;  // with --shot, instead of the modes
    std::string error;
    bool failed() const { return !result && !shot; }
};

// Designs, handed out one after the other in their order.
class design_source {
public:
    virtual ~design_source() = default;
    virtual std::size_t count() const = 0;
    virtual design next() = 0;
    virtual void rewind() = 0;  // back to the first design
    virtual const std::vector<std::string> &paths() const = 0;
    // A few designs that span the others (the first and last, and the
    // middle of a grid), to choose the model's accuracy from.
    virtual std::vector<design> extremes() const = 0;
};

// Analyses the designs of source in parallel, blocks at a time, and hands
// each to finished in the designs' order. Unless options fix the elements or
// their degree, the model's accuracy is chosen once, from the source's
// extreme designs, rather than for every design. A signal noted by interruption()
// stops the run between designs: the designs finished before the first one
// left undone are still handed on. Returns how many were.
// common, the --set overrides, come before each design's own values.
// With shot, each design is a shot (the file's [rifle] and [load]) rather
// than a modal analysis.
std::size_t run_designs(const barrel_template &base, const std::vector<override_value> &common, design_source &source,
                        const analysis::analysis_options &options, const std::optional<analysis::shot_options> &shot,
                        bool progress, const std::function<void(const design &, const design_outcome &)> &finished);

// Throws file_error, naming where, when a design's paths are not in the
// file: tried on the first design, before anything is computed.
void check_paths(const barrel_template &base, const std::vector<override_value> &common, const design &first,
                 const std::string &where);

// The grid of a sweep: every combination of the values of each varied path,
// the first path varying slowest. FROM:TO:STEP includes TO when the steps
// reach it within rounding. Throws file_error for a malformed --vary, a
// path varied twice, or a range whose values rounding would repeat.
// Its values are made as they are wanted, not stored: a range of ten
// million costs nothing to hold.
struct varied_path {
    std::string path;
    double from = 0, step = 0;
    std::size_t count = 0;
    double value(std::size_t k) const;  // FROM + k STEP, rounded to 12 significant digits
};
varied_path parse_vary(const std::string &text);

class sweep_grid final : public design_source {
public:
    explicit sweep_grid(std::vector<varied_path> varied);
    std::size_t count() const override { return count_; }
    design next() override { return at(next_++); }
    void rewind() override { next_ = 0; }
    const std::vector<std::string> &paths() const override { return paths_; }
    design at(std::size_t index) const;
    std::vector<design> extremes() const override { return {at(0), at(count_ / 2), at(count_ - 1)}; }

private:
    std::vector<varied_path> varied_;
    std::vector<std::string> paths_;
    std::size_t count_ = 1, next_ = 0;
};

// A batch's designs: a header naming the paths, then one design a row.
// Comma- or semicolon-separated (with a semicolon, numbers may have a
// decimal comma); a byte-order mark and CRLF line ends are read. The whole
// file is checked when it is opened, and read again row by row as designs
// are wanted. Throws file_error, naming the line, for a malformed file.
class design_table final : public design_source {
public:
    explicit design_table(const std::string &path);
    std::size_t count() const override { return count_; }
    design next() override;
    void rewind() override;
    const std::vector<std::string> &paths() const override { return paths_; }
    int header_line() const { return header_line_; }
    std::vector<design> extremes() const override { return extremes_; }

private:
    std::vector<design> extremes_;
    std::string path_;
    std::vector<std::string> paths_;
    char separator_ = ',';
    int header_line_ = 0, line_ = 0;
    std::size_t count_ = 0;
    std::unique_ptr<std::istream> in_;  // the file, or its text when it cannot be read twice (a pipe)
    // The next row's design; false at the end of the file.
    bool read_row(design &d);
};

// Writes designs and their outcomes as they come: CSV (the paths, then f1 ..
// fN in Hz, then error) or a JSON array of objects (the values, and the
// modes as analyze gives them without shapes, or the error). With shot, the
// shot's columns instead of the frequencies.
class design_writer {
public:
    design_writer(output_file &out, bool json, const std::vector<std::string> &paths, int modes, unit_system units,
                  bool shot = false);
    void add(const design &d, const design_outcome &o);
    void finish();

private:
    output_file &out_;
    bool json_;
    std::vector<std::string> paths_;
    int modes_;
    unit_system units_;
    bool shot_;
    std::size_t rows_ = 0;
};

// The shortest text that reads back as the same double.
std::string number_text(double value);

}  // namespace cli

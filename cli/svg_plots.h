// Pictures as self-contained SVG 1.1: the barrel with its mode shapes, and
// the frequencies of a sweep against what it varied.
#pragma once

#include "analysis/modal_analysis.h"
#include "analysis/shot.h"
#include "cli/designs.h"
#include "formats/units.h"

#include <optional>
#include <string>
#include <vector>

namespace cli {

using namespace formats;

// The barrel to scale (outside contour and bore, attachments as boxes,
// supports as symbols) and, below it, each mode's shape over the barrel's
// length with its nodes marked and its frequency.
// Both in the program's units; the picture is labelled in units.
std::string barrel_plot(const analysis::barrel &b, const analysis::analysis_result &result, unit_system units);

// A horizontal line drawn across a sweep's panels, with its name.
struct plotted_line {
    double value;
    std::string name;
};

// The frequency columns' names: "f1 (Hz)" ...
std::vector<std::string> frequency_labels(int modes);

// One varied path: every quantity against it, a panel a quantity. Two: the
// first quantity against the first path, one curve for each value of the
// second. labels name the varied values for the axes; values hold
// quantities.size() numbers a design, in the grid's order, NaN for a design
// that failed, and stop where the run stopped. title names the quantities
// ("Frequencies"); line, if any, is drawn on every panel.
std::string sweep_plot(const std::vector<varied_path> &varied, const std::vector<std::string> &labels,
                       const std::vector<double> &values, const std::vector<std::string> &quantities, unit_system units,
                       const std::string &title, const std::optional<plotted_line> &line = std::nullopt);

// The shot: the muzzle's and the rifle's angles against time to 1.5 barrel
// times, the three exit times marked, and the breech pressure below.
std::string shot_plot(const analysis::shot_result &result, double bore);

}  // namespace cli

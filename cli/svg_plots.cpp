/*
 * Draws three SVG figures as strings: a to-scale side view of the barrel above one panel per mode
 * shape, a sweep's results against its first varied path, and the time history of a shot. Each
 * figure is built the same way. nice_axis picks rounded limits, a frame maps data to pixels inside
 * fixed margins, and draw_axes adds the grid and tick labels. Curves become polylines, and
 * document wraps the body in a header sized to the height the figure reached. Text taken from
 * files passes through escape before it enters the markup.
 */
#include "cli/svg_plots.h"

#include "formats/printf_text.h"
#include "formats/shot_report.h"
#include "model/constants.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace cli {

using namespace formats;

namespace {

constexpr double WIDTH = 960;                // px
constexpr double LEFT = 90, RIGHT = 40;      // margins, px
constexpr const char *FONT = "font-family=\"DejaVu Sans, Arial, sans-serif\"";
const char *const COLOURS[] = {"#1f77b4", "#d62728", "#2ca02c", "#9467bd", "#ff7f0e", "#8c564b", "#e377c2", "#17becf"};

// Text from a file, made safe for XML: markup characters escaped, control
// characters (which XML 1.0 forbids) and broken UTF-8 shown as '?', and a
// long text cut between characters.
std::string escape(const std::string &text)
{
    const std::string shown = excerpt(text);
    std::string out;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const unsigned char c = shown[i];
        // The length of a well-formed UTF-8 sequence starting here, or 0.
        std::size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        // A missing continuation byte, or one not of the form 10xxxxxx, turns the lead byte alone
        // into '?' and the loop resumes at the next byte. A byte C3 followed by 'A' therefore
        // becomes "?A".
        for (std::size_t k = 1; k < length; ++k)
            if (i + k >= shown.size() || (static_cast<unsigned char>(shown[i + k]) & 0xC0) != 0x80) length = 0;
        if (length == 0) {
            out += '?';
            continue;
        }
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else if (c == '"') out += "&quot;";
        else out.append(shown, i, length);
        // Skips the continuation bytes just copied. Only lead bytes are compared with the markup
        // characters, which are all ASCII.
        i += length - 1;
    }
    return out;
}

// Axis ticks at 1, 2 or 5 times a power of ten, about count of them over
// [lo, hi]; the axis is widened to the first and last tick.
struct axis {
    double lo, hi, step;
};
axis nice_axis(double lo, double hi, int count = 6)
{
    if (lo > hi) std::swap(lo, hi);
    // A range too narrow for its own digits is drawn as one value.
    if (!(hi - lo > 1e-9 * std::max(std::fabs(lo), std::fabs(hi)))) {
        // The padding is a tenth of the value, or 1 around zero. A range of 50 to 50 becomes 45 to
        // 55, which with count 6 rounds out to 44 to 56 in steps of 2.
        const double pad = lo == 0 ? 1 : std::fabs(lo) * 0.1;
        lo -= pad, hi += pad;
    }
    // The raw interval is rounded to 1, 2, 5 or 10 times its power of ten. For 0 to 37 with 6
    // ticks, raw is 6.17 and fraction 6.17, so the step is 5 and the axis widens to 0 to 40.
    const double raw = (hi - lo) / count, power = std::pow(10.0, std::floor(std::log10(raw)));
    const double fraction = raw / power;
    const double step = (fraction < 1.5 ? 1 : fraction < 3.5 ? 2 : fraction < 7.5 ? 5 : 10) * power;
    // The 1e-9 nudges keep a bound that already lies on a tick, within rounding, from moving out
    // by a whole step.
    return {std::floor(lo / step + 1e-9) * step, std::ceil(hi / step - 1e-9) * step, step};
}

std::string tick_label(double value, double step)
{
    // Gives enough decimals to tell ticks apart: step 5 gives none, 0.2 gives one, 0.05 gives two.
    const int decimals = std::max(0, static_cast<int>(-std::floor(std::log10(step) + 1e-9)));
    // A tick meant to be zero but computed as a residue such as -1e-17 would otherwise print as
    // -0.0.
    if (std::fabs(value) < step * 1e-6) value = 0;
    return format("%.*f", decimals, value);
}

// The ticks of an axis, counted rather than stepped, so that a step lost in
// rounding cannot stall them.
std::vector<double> ticks(const axis &a)
{
    std::vector<double> values;
    const long count = std::lround((a.hi - a.lo) / a.step);
    // The cap means at most 101 ticks are made, whatever the step.
    for (long k = 0; k <= std::min(count, 100L); ++k) values.push_back(a.lo + k * a.step);
    return values;
}

// A plotting area: data coordinates to pixels.
struct frame {
    double left, top, width, height;
    axis x, y;
    double px(double value) const { return left + (value - x.lo) / (x.hi - x.lo) * width; }
    // SVG's y grows downward, so the value is measured up from the frame's bottom edge.
    double py(double value) const { return top + height - (value - y.lo) / (y.hi - y.lo) * height; }
};

// Grid, ticks and labels of a frame.
std::string draw_axes(const frame &f, const std::string &x_label, const std::string &y_label, bool y_ticks = true)
{
    std::string svg = format("<rect x=\"%.1f\" y=\"%.1f\" width=\"%.1f\" height=\"%.1f\" fill=\"none\" stroke=\"#444\"/>\n",
                             f.left, f.top, f.width, f.height);
    for (const double t : ticks(f.x)) {
        const double x = f.px(t);
        svg += format("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#ddd\"/>\n", x, f.top, x,
                      f.top + f.height);
        svg += format("<text x=\"%.1f\" y=\"%.1f\" font-size=\"12\" text-anchor=\"middle\" %s>%s</text>\n", x,
                      f.top + f.height + 16, FONT, tick_label(t, f.x.step).c_str());
    }
    // With y_ticks false only the x ticks are drawn, as for the barrel view, whose y axis is a
    // placeholder.
    if (y_ticks)
        for (const double t : ticks(f.y)) {
            const double y = f.py(t);
            svg += format("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#ddd\"/>\n", f.left, y,
                          f.left + f.width, y);
            svg += format("<text x=\"%.1f\" y=\"%.1f\" font-size=\"12\" text-anchor=\"end\" %s>%s</text>\n",
                          f.left - 6, y + 4, FONT, tick_label(t, f.y.step).c_str());
        }
    if (!x_label.empty())
        svg += format("<text x=\"%.1f\" y=\"%.1f\" font-size=\"13\" text-anchor=\"middle\" %s>", f.left + f.width / 2,
                      f.top + f.height + 34, FONT) +
               escape(x_label) + "</text>\n";
    // The y label is rotated a quarter turn about its own anchor, 56 px left of the frame, so it
    // reads bottom to top.
    if (!y_label.empty())
        svg += format("<text transform=\"translate(%.1f,%.1f) rotate(-90)\" font-size=\"13\" text-anchor=\"middle\" "
                      "%s>",
                      f.left - 56, f.top + f.height / 2, FONT) +
               escape(y_label) + "</text>\n";
    return svg;
}

std::string polyline(const std::vector<std::pair<double, double>> &points, const char *colour, double width = 2)
{
    // A lone point draws nothing. A single finished design between failures shows only as the
    // circles that curve adds for short sweeps.
    if (points.size() < 2) return "";
    std::string svg = format("<polyline fill=\"none\" stroke=\"%s\" stroke-width=\"%.1f\" points=\"", colour, width);
    for (const auto &[x, y] : points) svg += format("%.2f,%.2f ", x, y);
    return svg + "\"/>\n";
}

std::string document(double height, const std::string &body)
{
    // %% is a literal percent sign in the pattern. The white rectangle gives the figure an opaque
    // background.
    return format("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                  "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"%.0f\" height=\"%.0f\" "
                  "viewBox=\"0 0 %.0f %.0f\">\n<rect width=\"100%%\" height=\"100%%\" fill=\"white\"/>\n",
                  WIDTH, height, WIDTH, height) +
           body + "</svg>\n";
}

// The symbol of a support at pixel x, on the axis at y, for a barrel of
// half-height h pixels; facing is -1 at the breech, +1 at the muzzle.
std::string support_symbol(const analysis::support &s, double x, double y, double h, int facing)
{
    // out is the hatch side, away from the barrel: to the left at the breech and to the right at
    // the muzzle.
    const double out = x + facing * 14;
    switch (s.kind) {
    case analysis::support_kind::free: return "";
    case analysis::support_kind::clamped: {
        std::string svg = format("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#222\" stroke-width=\"3\"/>\n",
                                 x, y - h - 12, x, y + h + 12);
        // Hatch strokes every 8 px along the wall, each running diagonally from the wall out to
        // the hatch side.
        for (double t = y - h - 12; t < y + h + 12; t += 8)
            svg += format("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#222\"/>\n", x, t, out,
                          t + 8);
        return svg;
    }
    case analysis::support_kind::pinned:
        return format("<polygon points=\"%.1f,%.1f %.1f,%.1f %.1f,%.1f\" fill=\"none\" stroke=\"#222\" stroke-width=\"2\"/>\n",
                      x, y + h, x - 10, y + h + 16, x + 10, y + h + 16);
    // A zigzag of six 4 px steps, swinging 6 px to either side, runs from the barrel's underside
    // down 28 px to a ground line, labelled below.
    case analysis::support_kind::springs: {
        std::string svg = format("<polyline fill=\"none\" stroke=\"#222\" stroke-width=\"1.5\" points=\"%.1f,%.1f ", x,
                                 y + h);
        for (int k = 1; k <= 6; ++k) svg += format("%.1f,%.1f ", x + (k % 2 ? 6 : -6), y + h + 4 * k);
        svg += format("%.1f,%.1f\"/>\n", x, y + h + 28);
        svg += format("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#222\" stroke-width=\"2\"/>\n",
                      x - 10, y + h + 28, x + 10, y + h + 28);
        return svg + format("<text x=\"%.1f\" y=\"%.1f\" font-size=\"11\" text-anchor=\"middle\" %s>springs</text>\n",
                            x, y + h + 42, FONT);
    }
    }
    // Reached only for a kind outside those listed.
    return "";
}

}  // namespace

std::string barrel_plot(const analysis::barrel &program_barrel, const analysis::analysis_result &program_result,
                        unit_system units)
{
    // All lengths below, and the masses in the title and labels, are in the units given by units.
    const analysis::barrel b = to_file_units(program_barrel, units);
    const analysis::analysis_result result = to_file_units(program_result, units);
    const std::string along = std::string(units == unit_system::mm ? "millimetres" : "inches") + " from the breech face";
    const char *mass = mass_unit(units);
    const double length = analysis::barrel_length(b);
    double x_end = length, largest = b.bore;
    for (const analysis::contour_point &p : b.contour) largest = std::max(largest, p.diameter);
    // The axis runs past the barrel far enough to hold each attachment's box. A box reaches twice
    // its overhang, or at least 5% of the length, beyond its point.
    for (const analysis::attachment &a : b.attachments)
        x_end = std::max(x_end, analysis::attachment_point(b, a) + std::max(2 * a.overhang, 0.05 * length));
    const double plot_width = WIDTH - LEFT - RIGHT;
    const axis x_axis = nice_axis(0, x_end, 8);
    const double scale = plot_width / (x_axis.hi - x_axis.lo);  // px per inch, the same across and along
    // The barrel band is at least 70 px tall, or else 1.6 times the largest diameter in pixels
    // plus 50. A largest diameter of 1.25 on a 0 to 30 axis gives a scale of 830 / 30 = 27.7 px
    // per unit, a band of about 105 px, and the axis line at y 92.7.
    const double barrel_height = std::max(70.0, largest * scale * 1.6 + 50), axis_y = 40 + barrel_height / 2;
    // The y axis {0, 1, 1} is only a placeholder: y ticks are off, and heights are placed from
    // axis_y with scale.
    const frame top{LEFT, 40, plot_width, barrel_height, x_axis, {0, 1, 1}};
    std::string body = format("<text x=\"%.1f\" y=\"24\" font-size=\"16\" font-weight=\"bold\" %s>Barrel, %.4g %s, "
                              "%.4g %s%s</text>\n",
                              LEFT, FONT, length, length_unit(units), result.barrel.mass + result.barrel.attached_mass,
                              mass, result.barrel.attached_mass > 0 ? " with attachments" : "");
    body += draw_axes(top, along, "", false);

    // Outside contour, then the bore over it.
    std::string outline;
    // The upper edge runs breech to muzzle, then the lower edge comes back, so the points trace
    // one closed outline.
    for (const analysis::contour_point &p : b.contour) outline += format("%.2f,%.2f ", top.px(p.x), axis_y - p.diameter / 2 * scale);
    for (auto p = b.contour.rbegin(); p != b.contour.rend(); ++p)
        outline += format("%.2f,%.2f ", top.px(p->x), axis_y + p->diameter / 2 * scale);
    body += "<polygon fill=\"#b8c2cc\" stroke=\"#333\" stroke-width=\"1.5\" points=\"" + outline + "\"/>\n";
    // The bore is drawn as one rectangle from the breech face to the muzzle; a bore of 0 is not
    // drawn.
    if (b.bore > 0)
        body += format("<rect x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"%.2f\" fill=\"white\" stroke=\"#333\" "
                       "stroke-dasharray=\"4,3\"/>\n",
                       top.px(0), axis_y - b.bore / 2 * scale, length * scale, b.bore * scale);
    // Flutes: the flute bottoms drawn as lines over the fluted stretch.
    for (const analysis::flute_cut &c : b.flutes) {
        for (int side : {-1, 1}) {
            // Each flute bottom runs from the outside radius at c.from, less the depth, to the
            // outside radius at c.to, less the depth. It is mirrored above and below the axis.
            const double r0 = analysis::outside_diameter(b, c.from, true) / 2 - c.depth;
            const double r1 = analysis::outside_diameter(b, c.to, false) / 2 - c.depth;
            body += format("<line x1=\"%.2f\" y1=\"%.2f\" x2=\"%.2f\" y2=\"%.2f\" stroke=\"#555\" stroke-width=\"1\" "
                           "stroke-dasharray=\"6,2\"/>\n",
                           top.px(c.from), axis_y + side * r0 * scale, top.px(c.to), axis_y + side * r1 * scale);
        }
        body += format("<text x=\"%.2f\" y=\"%.2f\" font-size=\"11\" text-anchor=\"middle\" %s>%d flutes</text>\n",
                       top.px((c.from + c.to) / 2), axis_y + largest / 2 * scale + 16, FONT, c.count);
    }
    for (const analysis::attachment &a : b.attachments) {
        const double at = analysis::attachment_point(b, a), extent = std::max(2 * a.overhang, 0.05 * length);
        // The box's half-height is the larger of 0.6 times the largest diameter and 0.7 times the
        // outside diameter where the attachment sits. The diameter is looked up no further out
        // than length.
        const double half = std::max(0.6 * largest, analysis::outside_diameter(b, std::min(at, length)) * 0.7) * scale;
        body += format("<rect x=\"%.2f\" y=\"%.2f\" width=\"%.2f\" height=\"%.2f\" fill=\"#f4d58d\" fill-opacity=\"0.8\" "
                       "stroke=\"#7a5c00\" stroke-width=\"1.5\"/>\n",
                       top.px(at), axis_y - half, extent * scale, 2 * half);
        body += format("<text x=\"%.2f\" y=\"%.2f\" font-size=\"12\" text-anchor=\"middle\" %s>", top.px(at + extent / 2),
                       axis_y - half - 6, FONT) +
                escape(a.name) + format(" %.3g %s</text>\n", a.mass, mass);
    }
    // Requires a non-empty contour: the support symbols take the barrel's half-height from its
    // first and last points.
    const double half_at_ends[] = {b.contour.front().diameter / 2 * scale, b.contour.back().diameter / 2 * scale};
    body += support_symbol(b.breech, top.px(0), axis_y, half_at_ends[0], -1);
    body += support_symbol(b.muzzle, top.px(length), axis_y, half_at_ends[1], +1);

    // One panel a mode, the same x scale as the barrel, ending at the
    // muzzle, with the attachment points marked.
    double y = 40 + barrel_height + 60;
    constexpr double PANEL = 150;
    const axis along_barrel{0, length, x_axis.step};
    for (std::size_t i = 0; i < result.modes.size(); ++i, y += PANEL + 60) {
        const analysis::mode &m = result.modes[i];
        // Each panel is length * scale wide, so its x positions line up with the barrel above. The
        // fixed -1.2 to 1.2 range gives every mode the same vertical scale.
        const frame f{LEFT, y, length * scale, PANEL, along_barrel, {-1.2, 1.2, 0.6}};
        const char *colour = COLOURS[i % 8];
        body += format("<text x=\"%.1f\" y=\"%.1f\" font-size=\"14\" font-weight=\"bold\" fill=\"%s\" %s>Mode %zu: "
                       "%.2f Hz</text>\n",
                       LEFT, y - 8, colour, FONT, i + 1, m.frequency);
        // Only the last panel carries the x-axis caption.
        body += draw_axes(f, i + 1 == result.modes.size() ? along : "", "relative displacement");
        body += format("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"#888\"/>\n", f.px(0), f.py(0),
                       f.px(length), f.py(0));
        for (const analysis::attachment &a : b.attachments) {
            const double at = analysis::attachment_point(b, a);
            body += format("<line x1=\"%.2f\" y1=\"%.1f\" x2=\"%.2f\" y2=\"%.1f\" stroke=\"#7a5c00\" "
                           "stroke-dasharray=\"3,3\"/>\n",
                           f.px(at), f.top, f.px(at), f.top + f.height);
            body += format("<text x=\"%.2f\" y=\"%.1f\" font-size=\"10\" text-anchor=\"end\" fill=\"#7a5c00\" %s>",
                           f.px(at) - 3, f.top + 12, FONT) +
                    escape(a.name.empty() ? std::string("attachment") : a.name) + "</text>\n";
        }
        std::vector<std::pair<double, double>> points;
        // Each shape point is a pair: position along the barrel, then relative displacement.
        for (const auto &point : m.shape) points.push_back({f.px(point[0]), f.py(point[1])});
        body += polyline(points, colour);
        // Nodes are circled on the zero line and labelled with their position to two decimals.
        for (double node : m.nodes) {
            body += format("<circle cx=\"%.2f\" cy=\"%.2f\" r=\"5\" fill=\"white\" stroke=\"%s\" stroke-width=\"2\"/>\n",
                           f.px(node), f.py(0), colour);
            body += format("<text x=\"%.2f\" y=\"%.2f\" font-size=\"11\" text-anchor=\"middle\" %s>%.2f</text>\n",
                           f.px(node), f.py(0) + 18, FONT, node);
        }
    }
    // After the loop y is 60 px past the last panel's bottom. Taking off 20 leaves a 40 px margin
    // that holds the last x caption.
    return document(y - 20, body);
}

std::vector<std::string> frequency_labels(int modes)
{
    std::vector<std::string> names;
    // Column names f1 (Hz), f2 (Hz) and so on, numbered from 1.
    for (int mode = 1; mode <= modes; ++mode) names.push_back(format("f%d (Hz)", mode));
    return names;
}

std::string sweep_plot(const std::vector<varied_path> &varied, const std::vector<std::string> &labels,
                       const std::vector<double> &frequencies, const std::vector<std::string> &quantities,
                       unit_system units, const std::string &title, const std::optional<plotted_line> &line)
{
    // frequencies is flat and design-major: design outer * inner + in holds its modes one after
    // another. With a 5 by 3 grid and 2 modes, the second mode of design (2, 1), index 7, is
    // frequencies[15].
    const int modes = static_cast<int>(quantities.size());
    const varied_path &first = varied.front();
    // With two varied paths, 150 px on the right is kept for the legend.
    const double plot_width = WIDTH - LEFT - RIGHT - (varied.size() > 1 ? 150 : 0);
    const axis x_axis = nice_axis(first.value(0), first.value(first.count - 1), 8);
    const std::size_t inner = varied.size() > 1 ? varied[1].count : 1;
    const std::size_t done = frequencies.size() / modes;  // fewer than all when the run was stopped
    auto frequency = [&](std::size_t outer, std::size_t in, int mode) {
        const std::size_t index = outer * inner + in;
        // Designs past done read as NaN, like failed ones, so curves simply end where the run
        // stopped.
        return index < done ? frequencies[index * modes + mode] : std::numeric_limits<double>::quiet_NaN();
    };
    // A failed design is a finished one with NaN in its first mode. Unfinished designs get no
    // cross.
    auto failed = [&](std::size_t outer, std::size_t in) { return outer * inner + in < done && std::isnan(frequency(outer, in, 0)); };
    // Curves broken where a design failed; the failed designs marked with a
    // cross on the x axis.
    auto curve = [&](const frame &f, std::size_t in, int mode, const char *colour) {
        std::string svg;
        std::vector<std::pair<double, double>> run;
        for (std::size_t k = 0; k < first.count; ++k) {
            const double value = frequency(k, in, mode);
            if (std::isnan(value)) {
                // A NaN ends the current run of points, so the curve is broken there rather than
                // joined across the gap.
                svg += polyline(run, colour), run.clear();
                if (failed(k, in)) {
                    const double px = f.px(first.value(k)), py = f.top + f.height;
                    svg += format("<path d=\"M%.2f,%.2f l6,6 m0,-6 l-6,6\" stroke=\"#c00\" stroke-width=\"1.5\"/>\n",
                                  px - 3, py - 3);
                }
                continue;
            }
            run.push_back({f.px(first.value(k)), f.py(value)});
        }
        // Points are marked only when there are 60 or fewer along x, so lone points between breaks
        // still show.
        if (first.count <= 60)
            for (const auto &[px, py] : run) svg += format("<circle cx=\"%.2f\" cy=\"%.2f\" r=\"2.5\" fill=\"%s\"/>\n", px, py, colour);
        return svg + polyline(run, colour);
    };
    auto y_range = [&](int mode) {
        // All curves of a mode and the reference line share one range. With no finished value, the
        // axis falls back to 0 to 1 in steps of 0.2.
        double lo = std::numeric_limits<double>::infinity(), hi = -lo;
        for (std::size_t k = 0; k < first.count; ++k)
            for (std::size_t in = 0; in < inner; ++in) {
                const double value = frequency(k, in, mode);
                if (!std::isnan(value)) lo = std::min(lo, value), hi = std::max(hi, value);
            }
        if (line) lo = std::min(lo, line->value), hi = std::max(hi, line->value);
        return std::isfinite(lo) ? nice_axis(lo, hi) : axis{0, 1, 0.2};
    };
    auto reference = [&](const frame &f) {
        if (!line) return std::string();
        const double py = f.py(line->value);
        return format("<line x1=\"%.1f\" y1=\"%.2f\" x2=\"%.1f\" y2=\"%.2f\" stroke=\"#2ca02c\" "
                      "stroke-width=\"1.5\" stroke-dasharray=\"6,4\"/>\n",
                      f.left, py, f.left + f.width, py) +
               format("<text x=\"%.1f\" y=\"%.2f\" font-size=\"12\" fill=\"#2ca02c\" text-anchor=\"end\" %s>",
                      f.left + f.width - 4, py - 5, FONT) +
               escape(line->name) + "</text>\n";
    };
    bool any_failed = false;
    // Scans only the finished designs, using the same mode-0 NaN test as failed.
    for (std::size_t index = 0; index < done; ++index) any_failed = any_failed || std::isnan(frequencies[index * modes]);
    const std::string failures = any_failed ? " (crosses on the axis: designs that failed)" : "";

    std::string body;
    double y = 50;
    constexpr double PANEL = 220;
    // With one varied path, each quantity gets its own 220 px panel, with 70 px between panels.
    if (varied.size() == 1) {
        body += format("<text x=\"%.1f\" y=\"28\" font-size=\"16\" font-weight=\"bold\" %s>", LEFT, FONT) +
                escape(title + " against ") + escape(labels[0]) + escape(failures) + "</text>\n";
        for (int mode = 0; mode < modes; ++mode, y += PANEL + 70) {
            const frame f{LEFT, y, plot_width, PANEL, x_axis, y_range(mode)};
            body += draw_axes(f, mode + 1 == modes ? labels[0] : "", quantities[mode]);
            body += reference(f);
            body += curve(f, 0, mode, COLOURS[mode % 8]);
        }
    } else {
        const varied_path &second = varied[1];
        // The title drops the first quantity's parenthesised unit. Without " (", find returns npos
        // and the whole text is kept.
        const std::string first_quantity = quantities[0].substr(0, quantities[0].find(" ("));
        body += format("<text x=\"%.1f\" y=\"28\" font-size=\"16\" font-weight=\"bold\" %s>", LEFT, FONT) +
                escape(first_quantity + " against ") + escape(labels[0]) + ", one curve for each " + escape(labels[1]) +
                escape(failures) + "</text>\n";
        // With two varied paths only the first quantity is drawn: one curve per value of the
        // second path, in a double-height frame.
        const frame f{LEFT, y, plot_width, 2 * PANEL, x_axis, y_range(0)};
        body += draw_axes(f, labels[0], quantities[0]);
        body += reference(f);
        // Every curve labelled with its value at its right end, where the
        // colours alone would repeat.
        const std::size_t shown = std::min<std::size_t>(inner, 24);
        const std::string unit = unit_of(second.path, units);
        for (std::size_t j = 0; j < shown; ++j) {
            // Beyond 24 values of the second path, 24 evenly spread ones are drawn, including the
            // first and last. With 100 values, j = 0, 1 and 23 pick 0, 4 and 99.
            const std::size_t in = inner <= 24 ? j : j * (inner - 1) / (shown - 1);
            const char *colour = COLOURS[j % 8];
            // Curves 0 to 7 are solid, 8 to 15 dashed and 16 to 23 dotted, each group cycling
            // through the eight colours.
            const char *dash = j / 8 == 0 ? "" : j / 8 == 1 ? " stroke-dasharray=\"8,4\"" : " stroke-dasharray=\"2,3\"";
            std::string drawn = curve(f, in, 0, colour);
            // Dashes tell apart curves whose colours repeat.
            for (std::size_t at = drawn.find("<polyline"); at != std::string::npos; at = drawn.find("<polyline", at + 1))
                drawn.insert(at + 9, dash);
            // The dash attribute goes 9 characters into each "<polyline", just after the tag name,
            // so every piece of a broken curve is dashed alike. Circles and crosses stay undashed.
            body += drawn;
            const std::string value = number_text(second.value(in)) + (unit.empty() ? "" : " " + unit);
            // The label sits beside the last finished, non-failed design, found by searching from
            // the right end.
            for (std::size_t k = first.count; k-- > 0;) {
                const double end = frequency(k, in, 0);
                if (std::isnan(end)) continue;
                body += format("<text x=\"%.2f\" y=\"%.2f\" font-size=\"10\" fill=\"%s\" %s>", f.px(first.value(k)) + 4,
                               f.py(end) + 3, colour, FONT) +
                        escape(value) + "</text>\n";
                break;
            }
            // Legend rows are 18 px apart in the space kept right of the plot, one row per drawn
            // curve.
            const double ly = y + 12 + 18 * j;
            body += format("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\" stroke-width=\"2\"%s/>\n",
                           LEFT + plot_width + 46, ly - 4, LEFT + plot_width + 66, ly - 4, colour, dash);
            body += format("<text x=\"%.1f\" y=\"%.1f\" font-size=\"12\" %s>", LEFT + plot_width + 72, ly, FONT) +
                    escape(value) + "</text>\n";
        }
        y += 2 * PANEL + 70;
    }
    return document(y - 10, body);
}

std::string shot_plot(const analysis::shot_result &r, double bore)
{
    const analysis::shot_history &h = r.history;
    // moa(1) is the number of MOA in a radian, used as a factor. Pressure is force over the bore's
    // area, pi d squared over 4.
    const double plot_width = WIDTH - LEFT - RIGHT, moa_per_radian = moa(1);
    const double area = pi() * bore * bore / 4;
    // lo, hi and top start at 0, so both vertical axes always include zero.
    double lo = 0, hi = 0, top = 0;
    for (std::size_t k = 0; k < h.time.size(); ++k) {
        for (double a : {h.muzzle_angle[k], h.rifle_angle[k]}) lo = std::min(lo, a * moa_per_radian), hi = std::max(hi, a * moa_per_radian);
        top = std::max(top, h.force[k] / area);
    }
    // Requires a non-empty history: its last time ends the time axis.
    const axis time_axis = nice_axis(0, h.time.back() * 1000, 8);
    std::string body = format("<text x=\"%.1f\" y=\"28\" font-size=\"16\" font-weight=\"bold\" %s>The shot: the "
                              "muzzle and the rifle while the bullet is in the bore</text>\n",
                              LEFT, FONT);
    // The layout is fixed: angles from y 50 to 350, pressure from 420 to 580, in a figure 640 px
    // tall.
    const frame angles{LEFT, 50, plot_width, 300, time_axis, nice_axis(lo, hi)};
    const frame pressure{LEFT, 420, plot_width, 160, time_axis, nice_axis(0, top)};
    body += draw_axes(angles, "", "angle (MOA)");
    body += draw_axes(pressure, "time (ms)", "breech pressure (psi)");
    // The exits: the load's velocity and the spread either side.
    for (const analysis::shot_exit &e : r.exits)
        for (const frame *f : {&angles, &pressure}) {
            const double px = f->px(e.time * 1000);
            body += format("<line x1=\"%.2f\" y1=\"%.1f\" x2=\"%.2f\" y2=\"%.1f\" stroke=\"#888\" stroke-dasharray=\"4,3\"/>\n",
                           px, f->top, px, f->top + f->height);
        }
    // Reads exits 0 to 2, so the shot needs at least three. The label is centred over the middle
    // exit.
    body += format("<text x=\"%.2f\" y=\"%.1f\" font-size=\"12\" text-anchor=\"middle\" %s>exits at %.0f, %.0f, %.0f ft/s</text>\n",
                   angles.px(r.exits[1].time * 1000), angles.top - 6, FONT, r.exits[0].velocity, r.exits[1].velocity,
                   r.exits[2].velocity);
    std::vector<std::pair<double, double>> muzzle, rifle, breech;
    for (std::size_t k = 0; k < h.time.size(); ++k) {
        const double t = h.time[k] * 1000;
        muzzle.push_back({angles.px(t), angles.py(h.muzzle_angle[k] * moa_per_radian)});
        rifle.push_back({angles.px(t), angles.py(h.rifle_angle[k] * moa_per_radian)});
        breech.push_back({pressure.px(t), pressure.py(h.force[k] / area)});
    }
    body += polyline(muzzle, COLOURS[0]) + polyline(rifle, COLOURS[1]) + polyline(breech, COLOURS[4]);
    const double legend = angles.top + 16;
    // Only the two angle curves are in the legend; the pressure curve is named by its own axis.
    for (int i = 0; i < 2; ++i) {
        const double ly = legend + 18 * i;
        body += format("<line x1=\"%.1f\" y1=\"%.1f\" x2=\"%.1f\" y2=\"%.1f\" stroke=\"%s\" stroke-width=\"2\"/>\n",
                       LEFT + 12, ly - 4, LEFT + 32, ly - 4, COLOURS[i]);
        body += format("<text x=\"%.1f\" y=\"%.1f\" font-size=\"12\" %s>%s</text>\n", LEFT + 38, ly, FONT,
                       i == 0 ? "muzzle angle" : "rifle angle (where the scope points)");
    }
    return document(640, body);
}

}  // namespace cli

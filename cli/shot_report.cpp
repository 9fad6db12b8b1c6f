/*
 * Formats a shot_result for people and for programs. The text report is fixed-width columns built
 * from printf patterns; the JSON report is an ordered object whose keys carry their units. Angles
 * arrive in radians and are converted here, by moa to minutes of arc and by mrad to milliradians.
 * Times go from seconds to milliseconds, and the time step to microseconds.
 */
#include "cli/shot_report.h"

#include "model/constants.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>

namespace cli {

namespace {

// snprintf writes into a 256-byte buffer, so a line longer than 255 characters is cut there and
// always stays terminated.
std::string format(const char *pattern, auto... values)
{
    char line[256];
    std::snprintf(line, sizeof line, pattern, values...);
    return line;
}

double mrad(double radians) { return radians * 1000; }

}  // namespace

// Unlike mrad, this has external linkage, so other files can call it. 10800 / pi is the number of
// minutes of arc in a radian: 0.001 rad gives about 3.438 MOA.
double moa(double radians) { return radians * 10800 / pi(); }

std::string shot_text_report(const analysis::shot_result &r)
{
    std::string text;
    text += format("Load: barrel time %.4f ms; peak pressure %.0f psi with the bullet's base at %.2f in; "
                   "recoil impulse %.4g lbf*s in the bore\n",
                   r.barrel_time * 1000, r.peak_pressure, r.peak_pressure_at, r.recoil_impulse);
    text += format("Model: %d elastic modes up to %.0f Hz and the two rigid-body motions, time step %.3f us\n\n",
                   r.modes_used, r.cutoff, r.time_step * 1e6);
    // The headings are spaced to sit over the field widths of the row pattern below.
    text += " velocity ft/s   exit ms   muzzle angle MOA   muzzle velocity in/s   launch angle MOA (mrad)   rifle angle MOA\n";
    for (const analysis::shot_exit &e : r.exits)
        text += format("%14.1f %9.4f %18.4f %22.4f %10.4f (%.5f) %17.4f\n", e.velocity, e.time * 1000,
                       moa(e.muzzle_angle), e.muzzle_velocity, moa(e.launch_angle), mrad(e.launch_angle),
                       moa(e.rifle_angle));
    text += format("\nLaunch angle per velocity: %+.3e MOA per ft/s\n", moa(r.launch_per_velocity));
    text += format("Vertical at %.0f yd per velocity: %+.4f in per ft/s\n", r.range, r.vertical_per_velocity);
    text += format("Compensation: %.3f (1: faster bullets' smaller drop exactly made up; 0: not at all)\n",
                   r.compensation);
    // Needs at least three exits; the spread is the gap from exits[1] to exits[2]. With
    // vertical_per_velocity 0.02 in per ft/s and a spread of 20 ft/s, shift is 0.40 and the line
    // reads "strike 0.40 in higher". A negative shift prints its size with "lower".
    const double spread = r.exits[2].velocity - r.exits[1].velocity;
    const double shift = r.vertical_per_velocity * spread;
    text += format("Bullets %.0f ft/s faster strike %.2f in %s at %.0f yd.\n", spread, std::fabs(shift),
                   shift >= 0 ? "higher" : "lower", r.range);
    return text;
}

std::string shot_json_report(const analysis::shot_result &r)
{
    // ordered_json writes keys in the order they are set rather than sorting them, so the
    // units-bearing keys appear as grouped here.
    nlohmann::ordered_json j;
    j["barrel_time_ms"] = r.barrel_time * 1000;
    j["peak_pressure_psi"] = r.peak_pressure;
    j["peak_pressure_at_in"] = r.peak_pressure_at;
    j["recoil_impulse_lbf_s"] = r.recoil_impulse;
    j["leduc"] = {{"a_in_per_s", r.leduc.a}, {"b_in", r.leduc.b}, {"s0_in", r.leduc.s0}};
    nlohmann::ordered_json exits = nlohmann::ordered_json::array();
    for (const analysis::shot_exit &e : r.exits)
        exits.push_back({{"velocity_fps", e.velocity},
                         {"time_ms", e.time * 1000},
                         {"muzzle_angle_moa", moa(e.muzzle_angle)},
                         {"muzzle_velocity_in_per_s", e.muzzle_velocity},
                         {"launch_angle_moa", moa(e.launch_angle)},
                         {"launch_angle_mrad", mrad(e.launch_angle)},
                         {"rifle_angle_moa", moa(e.rifle_angle)}});
    j["exits"] = exits;
    j["launch_moa_per_fps"] = moa(r.launch_per_velocity);
    j["vertical_in_per_fps"] = r.vertical_per_velocity;
    j["compensation"] = r.compensation;
    j["range_yd"] = r.range;
    nlohmann::ordered_json history;
    std::vector<double> time_ms, muzzle, rifle;
    // Each history series is converted element by element into a new vector. Displacement and
    // force are written as they are.
    for (double t : r.history.time) time_ms.push_back(t * 1000);
    for (double a : r.history.muzzle_angle) muzzle.push_back(moa(a));
    for (double a : r.history.rifle_angle) rifle.push_back(moa(a));
    history["time_ms"] = time_ms;
    history["muzzle_angle_moa"] = muzzle;
    history["muzzle_displacement_in"] = r.history.muzzle_displacement;
    history["rifle_angle_moa"] = rifle;
    history["force_lbf"] = r.history.force;
    j["history"] = history;
    j["modes_used"] = r.modes_used;
    j["cutoff_hz"] = r.cutoff;
    j["time_step_us"] = r.time_step * 1e6;
    // Indented by two spaces and ended with a newline.
    return j.dump(2) + "\n";
}

}  // namespace cli

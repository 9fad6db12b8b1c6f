/*
 * Turns a shot_result into the two reports of the shot command: text in the barrel file's units,
 * scaled by factors from in_file_units, and JSON in the program's units with the unit named in
 * each key. Angles arrive in radians and leave in minutes of angle, with the launch angle also in
 * milliradians. Times arrive in seconds and leave in milliseconds or microseconds.
 */
#include "formats/shot_report.h"

#include "formats/printf_text.h"
#include "model/constants.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>

namespace formats {

namespace {

// Milliradians: 0.002 rad gives 2 mrad.
double mrad(double radians) { return radians * 1000; }

}  // namespace

// One MOA is pi/10800 rad, so 0.001 rad gives about 3.438 MOA.
double moa(double radians) { return radians * 10800 / pi(); }

std::string shot_text_report(const analysis::shot_result &r, unit_system units)
{
    // The file's units: inch, psi, ft/s and yards, or millimetres, MPa, m/s
    // and metres; each a factor from the program's.
    const bool metric = units == unit_system::mm;
    // Each factor is one program unit written in the file's unit. For mm, length gives 25.4 and
    // speed 0.3048; for inch every factor is 1.
    auto factor = [&](quantity kind) { return in_file_units(1, kind, units); };
    const double length = factor(quantity::length), pressure = factor(quantity::pressure);
    const double impulse = factor(quantity::impulse), speed = factor(quantity::speed), range = factor(quantity::range);
    const char *length_name = metric ? "mm" : "in", *pressure_name = metric ? "MPa" : "psi";
    const char *impulse_name = metric ? "N*s" : "lbf*s", *speed_name = metric ? "m/s" : "ft/s", *range_name = metric ? "m" : "yd";
    std::string text;
    text += format("Load: barrel time %.4f ms; peak pressure %.5g %s with the bullet's base at %.4g %s; "
                   "recoil impulse %.4g %s in the bore\n",
                   r.barrel_time * 1000, r.peak_pressure * pressure, pressure_name, r.peak_pressure_at * length,
                   length_name, r.recoil_impulse * impulse, impulse_name);
    text += format("Model: %d elastic modes up to %.0f Hz and the two rigid-body motions, time step %.3f us\n\n",
                   r.modes_used, r.cutoff, r.time_step * 1e6);
    // The transverse muzzle velocity is a length per second, so its column takes the length unit
    // with "/s" after it.
    text += format(" velocity %-4s   exit ms   muzzle angle MOA   muzzle velocity %s/s   launch angle MOA (mrad)   "
                   "rifle angle MOA\n",
                   speed_name, length_name);
    for (const analysis::shot_exit &e : r.exits)
        text += format("%13.1f %9.4f %18.4f %22.4f %10.4f (%.5f) %17.4f\n", e.velocity * speed, e.time * 1000,
                       moa(e.muzzle_angle), e.muzzle_velocity * length, moa(e.launch_angle), mrad(e.launch_angle),
                       moa(e.rifle_angle));
    // A ratio per unit of speed divides by the speed factor, since one m/s is 1/0.3048 ft/s; the
    // MOA itself needs no factor.
    text += format("\nLaunch angle per velocity: %+.3e MOA per %s\n", moa(r.launch_per_velocity) / speed, speed_name);
    // Worked case: 1e-4 in per ft/s becomes 1e-4 × 25.4 / 0.3048, about 8.3e-3 mm per m/s.
    text += format("Vertical at %.0f %s per velocity: %+.4f %s per %s\n", r.range * range, range_name,
                   r.vertical_per_velocity * length / speed, length_name, speed_name);
    text += format("Compensation: %.3f (1: faster bullets' smaller drop exactly made up; 0: not at all)\n",
                   r.compensation);
    // This reads the second and third exits, so r.exits must hold at least three. spread is their
    // velocity difference in ft/s and shift is the inches it moves the impact; a zero shift prints
    // as higher.
    const double spread = r.exits[2].velocity - r.exits[1].velocity;
    const double shift = r.vertical_per_velocity * spread;
    text += format("Bullets %.3g %s faster strike %.2f %s %s at %.0f %s.\n", spread * speed, speed_name,
                   std::fabs(shift) * length, length_name, shift >= 0 ? "higher" : "lower", r.range * range, range_name);
    return text;
}

// Every value stays in the program's units whatever the file's: inch, psi, lbf·s, ft/s and yards,
// as the key names state. Only times and angles are rescaled.
std::string shot_json_report(const analysis::shot_result &r)
{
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
    // History arrays are copied element by element only where a unit changes: time to ms and the
    // two angles to MOA. Displacement and force go in as they are.
    nlohmann::ordered_json history;
    std::vector<double> time_ms, muzzle, rifle;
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
    // The output is indented by two spaces and ends in a newline. Keys stay in insertion order,
    // since ordered_json keeps it.
    return j.dump(2) + "\n";
}

}  // namespace formats

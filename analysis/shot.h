// The shot: what the muzzle does while the bullet is in the bore.
//
// The rifle is the barrel plus one rigid body for the rest of it (action,
// stock, scope), free in the vertical plane. The recoil force acts along the
// bore axis, above the rifle's centre of gravity, and so pitches the rifle
// muzzle-up; the bullet's travel comes from Leduc's interior ballistics.
// The bending response is summed over the free rifle's modes, each modal
// equation integrated exactly for a force linear between samples. Values in,
// values out; inch, lbf, second inside.
#pragma once

#include "analysis/barrel.h"
#include "analysis/discrete_model.h"

#include <array>
#include <optional>
#include <vector>

namespace analysis {

struct rifle_body {
    double mass = 0;       // lb, the rifle without the barrel and its attachments
    double cg_behind = 0;  // in, its centre of gravity behind the breech face
    double cg_below = 0;   // in, below the bore axis
    double inertia = 0;    // lb*in^2, pitch, about its own centre of gravity
    double damping = 0.01; // modal damping ratio of the elastic modes
};

struct cartridge_load {
    double bullet = 0;    // grains
    double charge = 0;    // grains
    double velocity = 0;  // ft/s at the muzzle
    double pressure = 0;  // psi, peak breech pressure
    double start = 0;     // in, the bullet base's x at rest
    std::optional<double> barrel_time;  // ms
    double spread = 10;   // ft/s
    double range = 100;   // yd
};

// Leduc's law of the bullet's travel s (in, from its rest) down a bore:
// v(s) = a s / (b + s), timed from s0, where the bullet starts to move.
struct leduc_travel {
    double a = 0, b = 0;  // in/s, in
    double s0 = 0;        // in
    double travel = 0;    // in, to the muzzle
    double velocity(double s) const { return a * s / (b + s); }
    double acceleration(double s) const { return a * a * b * s / ((b + s) * (b + s) * (b + s)); }
    double time(double s) const;          // s, from s0
    double travel_at(double t) const;     // in, the inverse of time()
    double exit_time() const { return time(travel); }
    // The same bullet at another muzzle velocity: a scales with it.
    leduc_travel at_velocity(double ratio) const;
};

// Throws invalid_barrel naming the field when no Leduc curve fits the load.
leduc_travel leduc_for(const barrel &b, const cartridge_load &load);

struct shot_options {
    beam_theory theory = beam_theory::timoshenko;
    double cutoff_hz = 20000;  // elastic modes up to here at least (more while the launch angle moves),
    int least_modes = 10;      // and at least this many
    int steps_in_bore = 2000;  // time steps while the bullet is in the bore
    bool history = true;       // the shot at V sampled to 1.5 barrel times; not for the many shots of a sweep
};

struct shot_exit {
    double velocity = 0;        // ft/s
    double time = 0;            // s
    double muzzle_angle = 0;    // rad, dw/dx at the muzzle in space
    double muzzle_velocity = 0; // in/s, transverse
    double launch_angle = 0;    // rad: muzzle angle plus transverse velocity over V
    double rifle_angle = 0;     // rad, the rifle body's pitch
};

struct shot_history {
    std::vector<double> time;                // s
    std::vector<double> muzzle_angle;        // rad
    std::vector<double> muzzle_displacement; // in
    std::vector<double> rifle_angle;         // rad
    std::vector<double> force;               // lbf
};

struct shot_result {
    leduc_travel leduc;
    double barrel_time = 0;         // s
    double peak_pressure = 0;       // psi, breech, the load's
    double peak_pressure_at = 0;    // in from the breech face: the bullet base's x at the peak
    double recoil_impulse = 0;      // lbf*s, while the bullet is in the bore
    shot_exit exits[3];             // at V - spread, V, V + spread
    double launch_per_velocity = 0; // rad per ft/s
    double vertical_per_velocity = 0; // in per ft/s at the range
    double compensation = 0;        // 1: the drop difference cancelled exactly
    double range = 0;               // yd
    shot_history history;           // the shot at V, to 1.5 barrel times
    int modes_used = 0;             // elastic
    double time_step = 0;           // s
    double highest_frequency = 0;   // Hz, of the modes used
    double cutoff = 0;              // Hz: the modes up to here were used
};

// Throws invalid_barrel for a rifle the model does not hold (a breech not
// clamped, a muzzle support) or a load no Leduc curve fits.
shot_result simulate_shot(const barrel &b, const rifle_body &rifle, const cartridge_load &load,
                          const shot_options &options);

// The modes of a free rifle (or any free barrel) that the shot sums: the
// two rigid-body motions first (omega 0), then the elastic ones up to the
// cut-off, each M-normalised and read where the shot needs it.
struct free_modes {
    std::vector<double> omega;            // rad/s
    std::vector<double> breech_rotation;  // what a body fixed at the breech turns by
    std::vector<double> muzzle_displacement, muzzle_slope;
    // The modes above the cut-off answer a moment on the breech as springs
    // would, without inertia: per unit of moment, the muzzle's displacement
    // and slope and the breech's rotation that they add (the elastic
    // flexibility with inertia relief, less the kept modes' share).
    double residual_displacement = 0, residual_slope = 0, residual_rotation = 0;
};
free_modes free_modes_of(const barrel &free_barrel, beam_theory theory, double cutoff_hz, int least_modes);

// The response to a pitching moment (lbf*in, muzzle-up positive) on the body
// at the breech, from rest: moment[k] holds its values at the start and the
// end of the k-th interval of length step, linear between (a jump, as when
// the bullet leaves, falls between two intervals). At times 0, step, 2 step,
// ...: the muzzle's displacement (in), velocity (in/s) and angle (rad), and
// the breech's angle.
struct moment_response {
    std::vector<double> muzzle_displacement, muzzle_velocity, muzzle_angle, breech_angle;
};
moment_response respond_to_breech_moment(const free_modes &modes, double damping, const std::vector<std::array<double, 2>> &moment,
                                         double step);

}  // namespace analysis

#include "analysis/shot.h"

#include "analysis/eigensolver.h"
#include "analysis/modal_analysis.h"
#include "analysis/portable_math.h"
#include "analysis/sums.h"
#include "model/constants.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace analysis {

namespace {

constexpr double GRAINS_PER_POUND = 7000;

double mass_of_grains(double grains) { return grains / GRAINS_PER_POUND / STANDARD_GRAVITY; }  // lbf*s^2/in

std::string number_text(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.4g", value);
    return text;
}

}  // namespace

double leduc_travel::time(double s) const { return b / a * portable_log(s / s0) + (s - s0) / a; }

double leduc_travel::travel_at(double t) const
{
    if (t <= 0) return s0;
    if (t >= exit_time()) return travel;
    // time() rises with s, its slope 1/v: Newton's steps, kept inside a
    // shrinking bracket, and never more than a bounded number of them.
    double lo = s0, hi = travel, s = std::clamp(s0 + velocity(travel) * t, s0, travel);
    for (int step = 0; step < 200; ++step) {
        const double f = time(s) - t;
        (f < 0 ? lo : hi) = s;
        double next = s - f * velocity(s);
        if (!(next > lo && next < hi)) next = 0.5 * (lo + hi);
        if (std::fabs(next - s) <= 1e-15 * travel) return next;
        s = next;
    }
    return s;
}

leduc_travel leduc_travel::at_velocity(double ratio) const
{
    leduc_travel other = *this;
    other.a *= ratio;
    return other;
}

leduc_travel leduc_for(const barrel &b, const cartridge_load &load)
{
    const double length = barrel_length(b);
    for (auto [value, field] : {std::pair{load.bullet, "load.bullet"}, std::pair{load.charge, "load.charge"},
                                std::pair{load.velocity, "load.velocity"}, std::pair{load.pressure, "load.pressure"}})
        if (!(value > 0 && std::isfinite(value))) throw invalid_barrel(field, "must be positive");
    if (!(load.start >= 0 && load.start < length))
        throw invalid_barrel("load.start", "must lie in the bore, from 0 to the muzzle at " + number_text(length) + " in");
    if (!(load.spread > 0 && load.spread < load.velocity))
        throw invalid_barrel("load.spread", "must be positive and less than the velocity");
    if (!(load.range > 0 && std::isfinite(load.range))) throw invalid_barrel("load.range", "must be positive");

    leduc_travel l;
    l.travel = length - load.start;
    const double x = l.travel, area = pi() * b.bore * b.bore / 4;
    const double bullet = mass_of_grains(load.bullet), charge = mass_of_grains(load.charge);
    const double v = load.velocity * 12;
    // The peak pressure on the bullet's base: the breech's, less what
    // accelerating half the charge takes.
    const double base = load.pressure / (1 + charge / (2 * bullet));
    // P = 4 m a^2 / (27 A b) with a = V (b + X) / X: (b + X)^2 / b = c falls
    // from infinity at b = 0 to 4X at b = X, where the least pressure lies.
    const double c = 27 * area * x * x * base / (4 * bullet * v * v);
    if (!(c >= 4 * x)) {
        const double least = 16 * bullet * v * v / (27 * area * x) * (1 + charge / (2 * bullet));
        throw invalid_barrel("load.pressure", "no Leduc curve reaches " + number_text(load.velocity) +
                                                  " ft/s at " + number_text(load.pressure) +
                                                  " psi in this bore; it takes at least " + number_text(least) + " psi");
    }
    // The smaller root of b^2 + (2X - c) b + X^2 = 0, as X^2 over the larger.
    const double half = (c - 2 * x) / 2;
    l.b = x * x / (half + std::sqrt(std::max(half * half - x * x, 0.0)));
    l.a = v * (l.b + x) / x;
    l.s0 = std::min(0.04, x / 2);
    if (load.barrel_time) {
        const double wanted = *load.barrel_time / 1000;
        if (!(wanted > 0 && std::isfinite(wanted))) throw invalid_barrel("load.barrel_time", "must be positive");
        // t(X) falls from infinity to 0 as s0 rises to X: bisection on a
        // logarithmic scale, bounded.
        double lo = x * 1e-12, hi = x;
        l.s0 = lo;
        if (l.exit_time() < wanted)
            throw invalid_barrel("load.barrel_time", "is longer than this load can take to leave the barrel");
        for (int step = 0; step < 200 && hi - lo > 1e-15 * hi; ++step) {
            l.s0 = std::sqrt(lo * hi);
            (l.exit_time() > wanted ? lo : hi) = l.s0;
        }
        l.s0 = std::sqrt(lo * hi);
    }
    return l;
}

free_modes free_modes_of(const barrel &free_barrel, beam_theory theory, double cutoff_hz, int least_modes)
{
    analysis_options options;
    options.theory = theory;
    options.shapes = false;
    options.modes = least_modes;
    modal_basis basis = modes_of(free_barrel, options);
    // Enough modes to pass the cut-off, doubling: a bounded number of tries.
    while (basis.result.modes.back().frequency < cutoff_hz && options.modes < 400) {
        options.modes *= 2;
        basis = modes_of(free_barrel, options);
    }
    if (basis.rigid_motions.size() != 2) throw invalid_barrel("the rifle must be free: two rigid-body motions");
    free_modes modes;
    const double length = basis.model.length;
    auto add = [&](const eigenpair &p) {
        const auto [w, slope] = basis.model.displacement_and_slope(p.vector, length);
        modes.omega.push_back(std::sqrt(std::max(p.value, 0.0)));
        modes.breech_rotation.push_back(basis.model.body_rotation.of(p.vector));
        modes.muzzle_displacement.push_back(w);
        modes.muzzle_slope.push_back(slope);
    };
    for (const eigenpair &p : basis.rigid_motions) add(p);
    std::vector<const eigenpair *> kept;
    for (std::size_t i = 0; i < basis.pairs.size(); ++i)
        if (static_cast<int>(i) < least_modes || basis.result.modes[i].frequency <= cutoff_hz) {
            add(basis.pairs[i]);
            kept.push_back(&basis.pairs[i]);
        }

    // The modes left out, quasi-statically. A unit moment on the breech's
    // rotation is the load e; with the rigid motions R (M-normalised), the
    // elastic flexibility is (I - R R'M) G (I - M R R'), G the flexibility
    // of the barrel held at its reference end, which is the band of K
    // alone. From it the kept modes' own share, phi phi'e / omega^2, goes.
    const discrete_model &model = basis.model;
    const bordered_matrix &k = model.stiffness, &m = model.mass;
    const int size = k.size();
    std::vector<double> e(size, 0.0), load(size), product(size);
    const dof_map &breech = model.body_rotation;
    for (int s = 0; s < breech.count; ++s) e[breech.index[s]] += breech.coefficient[s];
    load = e;
    for (const eigenpair &r : basis.rigid_motions) {
        m.multiply(r.vector.data(), product.data());
        const double along = dot(r.vector.data(), e.data(), size);
        for (int i = 0; i < size; ++i) load[i] -= product[i] * along;
    }
    bordered_factors held;
    held.factor(k, m, 0);
    std::vector<double> u = load;
    held.solve_band(u.data());
    for (int i = k.n; i < size; ++i) u[i] = 0;
    m.multiply(u.data(), product.data());
    for (const eigenpair &r : basis.rigid_motions) {
        const double along = dot(r.vector.data(), product.data(), size);
        for (int i = 0; i < size; ++i) u[i] -= r.vector[i] * along;
    }
    for (const eigenpair *p : kept) {
        const double along = dot(p->vector.data(), e.data(), size);
        for (int i = 0; i < size; ++i) u[i] -= p->vector[i] * along / p->value;
    }
    const auto [w, slope] = model.displacement_and_slope(u, length);
    modes.residual_displacement = w;
    modes.residual_slope = slope;
    modes.residual_rotation = model.body_rotation.of(u);
    return modes;
}

moment_response respond_to_breech_moment(const free_modes &modes, double damping,
                                         const std::vector<std::array<double, 2>> &moment, double step)
{
    const std::size_t count = modes.omega.size(), intervals = moment.size();
    moment_response r;
    for (auto *v : {&r.muzzle_displacement, &r.muzzle_velocity, &r.muzzle_angle, &r.breech_angle})
        v->assign(intervals + 1, 0.0);
    for (std::size_t i = 0; i < count; ++i) {
        // q'' + 2 zeta w q' + w^2 q = phi M(t), M linear over each interval:
        // the particular solution is linear too, the rest a decaying
        // oscillation, both exact; a rigid motion integrates M twice.
        const double w = modes.omega[i], phi = modes.breech_rotation[i], h = step;
        const bool rigid = w == 0;
        const double zeta = rigid ? 0 : damping, alpha = zeta * w, wd = w * std::sqrt(1 - zeta * zeta);
        const double decay = portable_exp(-alpha * h);
        double s, c;
        portable_sin_cos(wd * h, s, c);
        double q = 0, v = 0;
        for (std::size_t k = 0; k < intervals; ++k) {
            const double p0 = phi * moment[k][0], p1 = phi * moment[k][1];
            if (rigid) {
                q += h * v + h * h * (p0 / 3 + p1 / 6);
                v += h * (p0 + p1) / 2;
            } else {
                const double slope = (p1 - p0) / h, w2 = w * w;
                const double qp0 = p0 / w2 - 2 * zeta * slope / (w2 * w), vp = slope / w2;
                const double qp1 = p1 / w2 - 2 * zeta * slope / (w2 * w);
                const double a = q - qp0, b = v - vp;
                q = qp1 + decay * (a * c + (b + alpha * a) / wd * s);
                v = vp + decay * (b * c - (alpha * b + w2 * a) / wd * s);
            }
            r.muzzle_displacement[k + 1] += q * modes.muzzle_displacement[i];
            r.muzzle_velocity[k + 1] += v * modes.muzzle_displacement[i];
            r.muzzle_angle[k + 1] += q * modes.muzzle_slope[i];
            r.breech_angle[k + 1] += q * phi;
        }
    }
    // The modes above the cut-off follow the moment at once; at each time,
    // the moment as the step before it ends (the bullet still in the bore
    // at its exit).
    for (std::size_t k = 0; k < intervals; ++k) {
        const double now = moment[k][1], rate = (moment[k][1] - moment[k][0]) / step;
        r.muzzle_displacement[k + 1] += modes.residual_displacement * now;
        r.muzzle_velocity[k + 1] += modes.residual_displacement * rate;
        r.muzzle_angle[k + 1] += modes.residual_slope * now;
        r.breech_angle[k + 1] += modes.residual_rotation * now;
    }
    return r;
}

shot_result simulate_shot(const barrel &b, const rifle_body &rifle, const cartridge_load &load,
                          const shot_options &options)
{
    check_barrel(b);
    const bool sprung = b.breech.kind == support_kind::springs;
    if (b.breech.kind != support_kind::clamped && !sprung)
        throw invalid_barrel("supports.breech", "a shot needs the barrel clamped in the action, or held by the "
                                                "action's springs: \"clamped\" or springs");
    if (sprung && !(b.breech.translational > 0 && b.breech.rotational > 0))
        throw invalid_barrel("supports.breech", "the action's springs must both be stiffer than zero for a shot");
    if (b.muzzle.kind != support_kind::free)
        throw invalid_barrel("supports.muzzle", "a shot needs a free muzzle: nothing holds the rifle but its own inertia");
    for (auto [value, field] : {std::pair{rifle.mass, "rifle.mass"}, std::pair{rifle.inertia, "rifle.inertia"}})
        if (!(value > 0 && std::isfinite(value))) throw invalid_barrel(field, "must be positive");
    for (auto [value, field] : {std::pair{rifle.cg_behind, "rifle.cg_behind"}, std::pair{rifle.cg_below, "rifle.cg_below"}})
        if (!(value >= 0 && std::isfinite(value))) throw invalid_barrel(field, "must be zero or positive");
    if (!(rifle.damping >= 0 && rifle.damping < 1)) throw invalid_barrel("rifle.damping", "must be from 0 to below 1");

    shot_result result;
    result.leduc = leduc_for(b, load);
    result.range = load.range;
    result.peak_pressure = load.pressure;
    result.peak_pressure_at = load.start + result.leduc.b / 2;
    const double bullet = mass_of_grains(load.bullet), charge = mass_of_grains(load.charge);
    const double ejecta = bullet + charge / 2;

    // The rifle: the barrel, free, with the body at the breech. Pitching the
    // body moves its centre of gravity along the axis, which the axial
    // recoil couples back: what is left is a moment on the body and some
    // pitch inertia of its own.
    const barrel_properties steel = properties_of(b);
    const double total = rifle.mass + steel.mass + steel.attached_mass;
    const double pitch_inertia = rifle.inertia + rifle.mass * rifle.cg_below * rifle.cg_below * (1 - rifle.mass / total);
    barrel free = b;
    if (sprung) {
        // Held by the action's springs: the body is the springs' other end.
        free.breech_body = sprung_body{rifle.mass, pitch_inertia, -rifle.cg_behind};
    } else {
        // Clamped: the body moves with the breech, as an attachment there.
        free.breech.kind = support_kind::free;
        attachment body;
        body.name = "rifle";
        body.at = 0.0;
        body.mass = rifle.mass;
        body.overhang = -rifle.cg_behind;
        body.inertia = pitch_inertia;
        free.attachments.push_back(body);
    }
    const double lever = rifle.cg_below * rifle.mass / total;  // in: moment per pound of recoil force

    // One shot at muzzle velocity ratio times the load's; history to
    // until times its barrel time.
    auto fire = [&](const free_modes &modes, double ratio, double until, shot_exit &exit, shot_history *history) {
        const leduc_travel travel = result.leduc.at_velocity(ratio);
        const double te = travel.exit_time();
        const int in_bore = options.steps_in_bore;
        const double h = te / in_bore;
        const int total_steps = static_cast<int>(std::ceil(until * in_bore - 1e-9));
        std::vector<double> force(in_bore + 1), s(in_bore + 1);
        for (int k = 0; k <= in_bore; ++k) {
            s[k] = travel.travel_at(k * h);
            force[k] = ejecta * travel.acceleration(s[k]);
        }
        // The force's rise at the start is steep: over each step it is taken
        // as the straight line with the step's exact impulse, m dv, and
        // exact first moment, m (h v1 - ds), rather than through its values
        // at the ends. The rigid motions are then exact at every step.
        std::vector<std::array<double, 2>> moment(total_steps, {0.0, 0.0});
        for (int k = 0; k < in_bore; ++k) {
            const double v0 = travel.velocity(s[k]), v1 = travel.velocity(s[k + 1]);
            const double impulse = ejecta * (v1 - v0), first_moment = ejecta * (h * v1 - (s[k + 1] - s[k]));
            const double sum = 2 * impulse / h, weighted = 6 * first_moment / (h * h);  // f0 + f1, f0 + 2 f1
            moment[k] = {(2 * sum - weighted) * lever, (weighted - sum) * lever};
        }
        const moment_response r = respond_to_breech_moment(modes, rifle.damping, moment, h);
        const double v = load.velocity * ratio * 12;
        exit.velocity = load.velocity * ratio;
        exit.time = te;
        exit.muzzle_angle = r.muzzle_angle[in_bore];
        exit.muzzle_velocity = r.muzzle_velocity[in_bore];
        exit.launch_angle = exit.muzzle_angle + exit.muzzle_velocity / v;
        exit.rifle_angle = r.breech_angle[in_bore];
        if (ratio == 1) result.time_step = h;
        if (history) {
            for (int k = 0; k <= total_steps; ++k) {
                history->time.push_back(k * h);
                history->muzzle_angle.push_back(r.muzzle_angle[k]);
                history->muzzle_displacement.push_back(r.muzzle_displacement[k]);
                history->rifle_angle.push_back(r.breech_angle[k]);
                history->force.push_back(k <= in_bore ? force[k] : 0.0);
            }
        }
    };
    // The cut-off: the modes above it still ring at the start, where the
    // force rises steeply, and the launch angle is often a small difference
    // of two larger terms, its change with velocity a smaller one still.
    // Doubled from the least asked until both settle (the launch angle to
    // 1e-5 of itself, its change over the spread to 1e-3 of itself, or
    // each to a billionth of a radian), a bounded number of times.
    const double spread = load.spread / load.velocity;
    auto exits_with = [&](const free_modes &modes, std::array<shot_exit, 3> &exits) {
        fire(modes, 1 - spread, 1, exits[0], nullptr);
        fire(modes, 1, 1, exits[1], nullptr);
        fire(modes, 1 + spread, 1, exits[2], nullptr);
    };
    double cutoff = options.cutoff_hz;
    free_modes modes = free_modes_of(free, options.theory, cutoff, options.least_modes);
    std::array<shot_exit, 3> settled;
    exits_with(modes, settled);
    for (int doubling = 0; doubling < 4; ++doubling) {
        free_modes more = free_modes_of(free, options.theory, 2 * cutoff, options.least_modes);
        std::array<shot_exit, 3> next;
        exits_with(more, next);
        const double change = std::fabs(next[1].launch_angle - settled[1].launch_angle);
        const double slope = next[2].launch_angle - next[0].launch_angle;
        const double slope_change = std::fabs(slope - (settled[2].launch_angle - settled[0].launch_angle));
        modes = std::move(more);
        cutoff *= 2;
        settled = next;
        if (change <= 1e-5 * std::fabs(next[1].launch_angle) + 1e-9 && slope_change <= 1e-3 * std::fabs(slope) + 1e-9)
            break;
    }
    result.modes_used = static_cast<int>(modes.omega.size()) - 2;
    result.highest_frequency = modes.omega.back() / (2 * pi());
    result.cutoff = cutoff;
    for (int i = 0; i < 3; ++i) result.exits[i] = settled[i];
    if (options.history) fire(modes, 1, 1.5, result.exits[1], &result.history);
    result.barrel_time = result.exits[1].time;
    result.recoil_impulse = ejecta * (result.leduc.velocity(result.leduc.travel) - result.leduc.velocity(result.leduc.s0));

    // Flat fire without drag: the point of impact at range R is R j - g R^2
    // / (2 V^2); full compensation cancels the second term's change.
    const double range = load.range * 36, dv = 2 * load.spread;
    auto impact = [&](const shot_exit &e) {
        const double v = e.velocity * 12;
        return range * e.launch_angle - STANDARD_GRAVITY * range * range / (2 * v * v);
    };
    result.launch_per_velocity = (result.exits[2].launch_angle - result.exits[0].launch_angle) / dv;
    result.vertical_per_velocity = (impact(result.exits[2]) - impact(result.exits[0])) / dv;
    const double v = load.velocity * 12;
    result.compensation = -(result.launch_per_velocity / 12) * v * v * v / (STANDARD_GRAVITY * range);
    return result;
}

}  // namespace analysis

// The shot against references that share nothing with it: Leduc's law by
// quadrature, the free-free tube's closed-form modal series, a rigid rifle's
// pitch by quadrature; and "boreflex shot" refusing what it cannot model.
#include "analysis/shot.h"
#include "model/constants.h"
#include "run_harness.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <functional>
#include <sstream>

namespace {

using namespace analysis;

// Standard gravity in inches per second squared; dividing a weight in pounds by it gives mass in
// lbf*s^2/in, the unit the tests' momenta and inertias use, so a 68-grain bullet is 68 / 7000 / G.
constexpr double G = 386.08858;  // in/s^2

// A straight cylinder of 416R, its two contour points giving the same outside diameter at both
// ends, clamped at the breech and free at the muzzle; tests that need another support or steel
// change the returned copy.
barrel tube(double length, double outside, double bore)
{
    barrel b;
    b.bore = bore;
    b.contour = {{0, outside}, {length, outside}};
    b.steel = *named_steel("416R");
    b.breech.kind = support_kind::clamped;
    b.muzzle.kind = support_kind::free;
    return b;
}

// Units as the tests read them: grains for bullet and charge, ft/s, psi and inches; with a 22-inch
// tube a start of 1.5 leaves 20.5 inches of travel.
cartridge_load benchrest_load()
{
    cartridge_load l;
    l.bullet = 68;
    l.charge = 28;
    l.velocity = 3300;
    l.pressure = 55000;
    l.start = 1.5;
    return l;
}

// Mass in pounds and inertia in lb*in^2, as the stiff-barrel test adds mass to the steel's weight
// and divides the sum of inertias by G; the two offsets are in inches.
rifle_body benchrest_rifle()
{
    rifle_body r;
    r.mass = 8.5;
    r.cg_behind = 9;
    r.cg_below = 1.6;
    r.inertia = 900;
    return r;
}

// Composite Simpson's rule with n (even) pieces.
double simpson(const std::function<double(double)> &f, double a, double b, int n)
{
    // Ends weigh 1, odd points 4 and even interior points 2, all times h / 3; n must be even for
    // the last piece to close the pattern, so n = 2 gives (f(a) + 4 f(mid) + f(b)) h / 3.
    const double h = (b - a) / n;
    double sum = f(a) + f(b);
    for (int i = 1; i < n; ++i) sum += f(a + i * h) * (i % 2 ? 4 : 2);
    return sum * h / 3;
}

TEST(Leduc, MeetsItsVelocityPressureAndTime)
{
    const barrel b = tube(22, 1.25, 0.243);
    const cartridge_load load = benchrest_load();
    const leduc_travel l = leduc_for(b, load);
    // Masses in lbf*s^2/in and the bore's area in square inches, so that mass times acceleration
    // over area is a pressure in psi.
    const double bullet = 68 / 7000.0 / G, charge = 28 / 7000.0 / G, area = pi() * 0.243 * 0.243 / 4;
    // Velocity comes out in in/s, hence 3300 ft/s times 12, held to a relative 1e-9.
    EXPECT_NEAR(l.velocity(l.travel), 3300 * 12, 1e-9 * 3300 * 12);
    EXPECT_NEAR(l.travel, 20.5, 1e-12);
    // The base pressure peaks at b / 2, and there equals the breech's less
    // what half the charge takes.
    const double peak = bullet * l.acceleration(l.b / 2) / area;
    EXPECT_NEAR(peak, 55000 / (1 + charge / (2 * bullet)), 1e-9 * 55000);
    // Lower pressure one percent past and one percent short of b / 2 shows that the point is a
    // maximum and not merely a stationary value.
    EXPECT_LT(bullet * l.acceleration(l.b / 2 * 1.01) / area, peak);
    EXPECT_LT(bullet * l.acceleration(l.b / 2 * 0.99) / area, peak);
    // t(X) = integral of ds / v, over a logarithmic variable for the start.
    const double quadrature = simpson([&](double u) { const double s = std::exp(u); return s / l.velocity(s); },
                                      std::log(l.s0), std::log(l.travel), 20000);
    EXPECT_NEAR(l.exit_time(), quadrature, 1e-10 * quadrature);
    // travel_at must invert time to 1e-12 s, both near the start and close to the exit.
    for (double t : {1e-6, 1e-4, 5e-4, 0.9 * l.exit_time()}) EXPECT_NEAR(l.time(l.travel_at(t)), t, 1e-12);
}

TEST(Leduc, ABarrelTimeGivenIsMet)
{
    cartridge_load load = benchrest_load();
    // Given in milliseconds, so 1.1 here is the 1.1e-3 s checked below; the muzzle velocity must
    // still be met alongside it.
    load.barrel_time = 1.1;
    const leduc_travel l = leduc_for(tube(22, 1.25, 0.243), load);
    EXPECT_NEAR(l.exit_time(), 1.1e-3, 1e-12);
    EXPECT_NEAR(l.velocity(l.travel), 3300 * 12, 1e-9 * 3300 * 12);
}

TEST(Leduc, TooLittlePressureIsRefusedWithTheLeastThatWould)
{
    cartridge_load load = benchrest_load();
    const double bullet = 68 / 7000.0 / G, charge = 28 / 7000.0 / G, area = pi() * 0.243 * 0.243 / 4;
    const double v = 3300 * 12, x = 20.5;
    // The smallest breech pressure that reaches 3300 ft/s over 20.5 inches, by the same Leduc
    // relation; the test brackets it one percent either way, refused below and accepted above.
    const double least = 16 * bullet * v * v / (27 * area * x) * (1 + charge / (2 * bullet));
    load.pressure = least * 0.99;
    try {
        leduc_for(tube(22, 1.25, 0.243), load);
        FAIL() << "no refusal";
    } catch (const invalid_barrel &e) {
        EXPECT_EQ(e.field(), "load.pressure");
        char text[32];
        // The refusal must quote that least pressure to four significant digits with its unit, so
        // a maintainer changing the message must keep this format.
        std::snprintf(text, sizeof text, "%.4g psi", least);
        EXPECT_NE(std::string(e.what()).find(text), std::string::npos) << e.what();
    }
    load.pressure = least * 1.01;
    EXPECT_NO_THROW(leduc_for(tube(22, 1.25, 0.243), load));
}

TEST(Shot, RecoilImpulseIsTheMomentumGivenTheEjecta)
{
    const shot_result r = simulate_shot(tube(22, 1.25, 0.243), benchrest_rifle(), benchrest_load(), {});
    double impulse = 0;
    const shot_history &h = r.history;
    // The trapezoid rule over the sampled recoil force, up to and including the sample at exit;
    // the 1e-12 slack keeps that last sample in despite rounding of the stored times.
    for (std::size_t k = 1; k < h.time.size() && h.time[k] <= r.barrel_time * (1 + 1e-12); ++k)
        impulse += (h.time[k] - h.time[k - 1]) * (h.force[k] + h.force[k - 1]) / 2;
    // Bullet plus half the charge, 68 + 14 grains, as the moving mass whose momentum the recoil
    // carries.
    const double ejecta = (68 + 14) / 7000.0 / G;
    const double expected = ejecta * (r.leduc.velocity(r.leduc.travel) - r.leduc.velocity(r.leduc.s0));
    EXPECT_NEAR(impulse, expected, 1e-5 * expected);
    // The reported impulse is held to 1e-12 of the momentum, far tighter than the 1e-5 the sampled
    // force allows.
    EXPECT_NEAR(r.recoil_impulse, expected, 1e-12 * expected);
}

// A free-free uniform tube (Euler-Bernoulli) under a half-sine moment at one
// end, undamped: the closed-form modal series, two rigid motions and the
// bending modes of the roots of cos(bL) cosh(bL) = 1.
TEST(ShotTransient, FreeTubeMatchesTheClosedFormSeries)
{
    const double length = 24, outside = 1.0, bore = 0.3;
    barrel b = tube(length, outside, bore);
    // Freeing the breech as well leaves both rigid motions in the modal set.
    b.breech.kind = support_kind::free;
    // Mass per inch and bending stiffness EI of the hollow section, with I = pi / 64 (D^4 - d^4),
    // from STEELS[0]'s density and modulus.
    const double mu = STEELS[0].density * pi() / 4 * (outside * outside - bore * bore);
    const double ei = STEELS[0].modulus * pi() / 64 * (std::pow(outside, 4) - std::pow(bore, 4));
    constexpr int BENDING = 24;
    const free_modes modes = free_modes_of(b, beam_theory::euler_bernoulli, 0, BENDING);
    // Two rigid modes ahead of the 24 bending modes.
    ASSERT_EQ(modes.omega.size(), 2u + BENDING);

    // omega_pulse = pi / pulse makes the sine's half period the pulse, so the moment rises from
    // zero and returns to zero at 1 ms.
    const double pulse = 1e-3, m0 = 100, omega_pulse = pi() / pulse;
    const int steps = 4000;
    // 4000 steps over 1.5 ms give h = 3.75e-7 s, so the sampled indices 1000, 2000, 2666, 3500 and
    // 4000 fall at 0.375, 0.75, 0.99975, 1.3125 and 1.5 ms.
    const double h = 1.5 * pulse / steps;
    std::vector<std::array<double, 2>> moment(steps);
    auto m_at = [&](double t) { return t < pulse ? m0 * std::sin(omega_pulse * t) : 0.0; };
    // Each step carries the moment at its start and at its end.
    for (int k = 0; k < steps; ++k) moment[k] = {m_at(k * h), m_at((k + 1) * h)};
    free_modes kept_only = modes;  // the modes past the last left out
    // Zeroing the three residual terms leaves the bare 24-mode sum, which the truncated series
    // below must reproduce; the untouched copy keeps the quasi-static correction.
    kept_only.residual_displacement = kept_only.residual_slope = kept_only.residual_rotation = 0;
    const moment_response r = respond_to_breech_moment(kept_only, 0, moment, h);
    const moment_response corrected = respond_to_breech_moment(modes, 0, moment, h);

    // The series to its terms-th bending mode, each term's response to the
    // half sine in closed form.
    auto series = [&](double t, int terms) {
        double w = 0, angle = 0;
        auto add = [&](double omega, double phi0, double phi_l, double slope_l) {
            double q;
            // For a rigid mode q'' = M0 phi0 sin(W t); at the pulse's end the velocity is 2 M0
            // phi0 / W and the displacement M0 phi0 pulse / W, from which q grows linearly.
            if (omega == 0) {  // the moment integrated twice
                q = t < pulse ? m0 * phi0 / omega_pulse * (t - std::sin(omega_pulse * t) / omega_pulse)
                              : m0 * phi0 / omega_pulse * (pulse + 2 * (t - pulse));
            } else {
                // Duhamel's integral of M0 phi sin(W tau) sin(w (t - tau)) / w,
                // then free vibration from the state at the pulse's end.
                const double d = omega * omega - omega_pulse * omega_pulse;
                auto forced = [&](double u) {
                    return m0 * phi0 * (std::sin(omega_pulse * u) - omega_pulse / omega * std::sin(omega * u)) / d;
                };
                if (t < pulse) {
                    q = forced(t);
                } else {
                    // ve is the derivative of forced at the pulse's end; with forced(pulse) it
                    // sets the free vibration that follows.
                    const double ve = m0 * phi0 * omega_pulse * (std::cos(omega_pulse * pulse) - std::cos(omega * pulse)) / d;
                    q = forced(pulse) * std::cos(omega * (t - pulse)) + ve / omega * std::sin(omega * (t - pulse));
                }
            }
            w += q * phi_l;
            angle += q * slope_l;
        };
        // Rigid: translation 1/sqrt(mu L); rotation about the middle.
        const double rotation_norm = std::sqrt(mu * std::pow(length, 3) / 12);
        // phi0 is each mode's slope at the breech, where the moment acts, so translation, having
        // no slope, adds nothing and is listed only for completeness.
        add(0, 0, 1 / std::sqrt(mu * length), 0);
        add(0, 1 / rotation_norm, (length / 2) / rotation_norm, 1 / rotation_norm);
        for (int n = 1; n <= terms; ++n) {
            // The n-th root of cos x cosh x = 1: by Newton from (n + 1/2) pi,
            // which past the first few is the root to rounding.
            double x = (n + 0.5) * pi();
            // The Newton step divides by the derivative of cos x cosh x, which is cos x sinh x -
            // sin x cosh x; only the first seven roots need refining.
            for (int i = 0; i < 50 && n < 8; ++i)
                x -= (std::cos(x) * std::cosh(x) - 1) / (std::cos(x) * std::sinh(x) - std::sin(x) * std::cosh(x));
            const double beta = x / length, ex = std::exp(-x);
            // sigma = (cosh x - cos x) / (sinh x - sin x), and the growing
            // exponential's coefficient 1 - sigma (about e^-x) written
            // apart, both scaled by e^-x so that nothing overflows.
            const double denominator = 1 - ex * ex - 2 * std::sin(x) * ex;
            const double sigma = (1 + ex * ex - 2 * std::cos(x) * ex) / denominator;
            // This is 0.5 (1 - sigma) e^u, rewritten through 1 - sigma = 2 e^-x (cos x - sin x -
            // e^-x) / denominator; since u never exceeds x, e^(u - x) stays at most 1.
            auto growing = [&](double u) { return (std::cos(x) - std::sin(x) - ex) * std::exp(u - x) / denominator; };
            auto phi = [&](double y) {
                const double u = beta * y;
                // cosh u - sigma sinh u split into its decaying part, kept here, and its growing
                // part, taken from growing.
                return std::cos(u) - sigma * std::sin(u) + 0.5 * (1 + sigma) * std::exp(-u) + growing(u);
            };
            auto slope = [&](double y) {
                const double u = beta * y;
                return beta * (-std::sin(u) - sigma * std::cos(u) - 0.5 * (1 + sigma) * std::exp(-u) + growing(u));
            };
            const double norm = std::sqrt(mu * length);  // the integral of phi^2 is L
            // Euler-Bernoulli frequency beta^2 sqrt(EI / mu).
            add(beta * beta * std::sqrt(ei / mu), slope(0) / norm, phi(length) / norm, slope(length) / norm);
        }
        return std::pair{w, angle};
    };
    for (int k : {1000, 2000, 2666, 3500, 4000}) {
        const auto [w, angle] = series(k * h, BENDING);
        // The kept-only response and the series cut at the same 24 modes must agree to a relative
        // 1e-6 at every sampled time.
        EXPECT_NEAR(r.muzzle_displacement[k], w, 1e-6 * std::fabs(w)) << "t = " << k * h;
        EXPECT_NEAR(r.muzzle_angle[k], angle, 1e-6 * std::fabs(angle)) << "t = " << k * h;
        // While the moment acts, the modes left out, taken quasi-statically,
        // bring the 24 modes to the series of 2000 terms more than ten times
        // closer.
        if (k * h > 0.9 * pulse) continue;
        // 2000 bending terms stand as the converged answer.
        const auto [w_all, angle_all] = series(k * h, 2000);
        EXPECT_LT(std::fabs(corrected.muzzle_displacement[k] - w_all), 0.1 * std::fabs(r.muzzle_displacement[k] - w_all));
        EXPECT_LT(std::fabs(corrected.muzzle_angle[k] - angle_all), 0.1 * std::fabs(r.muzzle_angle[k] - angle_all));
    }
}

// A barrel a million times stiffer turns with the rifle: the muzzle's angle
// at exit is the rigid pitch, the double integral of the moment over the
// pitch inertia about the rifle's centre of gravity.
TEST(Shot, AStiffBarrelPitchesAsARigidRifle)
{
    barrel b = tube(22, 1.25, 0.243);
    // Bending a million times harder leaves the tube all but rigid, so its muzzle turns only with
    // the rifle.
    b.steel.modulus *= 1e6;
    const rifle_body rifle = benchrest_rifle();
    const cartridge_load load = benchrest_load();
    const shot_result r = simulate_shot(b, rifle, load, {});

    const double length = 22, outside = 1.25, bore = 0.243;
    // Density times G is weight per cubic inch, so the steel is in pounds like rifle.mass.
    const double steel = STEELS[0].density * G * pi() / 4 * (outside * outside - bore * bore) * length;  // lb
    const double total = rifle.mass + steel;
    // The combined centre of gravity along the bore, measured from the breech: the body sits
    // cg_behind behind it and the tube's middle at L / 2.
    const double centre = (rifle.mass * -rifle.cg_behind + steel * length / 2) / total;
    // The vertical parallel-axis terms of body and steel together: with the body cg_below under
    // the bore, their sum reduces to mass * cg_below^2 * (1 - mass / total).
    const double body = rifle.inertia + rifle.mass * rifle.cg_below * rifle.cg_below * (1 - rifle.mass / total);
    // The axial parallel-axis terms about the combined centre, the tube's own L^2 / 12, all
    // divided by G, plus the rotary inertia rho I L of the tube's sections.
    const double pitch_inertia = (body + rifle.mass * std::pow(rifle.cg_behind + centre, 2) + steel * length * length / 12 +
                                  steel * std::pow(length / 2 - centre, 2)) / G +  // lbf*s^2*in
                                 // and the sections' own turning, which a Timoshenko beam keeps
                                 STEELS[0].density * pi() / 64 * (std::pow(outside, 4) - std::pow(bore, 4)) * length;
    const leduc_travel &l = r.leduc;
    const double te = l.exit_time(), ejecta = (68 + 14) / 7000.0 / G;
    // theta(te) = integral of (te - t) M(t) dt, with dt = ds / v(s).
    const double moment_arm = rifle.cg_below * rifle.mass / total;
    const double pitch = simpson([&](double u) {
        const double s = std::exp(u);
        // The integrand in t, (te - t) times force times arm, times dt / du = s / v.
        return (te - l.time(s)) * ejecta * l.acceleration(s) * moment_arm * s / l.velocity(s);
    }, std::log(l.s0), std::log(l.travel), 20000) / pitch_inertia;
    // exits[1] is the nominal load's exit, as the JSON test shows by its velocity; muzzle and
    // rifle must turn alike to 1e-4.
    EXPECT_NEAR(r.exits[1].muzzle_angle, pitch, 1e-4 * pitch);
    EXPECT_NEAR(r.exits[1].rifle_angle, pitch, 1e-4 * pitch);
}

// The action's springs, made very stiff, hold the barrel as a clamp does;
// soft, they let it tip more on its own.
TEST(Shot, StiffActionSpringsActAsAClamp)
{
    barrel b = tube(22, 1.25, 0.243);
    const shot_result clamped = simulate_shot(b, benchrest_rifle(), benchrest_load(), {});
    // Both spring constants at 1e11, far stiffer than the tube itself.
    b.breech = {support_kind::springs, 1e11, 1e11};
    const shot_result stiff = simulate_shot(b, benchrest_rifle(), benchrest_load(), {});
    // All three exits must match the clamp to 1e-4.
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(stiff.exits[i].muzzle_angle, clamped.exits[i].muzzle_angle, 1e-4 * std::fabs(clamped.exits[i].muzzle_angle));
        EXPECT_NEAR(stiff.exits[i].rifle_angle, clamped.exits[i].rifle_angle, 1e-4 * std::fabs(clamped.exits[i].rifle_angle));
    }
    b.breech = {support_kind::springs, 1e6, 1e6};
    const shot_result soft = simulate_shot(b, benchrest_rifle(), benchrest_load(), {});
    // At 1e6 the springs move the nominal exit's muzzle angle by more than one percent.
    EXPECT_GT(std::fabs(soft.exits[1].muzzle_angle - clamped.exits[1].muzzle_angle), 1e-2 * std::fabs(clamped.exits[1].muzzle_angle));
}

TEST(Shot, HalvingTheStepAndDoublingTheCutOffMoveTheLaunchAngleLittle)
{
    const barrel b = tube(22, 1.25, 0.243);
    const shot_result base = simulate_shot(b, benchrest_rifle(), benchrest_load(), {});
    shot_options finer_step, higher_cutoff;
    // Each option is changed alone, so either run can fail by itself.
    finer_step.steps_in_bore = 4000;
    higher_cutoff.cutoff_hz = 40000;
    for (const shot_options &o : {finer_step, higher_cutoff}) {
        const double j = simulate_shot(b, benchrest_rifle(), benchrest_load(), o).exits[1].launch_angle;
        // The message prints both options so the failing run can be told apart.
        EXPECT_NEAR(base.exits[1].launch_angle, j, 1e-4 * std::fabs(j)) << o.steps_in_bore << " steps, " << o.cutoff_hz << " Hz";
    }
}

// One refused input: the tables appended to SHOT_BARREL, the expected exit status, a fragment the
// error output must contain, and extra command-line arguments.
struct bad_shot_case {
    const char *name;
    std::string tables;  // appended to a good barrel
    int status;
    std::string message;
    std::vector<std::string> options = {};
};

// The same tube as tube(22, 1.25, 0.243) in TOML, naming only the breech's support.
const std::string SHOT_BARREL = R"([barrel]
bore = 0.243
contour = [[0, 1.25], [22, 1.25]]
steel = "416R"
[supports]
breech = "clamped"
)";
const std::string RIFLE = "[rifle]\nmass = 8.5\ncg_behind = 9\ncg_below = 1.6\ninertia = 900\n";
const std::string LOAD = "[load]\nbullet = 68\ncharge = 28\nvelocity = 3300\npressure = 55000\nstart = 1.5\n";

// Status 2 marks a missing or unknown key and 1 a value out of range; the least pressure for this
// load works out to about 29,700 psi, so 5000 is well short, and twist, appended after LOAD, lands
// in the load table.
const bad_shot_case BAD_SHOT_CASES[] = {
    {"NoRifle", LOAD, 2, "rifle: is missing"},
    {"NoLoad", RIFLE, 2, "load: is missing"},
    {"MissingKey", RIFLE + "[load]\nbullet = 68\ncharge = 28\nvelocity = 3300\npressure = 55000\n", 2, "load.start: is missing"},
    {"NegativeMass", "[rifle]\nmass = -8.5\ncg_behind = 9\ncg_below = 1.6\ninertia = 900\n" + LOAD, 1, "rifle.mass: must be positive"},
    {"StartPastTheMuzzle", RIFLE + "[load]\nbullet = 68\ncharge = 28\nvelocity = 3300\npressure = 55000\nstart = 30\n", 1, "load.start: must lie in the bore"},
    {"UnreachablePressure", RIFLE + "[load]\nbullet = 68\ncharge = 28\nvelocity = 3300\npressure = 5000\nstart = 1.5\n", 1, "load.pressure: no Leduc curve reaches 3300 ft/s"},
    {"UnknownKey", RIFLE + LOAD + "twist = 8\n", 2, "load.twist: unknown key"},
    {"PinnedBreech", RIFLE + LOAD, 1, "supports.breech: a shot needs", {"--set", "supports.breech=pinned"}},
};

class BadShot : public testing::TestWithParam<bad_shot_case> {};

TEST_P(BadShot, IsRefusedWithTheFieldNamed)
{
    const bad_shot_case &c = GetParam();
    const auto folder = make_scratch_folder();
    // Every case is written into a fresh scratch folder, so one case's file cannot leak into the
    // next.
    write_text(folder / "rifle.toml", SHOT_BARREL + c.tables);
    std::vector<std::string> arguments = {"shot", "rifle.toml"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    const command_run run = run_command(arguments, folder);
    EXPECT_EQ(run.status, c.status) << run.errors;
    EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
    // A refusal writes nothing to standard output.
    EXPECT_EQ(run.output, "");
}

INSTANTIATE_TEST_SUITE_P(Cases, BadShot, testing::ValuesIn(BAD_SHOT_CASES),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(ShotCommand, JsonCarriesTheNamedFields)
{
    const auto folder = make_scratch_folder();
    write_text(folder / "rifle.toml", SHOT_BARREL + RIFLE + LOAD);
    // --set overrides the file's 3300 ft/s, so the nominal exit must report 3200.
    const command_run run = run_command({"shot", "rifle.toml", "--format", "json", "--set", "load.velocity=3200"}, folder);
    ASSERT_EQ(run.status, 0) << run.errors;
    const auto j = nlohmann::json::parse(run.output);
    ASSERT_EQ(j["exits"].size(), 3u);
    EXPECT_DOUBLE_EQ(j["exits"][1]["velocity_fps"].get<double>(), 3200);
    // The first exit is 10 ft/s slower than the nominal one.
    EXPECT_DOUBLE_EQ(j["exits"][0]["velocity_fps"].get<double>(), 3190);
    for (const char *key : {"barrel_time_ms", "peak_pressure_psi", "launch_moa_per_fps", "vertical_in_per_fps",
                            "compensation", "range_yd", "modes_used", "time_step_us"})
        EXPECT_TRUE(j.contains(key)) << key;
    EXPECT_GE(j["modes_used"].get<int>(), 10);
    // A step of at most a two-thousandth of the barrel time, converted from ms to microseconds,
    // i.e. at least 2000 steps in the bore.
    EXPECT_LE(j["time_step_us"].get<double>(), j["barrel_time_ms"].get<double>() * 1000 / 2000 * (1 + 1e-12));
    EXPECT_EQ(j["history"]["time_ms"].size(), j["history"]["force_lbf"].size());
}

}  // namespace

namespace {

// A sweep's --shot row is the shot of that design: the same numbers as
// "shot --set" gives, column by column; and its tuner chart draws the line
// of full compensation.
TEST(ShotCommand, ASweepRowIsTheShotOfItsDesign)
{
    const auto folder = make_scratch_folder();
    // A 0.3 lb tuner at 20 inches, the middle of the sweep's three rows at 19, 20 and 21.
    write_text(folder / "rifle.toml", SHOT_BARREL + "[[attachment]]\nname = \"tuner\"\nat = 20\nmass = 0.3\n" + RIFLE + LOAD);
    const command_run sweep = run_command({"sweep", "rifle.toml", "--shot", "--vary", "attachment[0].at=19:21:1",
                                           "--plot", "chart.svg"}, folder);
    ASSERT_EQ(sweep.status, 0) << sweep.errors;
    std::istringstream rows(sweep.output);
    std::string header, row;
    std::getline(rows, header);
    EXPECT_EQ(header, "attachment[0].at,barrel_time_ms,launch_angle_moa,launch_moa_per_fps,vertical_in_per_fps,"
                      "compensation,error");
    std::getline(rows, row);  // 19
    std::getline(rows, row);  // 20: the file's own design
    const command_run shot = run_command({"shot", "rifle.toml", "--format", "json"}, folder);
    ASSERT_EQ(shot.status, 0) << shot.errors;
    const auto j = nlohmann::json::parse(shot.output);
    std::vector<double> values;
    std::istringstream fields(row);
    // Empty fields are skipped: a good row leaves error blank, so seven columns yield six numbers.
    for (std::string field; std::getline(fields, field, ',');)
        if (!field.empty()) values.push_back(std::stod(field));
    ASSERT_EQ(values.size(), 6u) << row;
    EXPECT_DOUBLE_EQ(values[1], j["barrel_time_ms"].get<double>());
    EXPECT_DOUBLE_EQ(values[2], j["exits"][1]["launch_angle_moa"].get<double>());
    EXPECT_DOUBLE_EQ(values[3], j["launch_moa_per_fps"].get<double>());
    EXPECT_DOUBLE_EQ(values[4], j["vertical_in_per_fps"].get<double>());
    EXPECT_DOUBLE_EQ(values[5], j["compensation"].get<double>());
    // The tuner chart must carry the full-compensation line.
    EXPECT_NE(read_text(folder / "chart.svg").find("full compensation"), std::string::npos);
}

TEST(ShotCommand, ASweepWithoutTheTablesIsRefused)
{
    const auto folder = make_scratch_folder();
    write_text(folder / "rifle.toml", SHOT_BARREL + RIFLE);
    const command_run run = run_command({"sweep", "rifle.toml", "--shot", "--vary", "length=21:22:1"}, folder);
    // Missing tables are refused with status 2 before any row is written, as in the NoLoad case.
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.errors.find("load: is missing"), std::string::npos) << run.errors;
    EXPECT_EQ(run.output, "");
}

}  // namespace

namespace {

// A metric file is the same rifle: grams, millimetres, kilograms, m/s, MPa
// and metres in, the same JSON out; its text answers in its own units.
TEST(ShotCommand, AMetricFileIsTheSameRifle)
{
    auto text = [](double value) {
        char buffer[40];
        // %.17g lets each double survive the round trip through text, so the metric file holds
        // exactly the converted values.
        std::snprintf(buffer, sizeof buffer, "%.17g", value);
        return std::string(buffer);
    };
    // Millimetres per inch, kilograms per pound, grams per grain, m/s per ft/s and MPa per psi;
    // inertia turns from lb*in^2 into kg*mm^2 through kg * mm * mm.
    const double mm = 25.4, kg = 0.45359237, gram = 0.06479891, metre_per_second = 0.3048, mpa = 0.006894757293168;
    const std::string metric = "units = \"mm\"\n[barrel]\nbore = " + text(0.243 * mm) + "\ncontour = [[0, " +
                               text(1.25 * mm) + "], [" + text(22 * mm) + ", " + text(1.25 * mm) +
                               "]]\nsteel = \"416R\"\n[supports]\nbreech = \"clamped\"\n[rifle]\nmass = " + text(8.5 * kg) +
                               "\ncg_behind = " + text(9 * mm) + "\ncg_below = " + text(1.6 * mm) + "\ninertia = " +
                               text(900 * kg * mm * mm) + "\n[load]\nbullet = " + text(68 * gram) + "\ncharge = " +
                               text(28 * gram) + "\nvelocity = " + text(3300 * metre_per_second) + "\npressure = " +
                               text(55000 * mpa) + "\nstart = " + text(1.5 * mm) + "\nrange = " + text(100 * 0.9144) + "\n";
    const auto folder = make_scratch_folder();
    write_text(folder / "inch.toml", SHOT_BARREL + RIFLE + LOAD);
    write_text(folder / "metric.toml", metric);
    const command_run inch = run_command({"shot", "inch.toml", "--format", "json"}, folder);
    const command_run mm_run = run_command({"shot", "metric.toml", "--format", "json"}, folder);
    ASSERT_EQ(inch.status, 0) << inch.errors;
    ASSERT_EQ(mm_run.status, 0) << mm_run.errors;
    const auto a = nlohmann::json::parse(inch.output), b = nlohmann::json::parse(mm_run.output);
    for (const char *key : {"barrel_time_ms", "peak_pressure_psi", "launch_moa_per_fps", "compensation", "range_yd"})
        EXPECT_NEAR(b[key].get<double>(), a[key].get<double>(), 1e-6 * std::fabs(a[key].get<double>())) << key;
    EXPECT_NEAR(b["exits"][1]["launch_angle_moa"].get<double>(), a["exits"][1]["launch_angle_moa"].get<double>(),
                1e-6 * std::fabs(a["exits"][1]["launch_angle_moa"].get<double>()));
    // Without --format the text answer speaks the file's own units, here MPa, m/s and metres, with
    // 91.44 m shown as 91.
    const command_run words = run_command({"shot", "metric.toml"}, folder);
    EXPECT_NE(words.output.find("MPa"), std::string::npos) << words.output;
    EXPECT_NE(words.output.find("m/s faster strike"), std::string::npos) << words.output;
    EXPECT_NE(words.output.find("mm higher at 91 m"), std::string::npos) << words.output;
}

}  // namespace

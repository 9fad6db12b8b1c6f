// The analysis library against references that share no code with it: the
// closed-form roots of the uniform beam, the tip-mass frequency equation,
// the Timoshenko closed form for a simply supported beam, a tapered tube
// integrated as a differential equation, and LAPACK on the same matrices.
#include "analysis/eigensolver.h"
#include "analysis/modal_analysis.h"
#include "tests/support/lapack_band.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <utility>
#include <vector>

using namespace analysis;

namespace {

const double PI = 4.0 * std::atan(1.0);

// The classic reference tube: 24 in, 1.0 outside, 0.3 bore, 416R.
barrel tube(double length = 24, support breech = {support_kind::clamped}, support muzzle = {})
{
    barrel b;
    b.bore = 0.3;
    b.contour = {{0, 1.0}, {length, 1.0}};
    b.steel = *named_steel("416R");
    b.breech = breech;
    b.muzzle = muzzle;
    return b;
}

analysis_options euler_bernoulli_options()
{
    analysis_options options;
    options.theory = beam_theory::euler_bernoulli;
    return options;
}

double area_of(const barrel &b) { return PI / 4 * (1.0 - b.bore * b.bore); }
double inertia_of(const barrel &b) { return PI / 64 * (1.0 - std::pow(b.bore, 4)); }

// Frequency in Hz of a uniform Euler-Bernoulli beam for the root beta*L.
double uniform_frequency(const barrel &b, double beta_l)
{
    const double length = barrel_length(b);
    return beta_l * beta_l / (length * length) * std::sqrt(b.steel.modulus * inertia_of(b) / (b.steel.density * area_of(b))) /
           (2 * PI);
}

struct closed_form_case {
    const char *name;
    support breech, muzzle;
    std::vector<double> beta_l;       // roots of the frequency equation, modes 1 to 5
    std::size_t nodes_of_mode_one;    // each higher mode has one more
    int mode_with_nodes;              // a mode whose nodes are checked (from 1)
    std::vector<double> node_ratios;  // its nodes, as fractions of the length
};

const closed_form_case CLOSED_FORM_CASES[] = {
    {"clamped-free",
     {support_kind::clamped},
     {support_kind::free},
     {1.87510406871196, 4.69409113297418, 7.85475743823761, 10.9955407348755, 14.1371683910465},
     0,
     2,
     {0.7834}},
    {"free-free",
     {support_kind::free},
     {support_kind::free},
     {4.73004074486270, 7.85320462409584, 10.9956078380017, 14.1371654912575, 17.2787596573995},
     2,
     1,
     {0.2242, 0.7758}},
    {"pinned-pinned", {support_kind::pinned}, {support_kind::pinned}, {PI, 2 * PI, 3 * PI, 4 * PI, 5 * PI}, 0, 3,
     {1.0 / 3, 2.0 / 3}},
};

TEST(ModalAnalysis, UniformTubeMatchesTheClosedFormRootsAndNodes)
{
    for (const closed_form_case &c : CLOSED_FORM_CASES) {
        SCOPED_TRACE(c.name);
        const barrel b = tube(24, c.breech, c.muzzle);
        analysis_options options;
        options.theory = beam_theory::euler_bernoulli;
        options.modes = 5;
        const analysis_result result = analyze(b, options);
        ASSERT_EQ(result.modes.size(), 5u);
        for (int i = 0; i < 5; ++i) {
            const double expected = uniform_frequency(b, c.beta_l[i]);
            EXPECT_NEAR(result.modes[i].frequency, expected, 1e-10 * expected) << "mode " << i + 1;
            EXPECT_EQ(result.modes[i].nodes.size(), c.nodes_of_mode_one + i) << "mode " << i + 1;
        }
        const std::vector<double> &nodes = result.modes[c.mode_with_nodes - 1].nodes;
        ASSERT_EQ(nodes.size(), c.node_ratios.size());
        for (std::size_t k = 0; k < nodes.size(); ++k) EXPECT_NEAR(nodes[k] / 24, c.node_ratios[k], 5e-5);
        EXPECT_LE(result.estimated_error, 1e-7);
    }
}

TEST(ModalAnalysis, RigidBodyModesAreCountedFromTheSupportsAndLeftOut)
{
    const support free{}, pinned{support_kind::pinned}, clamped{support_kind::clamped};
    const support rotation_spring{support_kind::springs, 0, 1e5}, both_springs{support_kind::springs, 1e5, 1e5};
    const struct {
        support breech, muzzle;
        int rigid;
    } cases[] = {{free, free, 2}, {pinned, free, 1}, {clamped, free, 0}, {pinned, pinned, 0},
                 {rotation_spring, rotation_spring, 1}, {both_springs, free, 0}, {rotation_spring, pinned, 0}};
    for (const auto &c : cases) {
        const barrel b = tube(24, c.breech, c.muzzle);
        EXPECT_EQ(rigid_body_modes(b), c.rigid);
        const analysis_result result = analyze(b, euler_bernoulli_options());
        EXPECT_EQ(result.rigid_body_modes, c.rigid);
        EXPECT_GT(result.modes[0].frequency, 10.0) << "a rigid-body mode reported as elastic";
    }
}

// A cantilever carrying a tip mass equal to its own: the roots lambda^2 of
// 1 + cos cosh + mu lambda (cos sinh - sin cosh) = 0 with mu = 1.
TEST(ModalAnalysis, TipMassEqualToTheBeamsOwnMatchesItsFrequencyEquation)
{
    barrel b = tube();
    const double beam_mass = b.steel.density * area_of(b) * 24 * STANDARD_GRAVITY;  // lb
    b.attachments.push_back({"tip", std::nullopt, beam_mass, 0, 0});
    const analysis_result result = analyze(b, euler_bernoulli_options());
    const double lambda_squared[] = {1.557298, 16.25009, 50.89584};
    for (int i = 0; i < 3; ++i) {
        const double expected = uniform_frequency(b, std::sqrt(lambda_squared[i]));
        EXPECT_NEAR(result.modes[i].frequency, expected, 2e-6 * expected) << "mode " << i + 1;
    }
    EXPECT_DOUBLE_EQ(result.barrel.attached_mass, beam_mass);
    EXPECT_NEAR(result.barrel.center_of_gravity, (12 + 24) / 2.0, 1e-12);
    EXPECT_NEAR(result.barrel.mass, beam_mass, 1e-12 * beam_mass);
}

// A short, thick tube simply supported at both ends, where shear and rotary
// inertia matter: for wave number k = n pi / L the Timoshenko frequencies
// solve (rho I rho A / kGA) w^4 - (rho A + rho I k^2 + EI rho A k^2 / kGA) w^2
// + EI k^4 = 0.
TEST(ModalAnalysis, TimoshenkoPinnedPinnedMatchesTheClosedForm)
{
    const barrel b = tube(6, {support_kind::pinned}, {support_kind::pinned});
    analysis_options options;
    options.theory = beam_theory::timoshenko;
    const analysis_result result = analyze(b, options);
    const double e = b.steel.modulus, nu = b.steel.poisson, rho = b.steel.density, a = area_of(b), i = inertia_of(b);
    const double m = b.bore, m2 = (1 + m * m) * (1 + m * m);
    const double k_shear = 6 * (1 + nu) * m2 / ((7 + 6 * nu) * m2 + (20 + 12 * nu) * m * m);
    const double kga = k_shear * e / (2 * (1 + nu)) * a;
    for (int n = 1; n <= 3; ++n) {
        const double k = n * PI / 6;
        const double qa = rho * i * rho * a / kga, qb = rho * a + rho * i * k * k + e * i * rho * a * k * k / kga;
        const double qc = e * i * std::pow(k, 4);
        const double omega2 = (qb - std::sqrt(qb * qb - 4 * qa * qc)) / (2 * qa);
        const double expected = std::sqrt(omega2) / (2 * PI);
        EXPECT_NEAR(result.modes[n - 1].frequency, expected, 1e-8 * expected) << "mode " << n;
        EXPECT_LT(result.modes[n - 1].frequency, uniform_frequency(b, n * PI)) << "shear must soften the beam";
    }
}

// The tapered tube as a differential equation, integrated by fourth-order
// Runge-Kutta: state (w, w', EI w'', (EI w'')'), clamped at the breech, in
// pieces between the contour's points; the frequencies are where the moment
// and shear at the free muzzle can both vanish. A body at body_at (mass m,
// its centre of gravity e ahead, inertia j; no body if m and j are 0) makes
// the moment drop by w^2 (m e w + (m e^2 + j) w') and the shear term rise by
// w^2 m (w + e w') there.
std::vector<double> tapered_cantilever_frequencies(const barrel &b, int modes, double m, double e, double j,
                                                   int steps_per_inch, double body_at = -1)
{
    const double length = barrel_length(b);
    if (body_at < 0) body_at = length;
    std::vector<double> breaks = {0, body_at, length};
    for (const contour_point &p : b.contour) breaks.push_back(p.x);
    std::sort(breaks.begin(), breaks.end());
    breaks.erase(std::unique(breaks.begin(), breaks.end()), breaks.end());
    auto section = [&](double x, double from, double to) {
        const double d = outside_diameter(b, 0.5 * (from + to)) +
                         (outside_diameter(b, to, false) - outside_diameter(b, from)) * ((x - 0.5 * (from + to)) / (to - from));
        const double h = b.bore;
        return std::pair<double, double>{b.steel.modulus * PI / 64 * (std::pow(d, 4) - std::pow(h, 4)),
                                         b.steel.density * PI / 4 * (d * d - h * h)};
    };
    auto end_determinant = [&](double omega) {
        const double w2 = omega * omega;
        double ends[2][2];
        for (int start = 0; start < 2; ++start) {
            std::array<double, 4> y = {0, 0, start == 0 ? 1.0 : 0.0, start == 1 ? 1.0 : 0.0};
            for (std::size_t piece = 1; piece < breaks.size(); ++piece) {
                const double from = breaks[piece - 1], to = breaks[piece];
                const int steps = std::max(1, static_cast<int>(std::ceil((to - from) * steps_per_inch)));
                const double h = (to - from) / steps;
                auto slope = [&](double x, const std::array<double, 4> &s) {
                    const auto [ei, rho_a] = section(x, from, to);
                    return std::array<double, 4>{s[1], s[2] / ei, s[3], rho_a * w2 * s[0]};
                };
                for (int i = 0; i < steps; ++i) {
                    const double x = from + i * h;
                    auto add = [](const std::array<double, 4> &s, const std::array<double, 4> &d, double f) {
                        return std::array<double, 4>{s[0] + f * d[0], s[1] + f * d[1], s[2] + f * d[2], s[3] + f * d[3]};
                    };
                    const auto k1 = slope(x, y), k2 = slope(x + h / 2, add(y, k1, h / 2));
                    const auto k3 = slope(x + h / 2, add(y, k2, h / 2)), k4 = slope(x + h, add(y, k3, h));
                    for (int k = 0; k < 4; ++k) y[k] += h / 6 * (k1[k] + 2 * k2[k] + 2 * k3[k] + k4[k]);
                }
                if (to == body_at) {
                    y[2] -= w2 * (m * e * y[0] + (m * e * e + j) * y[1]);
                    y[3] += w2 * m * (y[0] + e * y[1]);
                }
            }
            ends[start][0] = y[2];
            ends[start][1] = y[3];
        }
        return ends[0][0] * ends[1][1] - ends[1][0] * ends[0][1];
    };
    std::vector<double> frequencies;
    double previous = end_determinant(1.0);
    for (double omega = 1.0; frequencies.size() < static_cast<std::size_t>(modes); omega *= 1.02) {
        const double next = end_determinant(omega * 1.02);
        if ((previous < 0) != (next < 0)) {
            double lo = omega, hi = omega * 1.02;
            for (int i = 0; i < 60; ++i) {
                const double mid = 0.5 * (lo + hi);
                ((end_determinant(mid) < 0) == (previous < 0) ? lo : hi) = mid;
            }
            frequencies.push_back(0.5 * (lo + hi) / (2 * PI));
        }
        previous = next;
    }
    return frequencies;
}

TEST(ModalAnalysis, TaperedTubeMatchesAnIntegrationOfTheBeamEquation)
{
    barrel b = tube();
    b.contour = {{0, 1.2}, {26, 0.7}};
    const analysis_result result = analyze(b, euler_bernoulli_options());
    const std::vector<double> expected = tapered_cantilever_frequencies(b, 3, 0, 0, 0, 160);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(result.modes[i].frequency, expected[i], 1e-6 * expected[i]) << "mode " << i + 1;
}

// The same matrices given to LAPACK, whose solvers reduce the problem to
// standard form: their eigenvalues carry an absolute error of about eps times
// the largest one. The library's agree with them to that, on the suppressor
// barrel clamped (a band: dsbgvx) and free (bordered by the rigid motion:
// dsygvx), for both theories.
TEST(ModalAnalysis, EigenvaluesAgreeWithLapack)
{
    barrel b = tube(26);
    b.contour = {{0, 1.2}, {3, 1.2}, {26, 0.75}};
    b.attachments.push_back({"suppressor", std::nullopt, 0.9, 3.8, 3.5});
    for (beam_theory theory : {beam_theory::euler_bernoulli, beam_theory::timoshenko})
        for (support_kind breech : {support_kind::clamped, support_kind::free}) {
            b.breech.kind = breech;
            const discrete_model model(b, theory, refined_boundaries(b, feature_boundaries(b), 3), 10);
            const std::vector<double> ours = elastic_eigenvalues(model, 3);
            const int first = model.rigid_body_modes + 1;
            const std::vector<double> lapack = lapack_band_eigenvalues(model.stiffness, model.mass, first, first + 2);
            ASSERT_EQ(lapack.size(), 3u);
            for (int i = 0; i < 3; ++i) EXPECT_NEAR(ours[i], lapack[i], 1e-6 * lapack[i]) << "mode " << i + 1;
        }
}

TEST(ModalAnalysis, ShapesAreNormalisedWithTheMuzzleMovingUp)
{
    analysis_options options;
    options.theory = beam_theory::euler_bernoulli;
    options.modes = 4;
    for (support_kind muzzle : {support_kind::free, support_kind::pinned}) {
        const analysis_result result = analyze(tube(24, {support_kind::clamped}, {muzzle}), options);
        for (const mode &m : result.modes) {
            double largest = 0, signed_largest = 0;
            for (const auto &point : m.shape)
                if (std::fabs(point[1]) > largest) largest = std::fabs(point[1]), signed_largest = point[1];
            EXPECT_DOUBLE_EQ(largest, 1.0);
            if (muzzle == support_kind::free) EXPECT_GT(m.muzzle_displacement, 0);
            else EXPECT_GT(signed_largest, 0);
            EXPECT_EQ(m.shape.front()[0], 0);
            EXPECT_EQ(m.shape.back()[0], 24);
        }
    }
}

}  // namespace

namespace {

// SI data of the published benchmarks, in the library's inch-pound units.
constexpr double METRE = 1 / 0.0254;                      // inches
constexpr double PASCAL = 1 / 6894.757293168;             // psi
constexpr double KILOGRAM = 1 / 0.45359237;               // pounds
constexpr double KG_PER_M3 = KILOGRAM / (METRE * METRE * METRE) / STANDARD_GRAVITY;  // lbf*s^2/in^4

// Within one unit of the reference's last printed digit.
void expect_to_the_digit(double actual, double reference, double last_digit)
{
    EXPECT_LT(std::fabs(actual - reference), last_digit) << actual << " against " << reference;
}

// Code_Aster SDLL15 (AFNOR SDLL15/89): a 10 m steel tube, 350 mm outside,
// 15 mm wall, clamped, with a 1000 kg point mass at its free end.
TEST(PublishedBenchmarks, CantileverTubeWithATonAtItsEnd)
{
    barrel b;
    b.bore = 0.320 * METRE;
    b.contour = {{0, 0.350 * METRE}, {10 * METRE, 0.350 * METRE}};
    b.steel = {2.1e11 * PASCAL, 7800 * KG_PER_M3, 0.3};
    b.attachments.push_back({"mass", std::nullopt, 1000 * KILOGRAM, 0, 0});
    analysis_options options;
    options.theory = beam_theory::euler_bernoulli;
    options.modes = 4;
    const analysis_result result = analyze(b, options);
    const struct {
        double hz, last_digit;
    } reference[] = {{1.65, 0.01}, {16.07, 0.01}, {50.02, 0.01}, {103.2, 0.1}};
    for (int i = 0; i < 4; ++i) expect_to_the_digit(result.modes[i].frequency, reference[i].hz, reference[i].last_digit);
}

// Code_Aster SDLL09 (AFNOR SDLL09/89): a 1 m cantilever of solid square
// section tapering linearly from 40 mm to 10 mm, E = 200 GPa, 7800 kg/m^3.
// Any solid section that scales the same way along the beam has frequencies
// in the ratio of the square roots of its I/A: a cone's are sqrt(12/16) of
// the square's.
TEST(PublishedBenchmarks, TaperedCantileverScaledToACone)
{
    barrel b;
    b.bore = 0;
    b.contour = {{0, 0.040 * METRE}, {1 * METRE, 0.010 * METRE}};
    b.steel = {2.0e11 * PASCAL, 7800 * KG_PER_M3, 0.3};
    analysis_options options;
    options.theory = beam_theory::euler_bernoulli;
    options.modes = 5;
    const analysis_result result = analyze(b, options);
    const double square[] = {54.18, 171.94, 384.40, 697.24, 1112.28};
    for (int i = 0; i < 5; ++i) {
        const double expected = square[i] * std::sqrt(12.0 / 16);
        EXPECT_NEAR(result.modes[i].frequency, expected, 1e-3 * expected) << "mode " << i + 1;
    }
}

// The metal a set of flutes leaves, summed ray by ray in polar
// coordinates: along a ray at angle psi from a flute's middle line, the
// flute takes r from its flat bottom, c / cos(psi), out to the outside r0
// or to its side wall, a / |sin(psi)|, whichever comes first; past a side
// wall the ray is in metal again. Each ray's part is exact; the angle is
// summed by the midpoint rule.
section_geometry fluted_by_rays(double outside, double bore, int count, double width, double depth)
{
    const double r0 = outside / 2, ri = bore / 2, c = r0 - depth, a = width / 2;
    const int RAYS = 400000;
    double area = 0, inertia = 0;
    for (int k = 0; k < RAYS; ++k) {
        const double phi = 2 * PI * (k + 0.5) / RAYS;
        // The nearest flute's middle line.
        const double spacing = 2 * PI / count;
        const double psi = phi - spacing * std::round(phi / spacing);
        double lo = 0, hi = 0;  // the part of the ray in the flute
        if (std::cos(psi) > 0) {
            lo = c / std::cos(psi);
            hi = std::min(r0, std::sin(psi) == 0 ? INFINITY : a / std::fabs(std::sin(psi)));
            if (hi < lo) lo = hi = 0;
        }
        const double dphi = 2 * PI / RAYS, y2 = std::sin(phi) * std::sin(phi);
        area += dphi * (r0 * r0 - ri * ri - (hi * hi - lo * lo)) / 2;
        inertia += dphi * y2 * (std::pow(r0, 4) - std::pow(ri, 4) - (std::pow(hi, 4) - std::pow(lo, 4))) / 4;
    }
    return {area, inertia};
}

TEST(Fluting, TheSectionIsTheMetalTheFlutesLeave)
{
    const struct {
        const char *name;
        double outside, bore;
        int count;
        double width, depth;
    } cases[] = {
        {"six flutes on a sporter", 0.9, 0.308, 6, 0.25, 0.1},
        {"three wide shallow ones", 1.0, 0.3, 3, 0.5, 0.05},
        {"deep narrow ones", 1.25, 0.3, 8, 0.1, 0.4},
        {"a bottom narrower than the width", 1.0, 0.3, 5, 0.6, 0.02},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        barrel b = tube();
        b.bore = c.bore;
        b.contour = {{0, c.outside}, {24, c.outside}};
        b.flutes = {{2, 20, c.count, c.width, c.depth}};
        const section_geometry reference = fluted_by_rays(c.outside, c.bore, c.count, c.width, c.depth);
        const section_geometry fluted = section_geometry_at(b, 10, c.outside);
        EXPECT_NEAR(fluted.area, reference.area, 1e-8 * reference.area);
        EXPECT_NEAR(fluted.inertia, reference.inertia, 1e-8 * reference.inertia);
        const section_geometry plain = section_geometry_at(b, 21, c.outside);  // past the flutes
        EXPECT_NEAR(plain.area, PI / 4 * (c.outside * c.outside - c.bore * c.bore), 1e-15);
    }
}

// A tube fluted from end to end is a uniform beam of the fluted section:
// its frequencies are the closed form's with that section's EI and mass.
TEST(Fluting, AFullyFlutedTubeIsAUniformBeamOfItsSection)
{
    barrel b = tube();
    b.flutes = {{0, 24, 6, 0.2, 0.15}};
    const section_geometry s = fluted_by_rays(1.0, 0.3, 6, 0.2, 0.15);
    analysis_options options;
    options.theory = beam_theory::euler_bernoulli;
    options.modes = 2;
    const analysis_result result = analyze(b, options);
    const double betas[] = {1.87510406871196, 4.69409113297418};
    for (int i = 0; i < 2; ++i) {
        const double expected = betas[i] * betas[i] / (24.0 * 24.0) *
                                std::sqrt(b.steel.modulus * s.inertia / (b.steel.density * s.area)) / (2 * PI);
        EXPECT_NEAR(result.modes[i].frequency, expected, 2e-7 * expected) << "mode " << i + 1;
    }
    EXPECT_NEAR(result.barrel.mass, b.steel.density * STANDARD_GRAVITY * s.area * 24, 1e-9 * result.barrel.mass);
}

TEST(Attachments, ACylindersInertiaIsTheHandFormula)
{
    EXPECT_DOUBLE_EQ(cylinder_inertia(1, 6, 2, 0), 3.25);       // (3 * 1 + 36) / 12
    EXPECT_DOUBLE_EQ(cylinder_inertia(2, 6, 2, 1), 6.625);      // 2 (3 (1 + 0.25) + 36) / 12
    EXPECT_DOUBLE_EQ(cylinder_inertia(0.9, 0, 1.5, 0), 0.9 * 3 * 0.5625 / 12);  // a disc: m r^2 / 4
}

// The faults of the mesh that followed every contour and attachment point,
// and of the solver, each against a reference worked out apart from the
// program.
TEST(EngineFaults, ASliverInTheContourOrAtTheMuzzleChangesNothing)
{
    // The uniform tube with a contour point a millionth of an inch before
    // the one at 6 in: the closed form's frequencies.
    barrel sliver = tube();
    sliver.contour = {{0, 1.0}, {6 - 1e-6, 1.0}, {6, 1.0}, {24, 1.0}};
    const analysis_result result = analyze(sliver, euler_bernoulli_options());
    const double roots[] = {1.87510406871196, 4.69409113297418, 7.85475743823761};
    for (int i = 0; i < 3; ++i) {
        const double expected = uniform_frequency(sliver, roots[i]);
        EXPECT_NEAR(result.modes[i].frequency, expected, 1e-7 * expected) << "mode " << i + 1;
    }
    for (const mode &m : result.modes)
        for (double node : m.nodes) EXPECT_GT(std::fabs(node - 6), 0.01) << "a node at the sliver";

    // The suppressor barrel with the can's point 1e-5 in short of the
    // muzzle: the beam equation integrated with the can there, and 1e-5 in
    // of free tube beyond it.
    barrel short_of = tube(26);
    short_of.contour = {{0, 1.2}, {3, 1.2}, {26, 0.75}};
    short_of.bore = 0.308;
    short_of.attachments.push_back({"suppressor", 25.99999, 0.9, 3.8, 3.5});
    const analysis_result before = analyze(short_of, euler_bernoulli_options());
    const std::vector<double> integrated = tapered_cantilever_frequencies(
        short_of, 3, 0.9 / STANDARD_GRAVITY, 3.5, 3.8 / STANDARD_GRAVITY, 400, 25.99999);
    for (int i = 0; i < 3; ++i) {
        const double f = before.modes[i].frequency;
        EXPECT_NEAR(integrated[i], f, 1e-7 * f) << "mode " << i + 1;
    }
}

// A barrel on a breech spring of 1e-6 lbf/in, free to turn: it rocks as a
// rigid body about the spring's point, w^2 = 4k/m, with its node two-thirds
// of the way along; two springs of 1e-12 give two distinct modes, the
// eigenvalues of the rigid bar's 2 by 2 problem.
TEST(EngineFaults, ModesOnVerySoftSpringsKeepTheirRelativeAccuracy)
{
    barrel b = tube(24, {support_kind::springs, 1e-6, 0}, {support_kind::free});
    const double m = b.steel.density * area_of(b) * 24;  // lbf s^2/in
    analysis_options options = euler_bernoulli_options();
    options.modes = 2;
    const analysis_result one = analyze(b, options);
    EXPECT_EQ(one.rigid_body_modes, 1);
    const double expected = std::sqrt(4 * 1e-6 / m) / (2 * PI);
    EXPECT_NEAR(one.modes[0].frequency, expected, 1e-6 * expected);
    ASSERT_EQ(one.modes[0].nodes.size(), 1u);
    EXPECT_NEAR(one.modes[0].nodes[0], 16, 1e-4);
    EXPECT_NEAR(one.modes[1].frequency, uniform_frequency(b, 4.73004074486270), 1e-6 * one.modes[1].frequency);

    b.breech = {support_kind::springs, 1e-12, 1e-12};
    const analysis_result two = analyze(b, options);
    // (K - w^2 M) q = 0 for q = (w at the breech, rotation): K = diag(kt, kr),
    // M = m [[1, L/2], [L/2, L^2/3]].
    const double kt = 1e-12, kr = 1e-12, l = 24;
    const double a = m * m * l * l / 12, bq = -(kt * m * l * l / 3 + kr * m), c = kt * kr;
    const double roots[] = {(-bq - std::sqrt(bq * bq - 4 * a * c)) / (2 * a), (-bq + std::sqrt(bq * bq - 4 * a * c)) / (2 * a)};
    for (int i = 0; i < 2; ++i) {
        const double f = std::sqrt(roots[i]) / (2 * PI);
        EXPECT_NEAR(two.modes[i].frequency, f, 1e-6 * f) << "mode " << i + 1;
    }
}

// Any number of modes on any mesh: an answer or a message, never an abort.
TEST(EngineFaults, AnyModesOnAnyMeshGiveAnAnswerOrAMessage)
{
    const struct {
        int modes, elements, degree;
    } cases[] = {{50, 1, 0}, {5, 3, 0}, {5, 3, 12}, {1, 1, 5}, {50, 0, 0}, {20, 2, 7}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.modes << " modes, " << c.elements << " elements, degree " << c.degree);
        analysis_options options;
        options.modes = c.modes;
        options.elements = c.elements;
        options.degree = c.degree;
        try {
            const analysis_result result = analyze(tube(), options);
            ASSERT_EQ(result.modes.size(), static_cast<std::size_t>(c.modes));
            EXPECT_LE(result.estimated_error, WORST_ERROR);
            EXPECT_GT(result.estimated_error, 0);
            for (std::size_t i = 1; i < result.modes.size(); ++i)
                EXPECT_GT(result.modes[i].frequency, result.modes[i - 1].frequency * (1 + 1e-9));
        } catch (const invalid_barrel &e) {
            EXPECT_NE(std::string(e.what()).find("elements"), std::string::npos) << e.what();
        }
    }
}

// Numbers far outside any barrel's, but finite: a message, never a hang.
TEST(EngineFaults, HugeFiniteNumbersAreRefusedNotLoopedOn)
{
    barrel overhang = tube();
    overhang.attachments.push_back({"can", std::nullopt, 1, 0, 1e200});
    barrel far = tube();
    far.contour = {{0, 1.0}, {1e100, 1.0}};
    barrel soft = tube();
    soft.steel = {1e-300, 1e308 / STANDARD_GRAVITY, 0.3};
    for (const barrel &b : {overhang, far, soft}) {
        try {
            const analysis_result result = analyze(b, {});
            for (const mode &m : result.modes) EXPECT_TRUE(std::isfinite(m.frequency) && m.frequency > 0);
        } catch (const invalid_barrel &e) {
            EXPECT_NE(std::string(e.what()), "");
        }
    }
}

// A contour of 100,000 points along a uniform tube: the closed form, and a
// mesh of few elements.
TEST(EngineFaults, AContourOfAHundredThousandPointsIsTheTube)
{
    barrel b = tube();
    b.contour.clear();
    for (int i = 0; i <= 100000; ++i) b.contour.push_back({24.0 * i / 100000, 1.0});
    b.contour.back().x = 24;
    const analysis_result result = analyze(b, euler_bernoulli_options());
    EXPECT_LT(result.elements, 10);
    const double roots[] = {1.87510406871196, 4.69409113297418, 7.85475743823761};
    for (int i = 0; i < 3; ++i) {
        const double expected = uniform_frequency(b, roots[i]);
        EXPECT_NEAR(result.modes[i].frequency, expected, 1e-7 * expected) << "mode " << i + 1;
    }
}

// K = diag(1, 1, 2, 3, ..., 39) on M = I, as a band of half width 1: a
// double eigenvalue, which Lanczos from one start vector sees once.
constexpr int DIAGONAL_ORDER = 40;
std::pair<bordered_matrix, bordered_matrix> diagonal_with_a_double_eigenvalue()
{
    bordered_matrix k, m;
    for (bordered_matrix *a : {&k, &m}) {
        a->n = DIAGONAL_ORDER;
        a->half_bandwidth = 1;
        a->band.assign(DIAGONAL_ORDER * 2, 0.0);
    }
    for (int i = 0; i < DIAGONAL_ORDER; ++i) {
        k.at_band(i, 0) = i == 0 ? 1 : i;
        m.at_band(i, 0) = 1;
    }
    return {k, m};
}

// The inertia count finds the mode Lanczos missed, and the block method
// takes over.
TEST(Eigensolver, ADoubleEigenvalueIsNotMissed)
{
    const auto [k, m] = diagonal_with_a_double_eigenvalue();
    const std::vector<eigenpair> pairs = lowest_eigenpairs(k, m, 3, 0);
    ASSERT_EQ(pairs.size(), 3u);
    const double expected[] = {1, 1, 2};
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(pairs[i].value, expected[i], 1e-12) << "eigenvalue " << i + 1;
}

// The cached model's eigenpairs with attachments added as outer products,
// on the same diagonal problem, each case's added mass worked out by hand
// (an unknown i of stiffness k_i and mass m_i has k_i / m_i). A multiple
// eigenvalue, which Lanczos may see fewer times than it is there, must be
// reported whole or refused (the design is then solved whole), never
// reported short.
TEST(Eigensolver, TheCachedModelsModesWithAttachmentsAreProvenOrRefused)
{
    constexpr int N = DIAGONAL_ORDER;
    const auto [k, m] = diagonal_with_a_double_eigenvalue();
    modal_base base;
    ASSERT_TRUE(base.build(k, m));
    auto unit = [](int i, double size) {
        std::vector<double> u(N, 0.0);
        u[i] = size;
        return u;
    };
    const struct {
        const char *name;
        std::vector<std::vector<double>> added;
        std::vector<double> expected;
        bool may_refuse;
    } cases[] = {
        {"a mass of 1 on the first unknown: 1/2", {unit(0, 1)}, {0.5, 1, 2}, false},
        {"3 on the first, 1 on the third: 1/4 and 1", {unit(0, std::sqrt(3.0)), unit(2, 1)}, {0.25, 1, 1}, true},
        {"0.01 on the eighth: 7.92, above the three", {unit(7, 0.1)}, {1, 1, 2}, true},
        {"4 on the sixth: 5/5, a triple 1", {unit(5, 2)}, {1, 1, 1}, true},
        {"no attachment", {}, {1, 1, 2}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<eigenpair> pairs = base.lowest_with(c.added, 3, true);
        if (pairs.empty() && c.may_refuse) continue;
        ASSERT_EQ(pairs.size(), 3u);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(pairs[i].value, c.expected[i], 1e-12) << "eigenvalue " << i + 1;
            // M-normalised with the added mass: z' (M + sum u u') z = 1.
            double norm = 0;
            for (int j = 0; j < N; ++j) norm += pairs[i].vector[j] * pairs[i].vector[j];
            for (const auto &u : c.added) {
                double along = 0;
                for (int j = 0; j < N; ++j) along += u[j] * pairs[i].vector[j];
                norm += along * along;
            }
            EXPECT_NEAR(norm, 1, 1e-12) << "vector " << i + 1;
        }
    }
}

// A sweep's designs on one cached model: a cantilever with tip masses of
// 0 to 4 times its own, each against the roots of the frequency equation
// 1 + cos cosh + mu lambda (cos sinh - sin cosh) = 0, found here by
// bisection.
TEST(SweepCache, TipMassesOnOneCachedModelMatchTheFrequencyEquation)
{
    model_cache cache;
    cache.keep_modes = true;
    analysis_options options = euler_bernoulli_options();
    options.estimate = false;
    options.elements = 2;
    options.degree = 10;
    options.reuse = &cache;
    for (double mu : {0.0, 0.25, 1.0, 4.0}) {
        SCOPED_TRACE(testing::Message() << "tip mass " << mu << " times the beam's");
        barrel b = tube();
        const double beam_mass = b.steel.density * area_of(b) * 24 * STANDARD_GRAVITY;  // lb
        b.attachments.push_back({"tip", std::nullopt, mu * beam_mass, 0, 0});
        const analysis_result result = analyze(b, options);
        EXPECT_FALSE(cache.base.empty()) << "the cached model's modes were not used";
        auto equation = [mu](double l) {
            return 1 + std::cos(l) * std::cosh(l) + mu * l * (std::cos(l) * std::sinh(l) - std::sin(l) * std::cosh(l));
        };
        std::vector<double> roots;
        for (double l = 0.01; roots.size() < 3; l += 0.01) {
            if ((equation(l) > 0) == (equation(l + 0.01) > 0)) continue;
            double lo = l, hi = l + 0.01;
            for (int step = 0; step < 100; ++step) ((equation(lo) > 0) == (equation(0.5 * (lo + hi)) > 0) ? lo : hi) = 0.5 * (lo + hi);
            roots.push_back(0.5 * (lo + hi));
        }
        for (int i = 0; i < 3; ++i) {
            const double expected = uniform_frequency(b, roots[i]);
            EXPECT_NEAR(result.modes[i].frequency, expected, 1e-9 * expected) << "mode " << i + 1;
        }
    }
}

// Every kind of barrel gives a sweep's design the modes of its own whole
// model (verified against the references above): held firmly through the
// cached model's modes, free or sprung through the whole model again.
TEST(SweepCache, EveryKindOfBarrelGivesTheModesOfItsWholeModel)
{
    const struct {
        const char *name;
        support breech, muzzle;
        bool cached_modes;
    } cases[] = {
        {"clamped", {support_kind::clamped}, {support_kind::free}, true},
        {"pinned at both ends", {support_kind::pinned}, {support_kind::pinned}, true},
        {"clamped, a spring at the muzzle", {support_kind::clamped}, {support_kind::springs, 500, 0}, true},
        {"free", {support_kind::free}, {support_kind::free}, false},
        {"on action springs", {support_kind::springs, 2e4, 3e5}, {support_kind::free}, false},
    };
    for (beam_theory theory : {beam_theory::euler_bernoulli, beam_theory::timoshenko})
        for (const auto &c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << (theory == beam_theory::timoshenko ? ", Timoshenko" : ", Euler-Bernoulli"));
            model_cache cache;
            cache.keep_modes = true;
            analysis_options whole;
            whole.theory = theory;
            whole.modes = 4;
            whole.estimate = false;
            whole.elements = 3;
            whole.degree = 8;
            analysis_options cached = whole;
            cached.reuse = &cache;
            for (double can : {0.0, 0.9, 2.5}) {
                barrel b = tube(26, c.breech, c.muzzle);
                b.contour = {{0, 1.2}, {3, 1.2}, {26, 0.75}};
                b.attachments.push_back({"can", std::nullopt, can, 0.3 * can, 3.5});
                b.attachments.push_back({"tuner", 20.0, 0.4, 0.05, 0});
                const analysis_result expected = analyze(b, whole), got = analyze(b, cached);
                EXPECT_EQ(!cache.base.empty(), c.cached_modes);
                ASSERT_EQ(got.modes.size(), expected.modes.size());
                for (std::size_t i = 0; i < got.modes.size(); ++i) {
                    const mode &g = got.modes[i], &e = expected.modes[i];
                    EXPECT_NEAR(g.frequency, e.frequency, 1e-10 * e.frequency) << "mode " << i + 1;
                    EXPECT_NEAR(g.muzzle_slope, e.muzzle_slope, 1e-8 * (std::fabs(e.muzzle_slope) + 1)) << "mode " << i + 1;
                    ASSERT_EQ(g.nodes.size(), e.nodes.size()) << "mode " << i + 1;
                    for (std::size_t j = 0; j < g.nodes.size(); ++j) EXPECT_NEAR(g.nodes[j], e.nodes[j], 1e-8) << "mode " << i + 1;
                }
            }
        }
}

}  // namespace

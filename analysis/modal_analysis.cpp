#include "analysis/modal_analysis.h"

#include "analysis/eigensolver.h"
#include "model/constants.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

namespace analysis {

namespace {

constexpr int LOWEST_DEGREE = 5, HIGHEST_DEGREE = 12, MOST_ELEMENTS = 256;

// Whether two barrels differ at most in their attachments: every other
// field of the barrel, the body on the breech springs too.
bool same_but_attachments(const barrel &a, const barrel &b)
{
    return std::tie(a.bore, a.contour, a.steel, a.breech, a.muzzle, a.flutes, a.breech_body) ==
           std::tie(b.bore, b.contour, b.steel, b.breech, b.muzzle, b.flutes, b.breech_body);
}

// The cache's model of b without its attachments, built again when b
// differs from the last barrel in more than them.
const discrete_model &bare_model_of(const barrel &b, beam_theory theory, const std::vector<double> &boundaries,
                                    int degree, model_cache &cache)
{
    if (cache.model.empty() || !(cache.theory == theory && cache.degree == degree && cache.boundaries == boundaries &&
                                 same_but_attachments(cache.key, b))) {
        cache.model.assign(1, discrete_model(b, theory, boundaries, degree, false));
        cache.key = b;
        cache.key.attachments.clear();
        cache.theory = theory;
        cache.boundaries = boundaries;
        cache.degree = degree;
        cache.modes_tried = false;
        cache.base = modal_base{};
    }
    const discrete_model &model = cache.model.front();
    if (cache.keep_modes && !cache.modes_tried) {
        cache.modes_tried = true;
        if (model.rigid_body_modes != 0 || !cache.base.build(model.stiffness, model.mass)) cache.base = modal_base{};
    }
    return model;
}

// The modes of one discrete model.
modal_basis solve_model(discrete_model model, int modes)
{
    modal_basis s{std::move(model), {}, {}, {}};
    for (const bordered_matrix *matrix : {&s.model.stiffness, &s.model.mass}) {
        bool finite = true;
        for (double v : matrix->band) finite = finite && std::isfinite(v);
        for (double v : matrix->border) finite = finite && std::isfinite(v);
        if (!finite) throw invalid_barrel("the barrel's numbers are too large or too small to compute with: no finite frequency was found");
    }
    const int rigid = s.model.rigid_body_modes;
    s.pairs = lowest_eigenpairs(s.model.stiffness, s.model.mass, rigid + modes, rigid);
    s.rigid_motions.assign(s.pairs.begin(), s.pairs.begin() + rigid);
    s.pairs.erase(s.pairs.begin(), s.pairs.begin() + rigid);
    for (const eigenpair &p : s.pairs)
        // Numbers past the range of a double (a modulus of 1e300, say) can
        // leave no finite frequency: that barrel has no answer to give.
        if (!(std::isfinite(p.value) && p.value > 0)) throw invalid_barrel("the model gave no finite frequency");
    return s;
}

modal_basis solve(const barrel &b, beam_theory theory, const std::vector<double> &boundaries, int degree, int modes)
{
    return solve_model(discrete_model(b, theory, boundaries, degree), modes);
}

double frequency_of(double eigenvalue) { return std::sqrt(std::max(eigenvalue, 0.0)) / (2 * pi()); }

// The largest relative change of the frequencies between two solutions, and
// never less than rounding leaves.
double change_between(const modal_basis &coarse, const modal_basis &fine)
{
    double worst = 1e-14;
    for (std::size_t i = 0; i < fine.pairs.size(); ++i) {
        const double f = frequency_of(fine.pairs[i].value), g = frequency_of(coarse.pairs[i].value);
        worst = std::max(worst, std::fabs(f - g) / f);
    }
    return worst;
}

// About count elements, with boundaries at the barrel's features.
std::vector<double> mesh_of(const barrel &b, int count)
{
    const std::vector<double> features = feature_boundaries(b);
    if (count <= 0) return features;
    return refined_boundaries(b, features, barrel_length(b) / count * (1 + 1e-12));
}

mode shape_of(const discrete_model &model, const std::vector<double> &z)
{
    // Samples along each element, as many as its share of 64 over the
    // barrel, and at least 8.
    std::vector<std::array<double, 3>> samples;
    for (std::size_t e = 0; e < model.elements.size(); ++e) {
        const model_element &el = model.elements[e];
        const int count = std::max(8, static_cast<int>(std::ceil(64 * el.length / model.length)));
        for (int j = e == 0 ? 0 : 1; j <= count; ++j) {
            const double xi = -1 + 2.0 * j / count;
            const auto [w, slope] = model.displacement_and_slope(z, e, xi);
            samples.push_back({el.x0 + (xi + 1) / 2 * el.length, w, slope});
        }
    }
    if (const model_element &last = model.elements.back(); last.x0 + last.length < model.length) {
        const auto [w, slope] = model.displacement_and_slope(z, model.length);  // the stub at the muzzle
        samples.push_back({model.length, w, slope});
    }
    // Largest displacement 1, muzzle moving the positive way (or, with the
    // muzzle held, the largest displacement positive).
    std::size_t largest = 0;
    for (std::size_t k = 0; k < samples.size(); ++k)
        if (std::fabs(samples[k][1]) > std::fabs(samples[largest][1])) largest = k;
    const double muzzle = samples.back()[1];
    double scale = std::fabs(samples[largest][1]);
    if (muzzle < -1e-9 * scale || (std::fabs(muzzle) <= 1e-9 * scale && samples[largest][1] < 0)) scale = -scale;
    mode result;
    for (auto &s : samples) s[1] /= scale, s[2] /= scale;
    result.shape = samples;
    result.muzzle_displacement = samples.back()[1];
    result.muzzle_slope = samples.back()[2];

    // Nodes: sign changes between samples, found by bisection within the
    // element. Values within round-off of zero count as zero, so that a held
    // end is not taken for a node.
    const double tiny = 1e-9;
    auto sign_of = [&](double w) { return w > tiny ? 1 : (w < -tiny ? -1 : 0); };
    int last_sign = 0;
    std::size_t last = 0;
    for (std::size_t k = 0; k < samples.size(); ++k) {
        const int sign = sign_of(samples[k][1]);
        if (sign != 0 && last_sign != 0 && sign != last_sign) {
            // The change lies between sample last and sample k; bisect in x.
            double lo = samples[last][0], hi = samples[k][0];
            for (int step = 0; step < 60; ++step) {
                const double mid = 0.5 * (lo + hi);
                (sign_of(model.displacement_and_slope(z, mid).first / scale) == last_sign ? lo : hi) = mid;
            }
            result.nodes.push_back(0.5 * (lo + hi));
        }
        if (sign != 0) last_sign = sign, last = k;
    }
    return result;
}

}  // namespace

barrel_properties properties_of(const barrel &b)
{
    // Five-point Gauss-Legendre on [0, 1]: area is quadratic in x along a
    // linear segment, its moment cubic. A fluted stretch is no polynomial,
    // and is summed in short pieces between the flutes' ends.
    constexpr std::array<double, 5> POINTS = {0.046910077030668004, 0.23076534494715845, 0.5, 0.76923465505284155,
                                              0.953089922969332};
    constexpr std::array<double, 5> WEIGHTS = {0.11846344252809454, 0.23931433524968324, 0.28444444444444444,
                                               0.23931433524968324, 0.11846344252809454};
    barrel_properties p;
    p.length = barrel_length(b);
    double moment = 0;
    auto add_piece = [&](double from, double length, double d0, double d1) {
        for (std::size_t g = 0; g < POINTS.size(); ++g) {
            const double xi = POINTS[g], x = from + xi * length;
            const double d = d0 + (d1 - d0) * xi;
            const double mass = WEIGHTS[g] * length * b.steel.density * section_geometry_at(b, x, d).area;
            p.mass += mass;
            moment += mass * x;
        }
    };
    constexpr int FLUTED_PIECES = 16;
    for (std::size_t i = 1; i < b.contour.size(); ++i) {
        const contour_point &a = b.contour[i - 1], &c = b.contour[i];
        if (b.flutes.empty()) {
            add_piece(a.x, c.x - a.x, a.diameter, c.diameter);
            continue;
        }
        std::vector<double> cuts = {a.x, c.x};
        for (const flute_cut &f : b.flutes)
            for (double x : {f.from, f.to})
                if (x > a.x && x < c.x) cuts.push_back(x);
        std::sort(cuts.begin(), cuts.end());
        auto diameter = [&](double x) { return a.diameter + (c.diameter - a.diameter) * ((x - a.x) / (c.x - a.x)); };
        for (std::size_t k = 1; k < cuts.size(); ++k)
            for (int piece = 0; piece < FLUTED_PIECES; ++piece) {
                const double x0 = cuts[k - 1] + (cuts[k] - cuts[k - 1]) * piece / FLUTED_PIECES;
                const double x1 = cuts[k - 1] + (cuts[k] - cuts[k - 1]) * (piece + 1) / FLUTED_PIECES;
                add_piece(x0, x1 - x0, diameter(x0), diameter(x1));
            }
    }
    p.mass *= STANDARD_GRAVITY;
    moment *= STANDARD_GRAVITY;
    for (const attachment &a : b.attachments) {
        p.attached_mass += a.mass;
        moment += a.mass * (attachment_point(b, a) + a.overhang);
    }
    p.center_of_gravity = moment / (p.mass + p.attached_mass);
    return p;
}

std::vector<double> elastic_eigenvalues(const discrete_model &model, int modes)
{
    std::vector<eigenpair> pairs = lowest_eigenpairs(model.stiffness, model.mass, model.rigid_body_modes + modes, model.rigid_body_modes);
    std::vector<double> values;
    for (std::size_t i = model.rigid_body_modes; i < pairs.size(); ++i) values.push_back(pairs[i].value);
    return values;
}

namespace {

// What every analysis starts from: the barrel checked, its mass and
// balance, and the mesh of about count elements its features ask for.
analysis_result begun(const barrel &b, const analysis_options &options, int count, std::vector<double> &boundaries)
{
    check_barrel(b);
    if (options.modes < 1) throw invalid_barrel("at least one mode must be asked for");
    analysis_result result;
    result.theory = options.theory;
    result.barrel = properties_of(b);
    result.rigid_body_modes = rigid_body_modes(b);
    result.mesh_divisions = count;
    boundaries = mesh_of(b, count);
    return result;
}

void report_modes(analysis_result &result, const discrete_model &model, const std::vector<eigenpair> &pairs,
                  bool shapes)
{
    result.elements = static_cast<int>(model.elements.size());
    result.degree = model.degree;
    for (const eigenpair &p : pairs) {
        mode m = shapes ? shape_of(model, p.vector) : mode{};
        m.frequency = frequency_of(p.value);
        m.period = 1000 / m.frequency;
        result.modes.push_back(std::move(m));
    }
}

}  // namespace

analysis_result analyze(const barrel &b, const analysis_options &options)
{
    if (!(options.reuse && !options.estimate && options.degree > 0 && options.elements > 0))
        return modes_of(b, options).result;
    // A sweep's design: one solution on the discretisation the sweep chose.
    // A barrel held firmly takes its modes from the cached model's
    // eigenpairs and its attachments' outer products; should they not be
    // proven, or the barrel be free to move, the design's own model is
    // solved whole.
    std::vector<double> boundaries;
    analysis_result result = begun(b, options, options.elements, boundaries);
    result.estimated_error = std::numeric_limits<double>::quiet_NaN();
    model_cache &cache = *options.reuse;
    const discrete_model &bare = bare_model_of(b, options.theory, boundaries, options.degree, cache);
    std::vector<eigenpair> pairs;
    if (!cache.base.empty()) pairs = cache.base.lowest_with(bare.attachment_mass_vectors(b), options.modes, options.shapes);
    if (!pairs.empty()) {
        report_modes(result, bare, pairs, options.shapes);
        return result;
    }
    discrete_model model = bare;
    model.add_attachments(b);
    const modal_basis whole = solve_model(std::move(model), options.modes);
    report_modes(result, whole.model, whole.pairs, options.shapes);
    return result;
}

modal_basis modes_of(const barrel &b, const analysis_options &options)
{
    // The mesh: the barrel's features, split so that each element holds
    // about one half-wave of the highest mode asked for, or as asked. The
    // degree: raised two at a time, each solution compared with the one two
    // degrees below, until the frequencies settle; past the highest degree
    // the elements are split.
    const int modes = options.modes;
    int count = options.elements > 0 ? options.elements : (modes + 1) / 2;
    std::vector<double> boundaries;
    analysis_result result = begun(b, options, count, boundaries);
    const bool fixed_degree = options.degree > 0, fixed_mesh = options.elements > 0;
    int degree = fixed_degree ? options.degree : LOWEST_DEGREE + 2;
    if (!options.estimate && fixed_degree && fixed_mesh) {
        modal_basis only = solve(b, options.theory, boundaries, degree, modes);
        result.estimated_error = std::numeric_limits<double>::quiet_NaN();
        report_modes(result, only.model, only.pairs, options.shapes);
        only.result = std::move(result);
        return only;
    }
    modal_basis coarse = solve(b, options.theory, boundaries, degree - 2, modes);
    modal_basis fine = solve(b, options.theory, boundaries, degree, modes);
    double error = change_between(coarse, fine);
    while (error > TARGET_ERROR && !fixed_degree) {
        if (degree + 2 <= HIGHEST_DEGREE) {
            degree += 2;
            coarse = std::move(fine);
        } else if (!fixed_mesh && static_cast<int>(boundaries.size()) - 1 < MOST_ELEMENTS) {
            count = 2 * (static_cast<int>(boundaries.size()) - 1);
            boundaries = mesh_of(b, count);
            degree = LOWEST_DEGREE + 2;
            coarse = solve(b, options.theory, boundaries, degree - 2, modes);
        } else {
            break;
        }
        fine = solve(b, options.theory, boundaries, degree, modes);
        error = change_between(coarse, fine);
    }
    if (error > WORST_ERROR) {
        char text[160];
        std::snprintf(text, sizeof text,
                      "the frequencies could not be computed to 1e-6 (the estimate is %.1e)%s", error,
                      fixed_degree || fixed_mesh ? "; leave --elements and --degree to the program" : "");
        throw invalid_barrel(text);
    }
    result.mesh_divisions = count;
    result.estimated_error = error;
    report_modes(result, fine.model, fine.pairs, options.shapes);
    fine.result = std::move(result);
    return fine;
}

}  // namespace analysis

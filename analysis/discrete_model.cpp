#include "analysis/discrete_model.h"

#include "analysis/portable_math.h"
#include "analysis/sums.h"
#include "model/constants.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace analysis {

namespace {

// Legendre polynomials P_0 .. P_count-1 at xi.
void legendre(double xi, int count, double *p)
{
    p[0] = 1;
    if (count > 1) p[1] = xi;
    for (int n = 1; n + 1 < count; ++n) p[n + 1] = ((2 * n + 1) * xi * p[n] - n * p[n - 1]) / (n + 1);
}

// Gauss-Legendre points and weights on [-1, 1], by Newton's method on P_n.
void compute_gauss_legendre(int n, std::vector<double> &points, std::vector<double> &weights)
{
    points.assign(n, 0);
    weights.assign(n, 0);
    std::vector<double> p(n + 1);
    for (int i = 0; i < (n + 1) / 2; ++i) {
        double x = portable_cos(pi() * (i + 0.75) / (n + 0.5)), derivative = 0;
        for (int step = 0; step < 100; ++step) {
            legendre(x, n + 1, p.data());
            derivative = n * (x * p[n] - p[n - 1]) / (x * x - 1);
            const double dx = p[n] / derivative;
            x -= dx;
            if (std::fabs(dx) < 1e-16) break;
        }
        legendre(x, n + 1, p.data());
        derivative = n * (x * p[n] - p[n - 1]) / (x * x - 1);
        points[i] = -x;
        points[n - 1 - i] = x;
        weights[i] = weights[n - 1 - i] = 2 / ((1 - x * x) * derivative * derivative);
    }
}

// The same, computed once for each order and kept: a constant table.
void gauss_legendre(int n, std::vector<double> &points, std::vector<double> &weights)
{
    constexpr int MOST = 40;
    struct rule {
        std::vector<double> points, weights;
    };
    static const std::vector<rule> rules = [] {
        std::vector<rule> all(MOST + 1);
        for (int k = 1; k <= MOST; ++k) compute_gauss_legendre(k, all[k].points, all[k].weights);
        return all;
    }();
    if (n > MOST) return compute_gauss_legendre(n, points, weights);
    points = rules[n].points;
    weights = rules[n].weights;
}

// The shape functions of one element at xi: the deflection, its slope and
// curvature in x, and the section's rotation and its derivative.
struct shape_values {
    std::vector<double> w, wx, wxx, rotation, rotation_x;
};

class element_basis {
public:
    element_basis(beam_theory theory, int degree) : theory_(theory), degree_(degree)
    {
        legendre_.resize(degree + 3);
        const int n = unknowns();
        values_.w.assign(n, 0);
        values_.wx.assign(n, 0);
        values_.wxx.assign(n, 0);
        values_.rotation.assign(n, 0);
        values_.rotation_x.assign(n, 0);
    }

    int unknowns() const { return theory_ == beam_theory::euler_bernoulli ? degree_ + 1 : 2 * degree_ + 1; }

    const shape_values &at(double xi, double length)
    {
        legendre(xi, degree_ + 3, legendre_.data());
        const double *P = legendre_.data(), half = length / 2, to_x = 1 / half;
        shape_values &v = values_;
        if (theory_ == beam_theory::euler_bernoulli) {
            const double x2 = xi * xi, x3 = x2 * xi;
            const double hermite[4] = {(2 - 3 * xi + x3) / 4, half * (1 - xi - x2 + x3) / 4, (2 + 3 * xi - x3) / 4,
                                       half * (-1 - xi + x2 + x3) / 4};
            const double slope[4] = {(-3 + 3 * x2) / 4, half * (-1 - 2 * xi + 3 * x2) / 4, (3 - 3 * x2) / 4,
                                     half * (-1 + 2 * xi + 3 * x2) / 4};
            const double curvature[4] = {1.5 * xi, half * (-2 + 6 * xi) / 4, -1.5 * xi, half * (2 + 6 * xi) / 4};
            for (int a = 0; a < 4; ++a) {
                v.w[a] = hermite[a];
                v.wx[a] = slope[a] * to_x;
                v.wxx[a] = curvature[a] * to_x * to_x;
            }
            // Bubbles: B'' = P_n, B and B' zero at both ends, n = 2 .. p - 2,
            // scaled so that their curvature in x is sqrt((2n + 1)/2) P_n.
            for (int n = 2; n + 2 <= degree_; ++n) {
                const double scale = half * half * std::sqrt((2 * n + 1) / 2.0);
                const double b = ((P[n + 2] - P[n]) / (2 * n + 3) - (P[n] - P[n - 2]) / (2 * n - 1)) / (2 * n + 1);
                const double b1 = (P[n + 1] - P[n - 1]) / (2 * n + 1);
                const int a = n + 2;
                v.w[a] = scale * b;
                v.wx[a] = scale * b1 * to_x;
                v.wxx[a] = scale * P[n] * to_x * to_x;
            }
            v.rotation = v.wx;
            v.rotation_x = v.wxx;
            return v;
        }
        // Timoshenko: [w_a, psi_a, w_b, psi_b, w bubbles 2..p, psi bubbles 2..p-1].
        std::fill(v.w.begin(), v.w.end(), 0.0);
        std::fill(v.wx.begin(), v.wx.end(), 0.0);
        std::fill(v.rotation.begin(), v.rotation.end(), 0.0);
        std::fill(v.rotation_x.begin(), v.rotation_x.end(), 0.0);
        v.w[0] = v.rotation[1] = (1 - xi) / 2;
        v.w[2] = v.rotation[3] = (1 + xi) / 2;
        v.wx[0] = v.rotation_x[1] = -0.5 * to_x;
        v.wx[2] = v.rotation_x[3] = 0.5 * to_x;
        int a = 4;
        for (int j = 2; j <= degree_; ++j, ++a) {
            const double scale = half * std::sqrt((2 * j - 1) / 2.0);
            v.w[a] = scale * (P[j] - P[j - 2]) / (2 * j - 1);
            v.wx[a] = scale * P[j - 1] * to_x;
        }
        for (int j = 2; j <= degree_ - 1; ++j, ++a) {
            const double scale = std::sqrt((2 * j - 1) / 2.0);
            v.rotation[a] = scale * (P[j] - P[j - 2]) / (2 * j - 1);
            v.rotation_x[a] = scale * P[j - 1] * to_x;
        }
        return v;
    }

private:
    beam_theory theory_;
    int degree_;
    std::vector<double> legendre_;
    shape_values values_;
};

// Section properties at x, for outside diameter d.
struct section {
    double ei, ga_shear, rho_a, rho_i;
};

section section_at(const barrel &b, beam_theory theory, double x, double d)
{
    const section_geometry g = section_geometry_at(b, x, d);
    const material &m = b.steel;
    section s{m.modulus * g.inertia, 0, m.density * g.area, 0};
    if (theory == beam_theory::timoshenko) {
        // Cowper's shear coefficient for a hollow circle, taken for a fluted
        // section too.
        const double r = b.bore / d, r2 = (1 + r * r) * (1 + r * r), nu = m.poisson;
        const double k = 6 * (1 + nu) * r2 / ((7 + 6 * nu) * r2 + (20 + 12 * nu) * r * r);
        s.ga_shear = k * m.modulus / (2 * (1 + nu)) * g.area;
        s.rho_i = m.density * g.inertia;
    }
    return s;
}

bool held(const support &s) { return s.kind == support_kind::clamped || s.kind == support_kind::pinned; }

// Adds P' A P to target, A symmetric of order size given by its lower
// triangle, P the maps of its unknowns into the model's. With deflections
// only, the rigid part of each map is left out.
void assemble(bordered_matrix &target, const std::vector<double> &lower, int size, const std::vector<dof_map> &maps,
              bool deflections_only)
{
    auto terms = [&](const dof_map &m) { return deflections_only ? (m.count > 0 && m.index[0] < target.n ? 1 : 0) : m.count; };
    for (int i = 0; i < size; ++i)
        for (int j = 0; j <= i; ++j) {
            const double value = lower[static_cast<std::size_t>(i) * size + j];
            if (value == 0) continue;
            const dof_map &p = maps[i], &q = maps[j];
            for (int s = 0; s < terms(p); ++s)
                for (int t = 0; t < terms(q); ++t) {
                    const int I = p.index[s], J = q.index[t];
                    const double c = p.coefficient[s] * q.coefficient[t] * value;
                    if (i == j) {
                        if (s < t) continue;
                        target.add(I, J, c);  // s > t stands for (t, s) too
                    } else {
                        target.add(I, J, I == J ? 2 * c : c);
                    }
                }
        }
}

}  // namespace

void bordered_matrix::multiply(const double *x, double *y) const
{
    const int b = half_bandwidth;
    for (int i = 0; i < size(); ++i) y[i] = 0;
    // Row i's part left of the diagonal is summed at once; its mirror, right
    // of the diagonal, is spread over the rows above, which are done by then.
    for (int i = 0; i < n; ++i) {
        const double *row = &band[static_cast<std::size_t>(i) * (b + 1)];
        const double xi = x[i];
        int top = std::min(b, i);
        while (top > 0 && row[top] == 0) --top;  // the envelope: a bubble's row is short
        y[i] += row[0] * xi + dot_backwards(row, &x[i], top);
        for (int d = 1; d <= top; ++d) y[i - d] += row[d] * xi;
        for (int k = 0; k < rigid; ++k) {
            const double a = border[static_cast<std::size_t>(i) * rigid + k];
            y[i] += a * x[n + k];
            y[n + k] += a * x[i];
        }
    }
    for (int k = 0; k < rigid; ++k)
        for (int l = 0; l < rigid; ++l) y[n + k] += corner[k][l] * x[n + l];
}

void bordered_matrix::add(int i, int j, double value)
{
    if (i < j) std::swap(i, j);
    if (i < n) {
        if (i - j > half_bandwidth) throw std::logic_error("an entry outside the band");
        at_band(i, i - j) += value;
    } else if (j < n) {
        border[static_cast<std::size_t>(j) * rigid + (i - n)] += value;
    } else {
        corner[i - n][j - n] += value;
        if (i != j) corner[j - n][i - n] += value;
    }
}

namespace {

// A body on the breech springs, the barrel free otherwise (the shot's
// rifle): the barrel and the body are free together.
bool holds_sprung_body(const barrel &b)
{
    return b.breech_body && b.breech.kind == support_kind::springs && b.muzzle.kind == support_kind::free;
}

}  // namespace

int rigid_body_modes(const barrel &b)
{
    // A rigid motion w = a + b x meets three kinds of restraint: w held at
    // the breech (a), w held at the muzzle (a + bL), a rotation held at
    // either end (b). Any two kinds remove both parameters.
    if (holds_sprung_body(b)) return 2;
    bool breech_w = false, muzzle_w = false, rotation = false;
    auto restrain = [&](const support &s, bool &w) {
        const bool springs = s.kind == support_kind::springs;
        w = w || held(s) || (springs && s.translational > 0);
        rotation = rotation || s.kind == support_kind::clamped || (springs && s.rotational > 0);
    };
    restrain(b.breech, breech_w);
    restrain(b.muzzle, muzzle_w);
    return 2 - std::min(2, breech_w + muzzle_w + rotation);
}

namespace {

bool is_step(const std::vector<contour_point> &c, std::size_t i)
{
    return (i + 1 < c.size() && c[i + 1].x == c[i].x) || (i > 0 && c[i - 1].x == c[i].x);
}

bool is_kink(const std::vector<contour_point> &c, std::size_t i)
{
    if (i == 0 || i + 1 >= c.size() || is_step(c, i)) return false;
    const double before = (c[i].diameter - c[i - 1].diameter) / (c[i].x - c[i - 1].x);
    const double after = (c[i + 1].diameter - c[i].diameter) / (c[i + 1].x - c[i].x);
    // Collinear points, within rounding, make no kink.
    return std::fabs(after - before) > 1e-9 * (std::fabs(before) + std::fabs(after)) + 1e-12;
}

// Points inside (from, to) where the section changes its law: the
// contour's steps and kinks (not points in line with their neighbours,
// which change nothing), and flute ends.
void section_breaks(const barrel &b, double from, double to, std::vector<double> &breaks)
{
    breaks.clear();
    breaks.push_back(from);
    const auto &c = b.contour;
    auto first = std::upper_bound(c.begin(), c.end(), from, [](double x, const contour_point &p) { return x < p.x; });
    for (auto p = first; p != c.end() && p->x < to; ++p) {
        const std::size_t i = static_cast<std::size_t>(p - c.begin());
        if (p->x > breaks.back() && (is_step(c, i) || is_kink(c, i))) breaks.push_back(p->x);
    }
    for (const flute_cut &f : b.flutes)
        for (double x : {f.from, f.to})
            if (x > from && x < to) breaks.push_back(x);
    breaks.push_back(to);
    std::sort(breaks.begin(), breaks.end());
    breaks.erase(std::unique(breaks.begin(), breaks.end()), breaks.end());
}

// The contour segment (its index, from 1) holding (from, to), found once.
double diameter_on(const barrel &b, double x, double from, double to)
{
    const auto &c = b.contour;
    const double middle = 0.5 * (from + to);
    auto q = std::upper_bound(c.begin(), c.end(), middle, [](double v, const contour_point &p) { return v < p.x; });
    if (q == c.begin()) return c.front().diameter;
    if (q == c.end()) return c.back().diameter;
    const contour_point &p0 = *(q - 1), &p1 = *q;
    if (p1.x <= p0.x) return p1.diameter;
    return p0.diameter + (p1.diameter - p0.diameter) * ((x - p0.x) / (p1.x - p0.x));
}

// Feature points of the barrel: (priority, x); lower priority kept first.
std::vector<std::pair<int, double>> features(const barrel &b)
{
    const double length = barrel_length(b);
    std::vector<std::pair<int, double>> points = {{0, 0.0}, {0, length}};
    const auto &c = b.contour;
    for (std::size_t i = 1; i + 1 < c.size(); ++i) {
        if (is_step(c, i)) points.push_back({1, c[i].x});
        else if (is_kink(c, i)) points.push_back({2, c[i].x});
    }
    for (const attachment &a : b.attachments) points.push_back({2, attachment_point(b, a)});
    for (const flute_cut &f : b.flutes) points.insert(points.end(), {{2, f.from}, {2, f.to}});
    return points;
}

}  // namespace

std::vector<double> feature_boundaries(const barrel &b)
{
    const double length = barrel_length(b), closest = 0.01 * length;
    std::vector<std::pair<int, double>> points = features(b);
    std::stable_sort(points.begin(), points.end(), [](const auto &p, const auto &q) { return p.first < q.first; });
    std::vector<double> kept;
    for (const auto &point : points) {
        const double x = point.second;
        if (!(x >= 0 && x <= length)) continue;
        // The kept points stay few (a hundredth of the length apart), so this
        // stays linear in the contour's points.
        bool near = false;
        for (double k : kept) near = near || std::fabs(k - x) < closest;
        if (!near) kept.push_back(x);
    }
    std::sort(kept.begin(), kept.end());
    // A body just short of a free muzzle: the model ends at its point, and
    // the stub beyond, which carries no load but its own inertia, moves with
    // it as a rigid body. Inside an element its point would leave the
    // muzzle's free end to a polynomial that cannot drop the moment to zero
    // in so short a length.
    if (b.muzzle.kind == support_kind::free) {
        double end = length;
        for (const attachment &a : b.attachments) {
            const double x = attachment_point(b, a);
            if (x < length && length - x < closest && x > kept[kept.size() - 2] + closest) end = std::min(end, x);
        }
        kept.back() = end;
    }
    return kept;
}

std::vector<double> refined_boundaries(const barrel &b, const std::vector<double> &boundaries, double longest)
{
    std::vector<std::pair<int, double>> inside = features(b);
    std::vector<double> result = {boundaries.front()};
    for (std::size_t i = 1; i < boundaries.size(); ++i) {
        std::vector<double> pieces = {boundaries[i - 1], boundaries[i]};
        for (std::size_t k = 1; k < pieces.size();) {
            const double from = pieces[k - 1], to = pieces[k], span = to - from;
            if (span <= longest || pieces.size() > 4096) {
                ++k;
                continue;
            }
            // A feature well inside the piece makes the better cut; else
            // equal pieces, as few as will do.
            double cut = 0, best = 0.4 * span;
            for (const auto &feature : inside) {
                const double x = feature.second;
                if (x > from + 0.1 * span && x < to - 0.1 * span && std::fabs(x - 0.5 * (from + to)) < best)
                    best = std::fabs(x - 0.5 * (from + to)), cut = x;
            }
            if (cut > 0) {
                pieces.insert(pieces.begin() + k, cut);
                continue;
            }
            const int parts = static_cast<int>(std::min(4096.0, std::ceil(span / longest)));
            for (int j = parts - 1; j >= 1; --j) pieces.insert(pieces.begin() + k, from + span * j / parts);
            k += parts;
        }
        result.insert(result.end(), pieces.begin() + 1, pieces.end());
    }
    return result;
}

discrete_model::discrete_model(const barrel &b, beam_theory theory_, const std::vector<double> &boundaries,
                               int degree_, bool with_attachments)
    : theory(theory_), degree(degree_), length(barrel_length(b))
{
    element_basis basis(theory, degree);
    const int local = basis.unknowns();
    unknowns_per_element_ = local;
    const int element_count = static_cast<int>(boundaries.size()) - 1;
    const int nodes = element_count + 1;

    // Which end, if any, the relative coordinates are measured from, and the
    // rigid unknowns that remain there.
    const bool breech_held = held(b.breech), muzzle_held = held(b.muzzle);
    int reference = -1;  // node
    bool rigid_w = false, rigid_rotation = false;
    // A body on the breech springs, the barrel free otherwise: the body's
    // own motion is the rigid one, and every node of the barrel deflects
    // relative to it; the springs see only that deflection.
    const bool sprung = holds_sprung_body(b);
    if (sprung) {
        rigid_w = rigid_rotation = true;
    } else if (!(breech_held && muzzle_held)) {
        const support &end = muzzle_held ? b.muzzle : b.breech;
        reference = muzzle_held ? nodes - 1 : 0;
        rigid_w = !held(end);
        rigid_rotation = end.kind != support_kind::clamped;
    }
    const double x_reference = reference < 0 ? 0 : boundaries[reference];

    // Unknowns, in the order that keeps the band narrow: each node's
    // deflection and rotation, then the bubbles of the element after it.
    std::vector<int> node_w(nodes, -1), node_rotation(nodes, -1), first_bubble(element_count, 0);
    int n = 0;
    for (int k = 0; k < nodes; ++k) {
        const bool at_breech = k == 0, at_muzzle = k == nodes - 1;
        const support *s = at_breech ? &b.breech : at_muzzle ? &b.muzzle : nullptr;
        if (k != reference) {
            const bool w_held = reference < 0 && s && held(*s);
            const bool rotation_held = reference < 0 && s && s->kind == support_kind::clamped;
            if (!w_held) node_w[k] = n++;
            if (!rotation_held) node_rotation[k] = n++;
        }
        if (k < element_count) {
            first_bubble[k] = n;
            n += local - 4;
        }
    }
    const int rigid = rigid_w + rigid_rotation;
    const int index_w = n, index_rotation = n + (rigid_w ? 1 : 0);

    auto map_w = [&](int k) {
        dof_map m;
        if (node_w[k] >= 0) m.index[m.count] = node_w[k], m.coefficient[m.count++] = 1;
        if (rigid_w) m.index[m.count] = index_w, m.coefficient[m.count++] = 1;
        if (rigid_rotation && boundaries[k] != x_reference)
            m.index[m.count] = index_rotation, m.coefficient[m.count++] = boundaries[k] - x_reference;
        return m;
    };
    auto map_rotation = [&](int k) {
        dof_map m;
        if (node_rotation[k] >= 0) m.index[m.count] = node_rotation[k], m.coefficient[m.count++] = 1;
        if (rigid_rotation) m.index[m.count] = index_rotation, m.coefficient[m.count++] = 1;
        return m;
    };

    int half_bandwidth = 0;
    elements.resize(element_count);
    for (int e = 0; e < element_count; ++e) {
        model_element &el = elements[e];
        el.x0 = boundaries[e];
        el.length = boundaries[e + 1] - boundaries[e];
        el.dofs = {map_w(e), map_rotation(e), map_w(e + 1), map_rotation(e + 1)};
        for (int a = 4; a < local; ++a) {
            dof_map m;
            m.count = 1;
            m.index[0] = first_bubble[e] + (a - 4);
            m.coefficient[0] = 1;
            el.dofs.push_back(m);
        }
        int lo = n, hi = -1;
        for (const dof_map &m : el.dofs)
            if (m.count > 0 && m.index[0] < n) lo = std::min(lo, m.index[0]), hi = std::max(hi, m.index[0]);
        half_bandwidth = std::max(half_bandwidth, hi - lo);
    }
    for (bordered_matrix *matrix : {&stiffness, &mass}) {
        matrix->n = n;
        matrix->rigid = rigid;
        matrix->half_bandwidth = half_bandwidth;
        matrix->band.assign(static_cast<std::size_t>(n) * (half_bandwidth + 1), 0.0);
        matrix->border.assign(static_cast<std::size_t>(n) * rigid, 0.0);
    }

    // Element by element: the integrals split where the section changes its
    // law, each piece by Gauss points exact for the polynomials there.
    std::vector<double> points, weights, fluted_points, fluted_weights, breaks;
    gauss_legendre(degree + 2, points, weights);
    gauss_legendre(degree + 9, fluted_points, fluted_weights);
    std::vector<double> ke(static_cast<std::size_t>(local) * local), me(ke.size()), shear(local);
    // Which local unknowns move w, and which the rotation (Timoshenko: the
    // ends' w and the w bubbles; the ends' psi and the psi bubbles).
    std::vector<int> all_unknowns, deflection_unknowns, rotation_unknowns;
    for (int a = 0; a < local; ++a) {
        all_unknowns.push_back(a);
        const bool deflection = a == 0 || a == 2 || (a >= 4 && a < 4 + degree - 1);
        (deflection ? deflection_unknowns : rotation_unknowns).push_back(a);
    }
    for (int e = 0; e < element_count; ++e) {
        const model_element &el = elements[e];
        std::fill(ke.begin(), ke.end(), 0.0);
        std::fill(me.begin(), me.end(), 0.0);
        section_breaks(b, el.x0, el.x0 + el.length, breaks);
        for (std::size_t piece = 1; piece < breaks.size(); ++piece) {
            const double from = breaks[piece - 1], to = breaks[piece];
            bool fluted = false;
            for (const flute_cut &f : b.flutes) fluted = fluted || (from < f.to && f.from < to);
            const std::vector<double> &gp = fluted ? fluted_points : points, &gw = fluted ? fluted_weights : weights;
            const int parts = fluted ? 4 : 1;
            for (int part = 0; part < parts; ++part) {
                const double a = from + (to - from) * part / parts, c = from + (to - from) * (part + 1) / parts;
                for (std::size_t g = 0; g < gp.size(); ++g) {
                    const double x = 0.5 * (a + c) + 0.5 * (c - a) * gp[g];
                    const double weight = gw[g] * 0.5 * (c - a);
                    const section s = section_at(b, theory, x, diameter_on(b, x, from, to));
                    const double xi = 2 * (x - el.x0) / el.length - 1;
                    const shape_values &v = basis.at(xi, el.length);
                    auto add = [&](std::vector<double> &target, const std::vector<int> &set, const double *f,
                                   double factor) {
                        for (int i : set)
                            for (int j : set)
                                if (j <= i) target[static_cast<std::size_t>(i) * local + j] += factor * f[i] * f[j];
                    };
                    if (theory == beam_theory::euler_bernoulli) {
                        add(ke, all_unknowns, v.wxx.data(), weight * s.ei);
                        add(me, all_unknowns, v.w.data(), weight * s.rho_a);
                    } else {
                        // w and psi have unknowns of their own; the shear
                        // strain w' - psi, both.
                        for (int i = 0; i < local; ++i) shear[i] = v.wx[i] - v.rotation[i];
                        add(ke, rotation_unknowns, v.rotation_x.data(), weight * s.ei);
                        add(ke, all_unknowns, shear.data(), weight * s.ga_shear);
                        add(me, deflection_unknowns, v.w.data(), weight * s.rho_a);
                        add(me, rotation_unknowns, v.rotation.data(), weight * s.rho_i);
                    }
                }
            }
        }
        // The bending energy sees only the deflections: the rigid part of
        // each map is left out, so that a rigid motion has none, exactly.
        assemble(stiffness, ke, local, el.dofs, true);
        assemble(mass, me, local, el.dofs, false);
    }

    // A stub beyond the last node, at a free muzzle: a rigid body of its own
    // mass, moving with the node.
    if (boundaries.back() < length) {
        const double from = boundaries.back(), span = length - from;
        double m = 0, first = 0, second = 0;
        for (std::size_t g = 0; g < points.size(); ++g) {
            const double x = from + (points[g] + 1) / 2 * span, weight = weights[g] * span / 2;
            const double rho_a = section_at(b, theory, x, outside_diameter(b, x)).rho_a;
            m += weight * rho_a;
            first += weight * rho_a * (x - from);
            second += weight * rho_a * (x - from) * (x - from);
        }
        const model_element &el = elements.back();
        const shape_values &v = basis.at(1.0, el.length);
        std::vector<double> body(static_cast<std::size_t>(local) * local, 0.0);
        // Its kinetic energy: m w^2 + 2 S w theta + I theta^2 about the node.
        for (int p = 0; p < local; ++p)
            for (int q = 0; q <= p; ++q)
                body[static_cast<std::size_t>(p) * local + q] =
                    m * v.w[p] * v.w[q] + first * (v.w[p] * v.rotation[q] + v.rotation[p] * v.w[q]) +
                    second * v.rotation[p] * v.rotation[q];
        assemble(mass, body, local, el.dofs, false);
    }

    // Springs at the ends act on the ends' own motion, rigid part and all;
    // springs that hold a body, on the motion relative to it.
    const support *ends[] = {&b.breech, &b.muzzle};
    const int end_nodes[] = {0, nodes - 1};
    for (int side = 0; side < 2; ++side) {
        if (ends[side]->kind != support_kind::springs) continue;
        const std::pair<dof_map, double> springs[] = {{map_w(end_nodes[side]), ends[side]->translational},
                                                      {map_rotation(end_nodes[side]), ends[side]->rotational}};
        for (const auto &[map, k] : springs) assemble(stiffness, {k}, 1, {map}, sprung && side == 0);
    }
    rigid_body_modes = analysis::rigid_body_modes(b);
    body_rotation = map_rotation(0);
    if (sprung) {
        // The body: its centre of gravity e from the breech face moves with
        // r_w + e r_theta, and it turns with r_theta.
        const sprung_body &body = *b.breech_body;
        dof_map centre, turn;
        centre.count = 2;
        centre.index[0] = index_w, centre.coefficient[0] = 1;
        centre.index[1] = index_rotation, centre.coefficient[1] = body.overhang;
        turn.count = 1;
        turn.index[0] = index_rotation, turn.coefficient[0] = 1;
        assemble(mass, {body.mass / STANDARD_GRAVITY}, 1, {centre}, false);
        assemble(mass, {body.inertia / STANDARD_GRAVITY}, 1, {turn}, false);
        body_rotation = turn;
    }
    if (with_attachments) add_attachments(b);
}

namespace {

// An attachment as the model sees it: a rigid body at x, its centre of
// gravity e ahead, moving with w + e theta and turning with theta there;
// the element that holds x, and its shape functions' values for the body's
// translation and its turning.
struct attached_body {
    std::size_t element = 0;
    std::vector<double> translation, turning;
    double mass = 0, inertia = 0;  // lbf s^2/in, lbf s^2 in
};

attached_body body_of(const std::vector<model_element> &elements, const barrel &b, const attachment &a,
                      element_basis &basis)
{
    attached_body body;
    const double x = attachment_point(b, a);
    while (body.element + 1 < elements.size() && x > elements[body.element].x0 + elements[body.element].length)
        ++body.element;
    const model_element &el = elements[body.element];
    const double xi = std::clamp(2 * (x - el.x0) / el.length - 1, -1.0, 1.0);
    const shape_values &v = basis.at(xi, el.length);
    // On the stub past the last node, the body hangs from the node.
    const double overhang = a.overhang + std::max(0.0, x - (el.x0 + el.length));
    for (int p = 0; p < basis.unknowns(); ++p) {
        body.translation.push_back(v.w[p] + overhang * v.rotation[p]);
        body.turning.push_back(v.rotation[p]);
    }
    body.mass = a.mass / STANDARD_GRAVITY;
    body.inertia = a.inertia / STANDARD_GRAVITY;
    return body;
}

}  // namespace

void discrete_model::add_attachments(const barrel &b)
{
    element_basis basis(theory, degree);
    const int local = basis.unknowns();
    for (const attachment &a : b.attachments) {
        const attached_body body = body_of(elements, b, a, basis);
        std::vector<double> lower(static_cast<std::size_t>(local) * local, 0.0);
        for (int p = 0; p < local; ++p)
            for (int q = 0; q <= p; ++q)
                lower[static_cast<std::size_t>(p) * local + q] = body.mass * body.translation[p] * body.translation[q] +
                                                                 body.inertia * body.turning[p] * body.turning[q];
        assemble(mass, lower, local, elements[body.element].dofs, false);
    }
}

std::vector<std::vector<double>> discrete_model::attachment_mass_vectors(const barrel &b) const
{
    element_basis basis(theory, degree);
    std::vector<std::vector<double>> vectors;
    for (const attachment &a : b.attachments) {
        const attached_body body = body_of(elements, b, a, basis);
        const std::vector<dof_map> &maps = elements[body.element].dofs;
        for (const auto &[local, weight] : {std::pair{&body.translation, body.mass}, std::pair{&body.turning, body.inertia}}) {
            if (weight == 0) continue;
            std::vector<double> u(mass.size(), 0.0);
            const double root = std::sqrt(weight);
            for (std::size_t p = 0; p < maps.size(); ++p)
                for (int s = 0; s < maps[p].count; ++s) u[maps[p].index[s]] += maps[p].coefficient[s] * root * (*local)[p];
            vectors.push_back(std::move(u));
        }
    }
    return vectors;
}

std::pair<double, double> discrete_model::displacement_and_slope(const std::vector<double> &z, std::size_t e,
                                                                 double xi) const
{
    element_basis basis(theory, degree);
    const model_element &el = elements[e];
    const shape_values &v = basis.at(xi, el.length);
    double w = 0, slope = 0;
    for (std::size_t a = 0; a < el.dofs.size(); ++a) {
        const double u = el.dofs[a].of(z);
        w += u * v.w[a];
        slope += u * v.wx[a];
    }
    return {w, slope};
}

std::pair<double, double> discrete_model::displacement_and_slope(const std::vector<double> &z, double x) const
{
    const model_element &last = elements.back();
    if (x > last.x0 + last.length) {
        // The stub at a free muzzle moves with the last node.
        const auto [w, slope] = displacement_and_slope(z, elements.size() - 1, 1.0);
        return {w + slope * (x - last.x0 - last.length), slope};
    }
    std::size_t e = 0;
    while (e + 1 < elements.size() && x > elements[e].x0 + elements[e].length) ++e;
    const model_element &el = elements[e];
    return displacement_and_slope(z, e, std::clamp(2 * (x - el.x0) / el.length - 1, -1.0, 1.0));
}

}  // namespace analysis

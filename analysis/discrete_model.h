// The barrel as a discrete model, built once from the barrel value and read
// by everything after it: the eigensolver, the error estimate, the shapes and
// nodes. Nothing downstream looks at the barrel again.
//
// Elements of high order (the p-version). Euler-Bernoulli: the cubic Hermite
// functions carry w and w' at the element's ends, and bubbles of degree 4 to
// p, twice-integrated Legendre polynomials, vanish there with their slope;
// for a uniform section their curvatures are orthogonal, so that the
// stiffness stays well conditioned at any degree. Timoshenko: the deflection
// w of degree p and the section's rotation psi of degree p - 1, each a linear
// part and integrated Legendre bubbles; with the rotation one degree below
// the deflection the shear strain w' - psi can vanish, and the element does
// not lock however slender it is. The section (area quadratic, second moment
// quartic in x along a linear taper) is integrated by Gauss points enough for
// the products to be exact; a flute, a kink or an attachment inside an
// element splits the integration at its place.
//
// Coordinates. Where the supports leave the barrel free to move as a rigid
// body (a free or sprung end and no clamp or pin at the other), the
// displacements are written as a rigid motion about one end, the reference,
// plus deflections relative to it: w(x) = r_w + r_theta (x - x_ref) + v(x).
// The bending energy then does not see r at all, exactly, rather than through
// the cancellation of large numbers, and modes on very soft springs keep
// their relative accuracy. The deflections v form a band matrix; r, one or
// two unknowns, borders it.
#pragma once

#include "analysis/barrel.h"

#include <utility>
#include <vector>

namespace analysis {

enum class beam_theory { euler_bernoulli, timoshenko };

// A symmetric matrix in two blocks: a band over the deflections (half
// bandwidth b), and a border of at most two rigid-body unknowns, dense.
struct bordered_matrix {
    int n = 0;                 // deflection unknowns
    int rigid = 0;             // rigid-body unknowns, 0 to 2
    int half_bandwidth = 0;
    std::vector<double> band;  // band[i * (b + 1) + d] = A(i, i - d), d = 0..b
    std::vector<double> border;  // border[i * rigid + k] = A(i, n + k)
    double corner[2][2] = {{0, 0}, {0, 0}};  // A(n + k, n + l)

    int size() const { return n + rigid; }
    double &at_band(int i, int d) { return band[static_cast<std::size_t>(i) * (half_bandwidth + 1) + d]; }
    double at_band(int i, int d) const { return band[static_cast<std::size_t>(i) * (half_bandwidth + 1) + d]; }
    // y = A x.
    void multiply(const double *x, double *y) const;
    // Adds value to A(i, j) and A(j, i), i and j over all size() unknowns.
    void add(int i, int j, double value);
};

// Where an unknown of an element enters the model's unknowns: at most three
// of them (a deflection, and the rigid motion's two), with coefficients.
struct dof_map {
    int count = 0;
    int index[3] = {0, 0, 0};
    double coefficient[3] = {0, 0, 0};
    // The unknown's value in the motion z.
    double of(const std::vector<double> &z) const
    {
        double value = 0;
        for (int s = 0; s < count; ++s) value += coefficient[s] * z[index[s]];
        return value;
    }
};

struct model_element {
    double x0 = 0, length = 0;
    std::vector<dof_map> dofs;  // its local unknowns: the ends' (w, rotation) then the bubbles
};

// The element boundaries the barrel itself asks for: its ends, every step,
// kink, attachment point and flute end, except those closer than a hundredth
// of the length to one kept already (the ends first, then steps, then the
// rest). Points closer than that are left inside elements.
std::vector<double> feature_boundaries(const barrel &b);

// The boundaries split until no element is longer than longest, each
// element cut at a point it holds when one lies well inside it, else halved.
std::vector<double> refined_boundaries(const barrel &b, const std::vector<double> &boundaries, double longest);

class discrete_model {
public:
    // b checked already. Without attachments, they may be added after.
    discrete_model(const barrel &b, beam_theory theory, const std::vector<double> &boundaries, int degree,
                   bool with_attachments = true);

    // Adds the mass of b's attachments: a sweep over them rebuilds nothing
    // else.
    void add_attachments(const barrel &b);
    // The same mass as outer products: b's attachments add the sum of u u'
    // over these vectors to the mass matrix, two for each body (its
    // translation at its centre of gravity, scaled by the root of its mass,
    // and its turning, by the root of its rotary inertia).
    std::vector<std::vector<double>> attachment_mass_vectors(const barrel &b) const;

    beam_theory theory;
    int degree;
    std::vector<model_element> elements;
    bordered_matrix stiffness, mass;
    int rigid_body_modes = 0;  // exact zero eigenvalues the supports leave
    double length = 0;

    // The deflection and the slope dw/dx at x of the motion z.
    std::pair<double, double> displacement_and_slope(const std::vector<double> &z, double x) const;
    // What a body at the breech turns by: the breech's own rotation, or the
    // sprung body's. Its angle in a motion z is body_rotation.of(z).
    dof_map body_rotation;
    // The same inside element e at xi in [-1, 1].
    std::pair<double, double> displacement_and_slope(const std::vector<double> &z, std::size_t e, double xi) const;

private:
    int unknowns_per_element_ = 0;
};

// Number of rigid-body modes the supports leave: w = a + b x has two
// parameters, and each restraint (a displacement or a rotation held, by a
// support or a spring) removes one, up to two.
int rigid_body_modes(const barrel &b);

}  // namespace analysis

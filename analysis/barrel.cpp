/*
 * Checks a barrel description and derives the geometry the modal analysis needs from it: its
 * length, where attachments sit, the outside diameter along the contour, and each section's metal
 * area and second moment with any flutes taken out. check_barrel tests the contour, bore,
 * material, supports and attachments in that order, then calls check_flutes, which reads diameters
 * from the contour and so needs it already checked. section_geometry_at starts from a hollow
 * circle and subtracts count copies of the region one_flute computes. cut_to_length copies a
 * barrel and trims its contour and flutes at a new muzzle. Every failure throws invalid_barrel
 * naming the offending field.
 */
#include "analysis/barrel.h"

#include "analysis/portable_math.h"

#include "model/constants.h"

#include <algorithm>
#include <cmath>

namespace analysis {

namespace {

// %g prints at most six significant digits, which keeps error messages short; 32 bytes holds any
// double printed that way.
std::string text(double value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%g", value);
    return buffer;
}

void check_support(const support &s, const char *field)
{
    // Only springs carry stiffness values. The negated comparisons reject NaN as well as negative
    // numbers.
    if (s.kind != support_kind::springs) return;
    if (!(s.translational >= 0) || !(s.rotational >= 0) || !std::isfinite(s.translational) ||
        !std::isfinite(s.rotational))
        throw invalid_barrel(field, "the springs must be finite and not negative");
}

// What one flute takes from a section of outside radius r: the region of
// the disc beyond the chord at distance c = r - depth from the centre and
// within half a width a of the flute's middle line, its area and its polar
// moment about the centre. Where the chord is narrower than the flute, the
// chord bounds it.
struct flute_region {
    double area = 0, polar = 0;
};

flute_region one_flute(double r, double half_width, double depth)
{
    // a is clamped to the half chord: with r = 0.5 and depth 0.1, c = 0.4 and the half chord is
    // 0.3, so a flute 0.8 wide counts as 0.6 wide. The max guards against a rounding error that
    // would go slightly negative.
    const double c = r - depth, a = std::min(half_width, std::sqrt(std::max(r * r - c * c, 0.0)));
    // root is the height of the circle at u = a, and angle is asin(a / r), the half angle that the
    // chord subtends.
    const double root = std::sqrt(r * r - a * a), angle = portable_angle(a, root), r4 = r * r * r * r;
    // Integrals over -a..a of sqrt(r^2 - u^2), u^2 sqrt(r^2 - u^2) and
    // (r^2 - u^2)^(3/2), in closed form.
    const double arc = a * root + r * r * angle;
    const double u2_arc = a * (2 * a * a - r * r) * root / 4 + r4 * angle / 4;
    const double arc3 = a * (5 * r * r - 2 * a * a) * root / 4 + 3 * r4 * angle / 4;
    flute_region f;
    // This is the cap strip between -a and a above the circle, minus the 2a by c rectangle below
    // the chord. With r = 1, c = 0 and a = 1, the area is pi/2, half the disc.
    f.area = arc - 2 * a * c;
    // The polar moment: the integral of u^2 + v^2 for v from c to the arc.
    f.polar = u2_arc - 2 * c * a * a * a / 3 + (arc3 - 2 * a * c * c * c) / 3;
    return f;
}

// The angle, seen from the axis, between a flute's middle line and its
// bottom corner: flutes overlap when it reaches half their spacing.
double corner_angle(double r, double half_width, double depth)
{
    const double c = r - depth, a = std::min(half_width, std::sqrt(std::max(r * r - c * c, 0.0)));
    // The bottom corner lies at (a, c) from the axis. check_flutes compares this angle against pi
    // / count, which is half the spacing.
    return portable_angle(a, c);
}

// The ranges are open, so a section exactly at a flute end counts as unfluted. Flutes are checked
// not to overlap, so at most one matches.
const flute_cut *flute_at(const barrel &b, double x)
{
    for (const flute_cut &f : b.flutes)
        if (x > f.from && x < f.to) return &f;
    return nullptr;
}

void check_flutes(const barrel &b)
{
    const double length = barrel_length(b);
    for (std::size_t i = 0; i < b.flutes.size(); ++i) {
        const flute_cut &f = b.flutes[i];
        const std::string field = "flute[" + std::to_string(i) + "]";
        // The negated form also rejects NaN ends.
        if (!(std::isfinite(f.from) && std::isfinite(f.to) && f.from >= 0 && f.to <= length && f.from < f.to))
            throw invalid_barrel(field, "must run from one x to a larger one on the barrel (0 to " + text(length) +
                                            "), not from " + text(f.from) + " to " + text(f.to));
        if (f.count < 3)
            throw invalid_barrel(field + ".count", "must be 3 or more: fewer flutes leave the barrel stiffer in "
                                                   "one direction than another");
        if (!(f.width > 0 && std::isfinite(f.width))) throw invalid_barrel(field + ".width", "must be positive");
        if (!(f.depth > 0 && std::isfinite(f.depth))) throw invalid_barrel(field + ".depth", "must be positive");
        // Touching ranges pass because the intervals are compared as open; the pairwise test is
        // quadratic in the flute count.
        for (std::size_t j = 0; j < i; ++j)
            if (f.from < b.flutes[j].to && b.flutes[j].from < f.to)
                throw invalid_barrel(field, "overlaps flute[" + std::to_string(j) + "] along the barrel");
        // The diameter is linear between contour points, so its smallest
        // over the flute is at an end or a contour point.
        std::vector<double> xs = {f.from, f.to};
        for (const contour_point &p : b.contour)
            if (p.x > f.from && p.x < f.to) xs.push_back(p.x);
        for (double x : xs)
            for (bool after : {false, true}) {
                // At from, only the diameter after the point lies inside the flute; at to, only
                // the one before it. Contour steps inside the range are checked on both sides.
                if ((x == f.from && !after) || (x == f.to && after)) continue;
                const double r = outside_diameter(b, x, after) / 2;
                // r - depth is the distance of the flute bottom's middle from the axis, so it must
                // stay outside the bore radius.
                if (!(r - f.depth > b.bore / 2))
                    throw invalid_barrel(field + ".depth", "reaches the bore at x = " + text(x) + " (outside diameter " +
                                                               text(2 * r) + ", bore " + text(b.bore) + ")");
                if (!(f.width < 2 * r))
                    throw invalid_barrel(field + ".width", "is wider than the barrel at x = " + text(x));
                // For example, with 6 flutes the corner angle must stay below pi/6, about 0.524
                // rad.
                if (!(corner_angle(r, f.width / 2, f.depth) < pi() / f.count))
                    throw invalid_barrel(field, "the flutes overlap each other at x = " + text(x) + ": " +
                                                    std::to_string(f.count) + " flutes " + text(f.width) +
                                                    " wide do not fit round the barrel there");
            }
    }
}

}  // namespace

std::optional<material> named_steel(const std::string &name)
{
    // The name must match exactly, and the first steel in STEELS with that name wins.
    for (const steel &s : STEELS)
        if (name == s.name) return material{s.modulus, s.density, s.poisson};
    return std::nullopt;
}

double cylinder_inertia(double mass, double length, double diameter, double bore)
{
    const double outer = diameter / 2, inner = bore / 2;
    // For example, 1 lb, length 2, diameter 1 and a solid bore give (3 * 0.25 + 4) / 12, about
    // 0.396 lb*in^2.
    return mass * (3 * (outer * outer + inner * inner) + length * length) / 12;
}

// An empty contour gives 0 rather than failing, so check_barrel can report it by name.
double barrel_length(const barrel &b) { return b.contour.empty() ? 0 : b.contour.back().x; }

double attachment_point(const barrel &b, const attachment &a) { return a.at ? *a.at : barrel_length(b); }

void check_barrel(const barrel &b)
{
    // This test must come first: front() and back() below need points.
    if (b.contour.size() < 2) throw invalid_barrel("barrel.contour", "needs at least two points");
    if (!(b.bore >= 0) || !std::isfinite(b.bore)) throw invalid_barrel("barrel.bore", "must be a number of zero or more");
    if (b.contour.front().x != 0)
        throw invalid_barrel("barrel.contour[0]", "the contour must start at the breech face, x = 0 (it starts at " +
                                                       text(b.contour.front().x) + ")");
    for (std::size_t i = 0; i < b.contour.size(); ++i) {
        const contour_point &p = b.contour[i];
        const std::string field = "barrel.contour[" + std::to_string(i) + "]";
        if (!std::isfinite(p.x) || !std::isfinite(p.diameter)) throw invalid_barrel(field, "is not a finite number");
        // Equal x values pass, because two points at one x form a step.
        if (i > 0 && p.x < b.contour[i - 1].x)
            throw invalid_barrel(field, "the contour goes backwards at point " + std::to_string(i) + " (x = " +
                                            text(p.x) + " after " + text(b.contour[i - 1].x) + ")");
        // Both ends of every segment exceeding the bore keeps the linear diameter between them
        // above it too.
        if (!(p.diameter > b.bore))
            throw invalid_barrel(field, "the wall is no thicker than the bore at contour point " + std::to_string(i) +
                                            " (x = " + text(p.x) + ", diameter " + text(p.diameter) + ", bore " +
                                            text(b.bore) + ")");
    }
    const double length = barrel_length(b);
    // This catches a contour whose points all sit at x = 0.
    if (!(length > 0)) throw invalid_barrel("barrel.contour", "the barrel has no length");
    const material &m = b.steel;
    if (!(m.modulus > 0) || !std::isfinite(m.modulus)) throw invalid_barrel("barrel.material.modulus", "must be positive");
    if (!(m.density > 0) || !std::isfinite(m.density)) throw invalid_barrel("barrel.material.density", "must be positive");
    if (!(m.poisson > -1 && m.poisson < 0.5))
        throw invalid_barrel("barrel.material.poisson", "Poisson's ratio must lie between -1 and 0.5");
    check_support(b.breech, "supports.breech");
    check_support(b.muzzle, "supports.muzzle");
    for (std::size_t i = 0; i < b.attachments.size(); ++i) {
        const attachment &a = b.attachments[i];
        const std::string field = "attachment[" + std::to_string(i) + "]";
        // The name is cut to 60 characters so the message stays bounded.
        const std::string which =
            "attachment " + std::to_string(i) + (a.name.empty() ? "" : " (" + a.name.substr(0, 60) + ")");
        const double x = attachment_point(b, a);
        if (!(x >= 0 && x <= length))
            throw invalid_barrel(field + ".at", which + " is at x = " + text(x) +
                                                   ", off the barrel (0 to " + text(length) + ")");
        if (!(a.mass >= 0) || !std::isfinite(a.mass))
            throw invalid_barrel(field + ".mass", which + " has a negative mass");
        if (!(a.inertia >= 0) || !std::isfinite(a.inertia))
            throw invalid_barrel(field + ".inertia", which + " has a negative rotary inertia");
        if (a.mass == 0 && a.inertia > 0)
            throw invalid_barrel(field + ".inertia", which +
                                                        " has a rotary inertia but no mass; give it no inertia "
                                                        "either, or describe it by its length and diameter");
        if (!std::isfinite(a.overhang))
            throw invalid_barrel(field + ".overhang", which + " has an overhang that is not a number");
    }
    // This runs last because check_flutes reads the contour and length through outside_diameter.
    check_flutes(b);
}

double outside_diameter(const barrel &b, double x, bool after_step)
{
    const std::vector<contour_point> &c = b.contour;
    for (std::size_t i = 1; i < c.size(); ++i) {
        const contour_point &p = c[i - 1], &q = c[i];
        // A zero-length step segment fails q.x > p.x and is skipped. For the contour
        // (0,1),(5,1),(5,0.8),(10,0.6) at x = 5, after_step picks [5,10) and gives 0.8; otherwise
        // (0,5] gives 1.0.
        const bool inside = after_step ? (x >= p.x && x < q.x) : (x > p.x && x <= q.x);
        if (inside && q.x > p.x) return p.diameter + (q.diameter - p.diameter) * ((x - p.x) / (q.x - p.x));
    }
    // x outside the contour takes the nearer end's diameter; this is also how x = 0 before the
    // step is handled.
    return x <= c.front().x ? c.front().diameter : c.back().diameter;
}

section_geometry section_geometry_at(const barrel &b, double x, double diameter)
{
    const double d2 = diameter * diameter, h2 = b.bore * b.bore;
    // Before any flutes are removed, the section is a hollow circle: area pi/4 (D^2 - d^2) and
    // second moment pi/64 (D^4 - d^4).
    section_geometry s{pi() / 4 * (d2 - h2), pi() / 64 * (d2 * d2 - h2 * h2)};
    if (const flute_cut *f = flute_at(b, x)) {
        // The flute uses the diameter the caller passed, not one looked up at x.
        const flute_region cut = one_flute(diameter / 2, f->width / 2, f->depth);
        s.area -= f->count * cut.area;
        s.inertia -= f->count * cut.polar / 2;
    }
    return s;
}

barrel cut_to_length(const barrel &b, double length)
{
    // The negated tests also reject NaN; cutting at the full length is allowed.
    if (!(length > 0) || !(length <= barrel_length(b)))
        throw invalid_barrel("length", "the barrel can only be cut to a length between 0 and " + text(barrel_length(b)));
    barrel cut = b;
    cut.contour.clear();
    for (const contour_point &p : b.contour)
        if (p.x < length) cut.contour.push_back(p);
    cut.contour.push_back({length, outside_diameter(b, length, false)});
    for (std::size_t i = 0; i < cut.attachments.size(); ++i) {
        const attachment &a = cut.attachments[i];
        // An attachment with no explicit point follows the new muzzle; one exactly at the cut
        // stays.
        if (a.at && *a.at > length)
            throw invalid_barrel("attachment[" + std::to_string(i) + "].at",
                                 "attachment " + (a.name.empty() ? std::string("without a name") : a.name.substr(0, 60)) +
                                     " at x = " + text(*a.at) + " lies beyond the cut at " + text(length));
    }
    cut.flutes.clear();
    // Each flute is copied by value so its end can be shortened; flutes starting at or past the
    // cut are dropped.
    for (flute_cut f : b.flutes)
        if (f.from < length) {
            f.to = std::min(f.to, length);
            cut.flutes.push_back(f);
        }
    return cut;
}

}  // namespace analysis

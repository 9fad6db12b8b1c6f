// A barrel as the modal analysis sees it: a value that describes the steel,
// the bore, the outside contour, the supports and whatever is attached. Units
// are inch, pound-force and second; masses and inertias are typed in pounds
// and converted with standard gravity.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace analysis {

constexpr double STANDARD_GRAVITY = 386.08858;  // in/s^2: pounds-mass per lbf*s^2/in

struct material {
    double modulus = 0;  // Young's modulus, psi
    double density = 0;  // mass density, lbf*s^2/in^4
    double poisson = 0;  // Poisson's ratio
    bool operator==(const material &) const = default;
};

// One of the classic steels by name ("416R", "4140"); nothing if unknown.
std::optional<material> named_steel(const std::string &name);

// A point of the outside contour: x from the breech face, outside diameter.
struct contour_point {
    double x = 0;
    double diameter = 0;
    bool operator==(const contour_point &) const = default;
};

enum class support_kind { free, clamped, pinned, springs };

// An end of the barrel. Springs stand for an action or a bedding.
struct support {
    support_kind kind = support_kind::free;
    double translational = 0;  // lbf/in, springs only
    double rotational = 0;     // lbf*in/rad, springs only
    bool operator==(const support &) const = default;
};

// A rigid body fixed to the barrel: muzzle device, tuner, sight block.
struct attachment {
    std::string name;
    std::optional<double> at;  // x of the attachment point; none: the muzzle, wherever it is
    double mass = 0;           // lb
    double inertia = 0;        // lb*in^2, about its own centre of gravity, transverse axis
    double overhang = 0;       // in, its centre of gravity ahead of the attachment point
};

// The rotary inertia (lb*in^2) about its centre of gravity, across its axis,
// of a uniform cylinder of mass (lb), length and outside diameter with a bore
// through it (0: solid): m (3 (ro^2 + ri^2) + L^2) / 12.
double cylinder_inertia(double mass, double length, double diameter, double bore);

// Flat-bottomed flutes cut lengthwise into the outside between from and to:
// count of them equally spaced round the barrel, each width wide, its flat
// bottom depth below the outside surface (which it follows along a taper).
struct flute_cut {
    double from = 0, to = 0;
    int count = 0;
    double width = 0, depth = 0;
    bool operator==(const flute_cut &) const = default;
};

// A rigid body that the breech springs join the barrel to, instead of the
// ground: the rest of a rifle in a shot, free itself.
struct sprung_body {
    double mass = 0;      // lb
    double inertia = 0;   // lb*in^2, pitch, about its centre of gravity
    double overhang = 0;  // in, its centre of gravity ahead of the breech face (negative: behind)
    bool operator==(const sprung_body &) const = default;
};

struct barrel {
    double bore = 0;                     // groove diameter, constant; 0 is a solid rod
    std::vector<contour_point> contour;  // x non-decreasing; two points at one x make a step
    material steel;
    support breech{support_kind::clamped};
    support muzzle{support_kind::free};
    std::vector<attachment> attachments;
    std::vector<flute_cut> flutes;       // ranges apart from each other
    std::optional<sprung_body> breech_body;  // with springs at the breech: what they hold, instead of the ground
};

// A barrel that cannot exist: negative or zero length, a contour going
// backwards, no wall, a negative mass, an attachment off the barrel. field
// names the value at fault as a barrel file does ("barrel.contour[2]",
// "attachment[0].mass"), or is empty when no one value is.
class invalid_barrel : public std::runtime_error {
public:
    explicit invalid_barrel(const std::string &message) : std::runtime_error(message) {}
    invalid_barrel(const std::string &field, const std::string &message)
        : std::runtime_error(field + ": " + message), field_(field)
    {
    }
    const std::string &field() const { return field_; }

private:
    std::string field_;
};

// The muzzle's x: the last contour point's.
double barrel_length(const barrel &b);

// Where an attachment's point is: its own x, or the muzzle.
double attachment_point(const barrel &b, const attachment &a);

// Throws invalid_barrel with a message that names what is wrong.
void check_barrel(const barrel &b);

// The outside diameter at x, linear between contour points; at a step, the
// diameter after it when after_step, before it otherwise.
double outside_diameter(const barrel &b, double x, bool after_step = true);

// The metal of the section at x whose outside diameter is diameter: its area
// and its second moment of area about a diameter. Three or more flutes
// equally spaced leave the section as stiff in every direction, and each
// flute takes away half its polar moment about the axis.
struct section_geometry {
    double area = 0, inertia = 0;
};
section_geometry section_geometry_at(const barrel &b, double x, double diameter);

// The barrel cut at the muzzle end to length: the contour ends there with its
// diameter interpolated; attachments without an explicit point move with the
// muzzle, flutes end at the cut. Throws invalid_barrel for an attachment
// whose point lies beyond.
barrel cut_to_length(const barrel &b, double length);

}  // namespace analysis

/*
 * Converts between a barrel file's units and the program's inch, pound and second. Every
 * conversion is one multiplication or division by a constant, fixed in to_program_units.
 * in_file_units and the to_file helpers run it the other way, and the two to_file_units overloads
 * apply the length and mass factors field by field to a barrel or to results. The inch system
 * changes nothing anywhere.
 */
#include "formats/units.h"

namespace formats {

namespace {

// Each constant is one imperial unit expressed in its metric counterpart; to_program_units divides
// a metric value by it.
constexpr double INCH = 25.4;                    // mm
constexpr double POUND = 0.45359237;             // kg
constexpr double POUND_FORCE = 4.4482216152605;  // N
constexpr double GRAIN = 0.06479891;             // g
constexpr double FOOT = 0.3048;                  // m
constexpr double PSI = 6894.757293168 * 1e-6;    // MPa

}  // namespace

double to_program_units(double value, quantity kind, unit_system units)
{
    // An inch file already holds program units, whatever the kind.
    if (units == unit_system::inch) return value;
    switch (kind) {
    case quantity::length: return value / INCH;
    case quantity::mass: return value / POUND;
    case quantity::inertia: return value / (POUND * INCH * INCH);
    // N/mm to lbf/in: 1 N/mm is 25.4 / 4.448, about 5.71 lbf/in.
    case quantity::stiffness: return value * INCH / POUND_FORCE;
    case quantity::turning_stiffness: return value / (POUND_FORCE * INCH);
    case quantity::modulus: return value * INCH * INCH / POUND_FORCE;  // N/mm² to lbf/in²
    // Dividing kg/m³ by POUND gives lb/m³, and one cubic inch is 25.4³ × 1e-9 m³. So 7850 kg/m³
    // becomes about 0.2836 lb/in³.
    case quantity::weight_density: return value / POUND * 1e-9 * INCH * INCH * INCH;  // kg/m³ to lb/in³
    case quantity::small_mass: return value / GRAIN;
    case quantity::speed: return value / FOOT;
    case quantity::pressure: return value / PSI;
    case quantity::range: return value / (3 * FOOT);
    case quantity::impulse: return value / POUND_FORCE;
    case quantity::pure: return value;
    }
    // Reached only for a kind outside the enumerators; the value passes unchanged.
    return value;
}

// Every conversion is a factor: the way back divides by it.
double in_file_units(double value, quantity kind, unit_system units)
{
    // One program unit in a mm file: length gives 1 / (1 / 25.4) = 25.4, and pressure gives about
    // 0.006895 MPa.
    return value / to_program_units(1, kind, units);
}

double to_file_length(double inches, unit_system units) { return units == unit_system::mm ? inches * INCH : inches; }
double to_file_mass(double pounds, unit_system units) { return units == unit_system::mm ? pounds * POUND : pounds; }

const char *length_unit(unit_system units) { return units == unit_system::mm ? "mm" : "in"; }
const char *mass_unit(unit_system units) { return units == unit_system::mm ? "kg" : "lb"; }

std::string unit_of(const std::string &path, unit_system units)
{
    // The path is matched by its suffix, in the order below. A path matched by none is taken as a
    // length, and poisson and count have no unit.
    auto ends = [&](const char *tail) {
        const std::string t = tail;
        return path.size() >= t.size() && path.compare(path.size() - t.size(), t.size(), t) == 0;
    };
    const bool mm = units == unit_system::mm;
    if (ends("mass")) return mass_unit(units);
    if (ends("inertia")) return mm ? "kg·mm²" : "lb·in²";
    if (ends("translational")) return mm ? "N/mm" : "lbf/in";
    if (ends("rotational")) return mm ? "N·mm/rad" : "lbf·in/rad";
    if (ends("modulus")) return mm ? "MPa" : "psi";
    if (ends("density")) return mm ? "kg/m³" : "lb/in³";
    if (ends("poisson") || ends("count")) return "";
    return length_unit(units);
}

analysis::barrel to_file_units(analysis::barrel b, unit_system units)
{
    // Lengths scale by 25.4 for mm and stay for inch. Masses and inertias change only for mm,
    // inertias by pound times inch squared (lb·in² to kg·mm²).
    const double f = units == unit_system::mm ? INCH : 1;
    b.bore *= f;
    for (analysis::contour_point &p : b.contour) p.x *= f, p.diameter *= f;
    for (analysis::attachment &a : b.attachments) {
        if (a.at) *a.at *= f;
        a.overhang *= f;
        if (units == unit_system::mm) a.mass *= POUND, a.inertia *= POUND * INCH * INCH;
    }
    for (analysis::flute_cut &c : b.flutes) c.from *= f, c.to *= f, c.width *= f, c.depth *= f;
    return b;
}

analysis::analysis_result to_file_units(analysis::analysis_result r, unit_system units)
{
    if (units == unit_system::inch) return r;
    r.barrel.length *= INCH;
    r.barrel.center_of_gravity *= INCH;
    r.barrel.mass *= POUND;
    r.barrel.attached_mass *= POUND;
    for (analysis::mode &m : r.modes) {
        // A slope per inch is 25.4 times smaller per millimetre, so it is divided where positions
        // are multiplied.
        for (auto &point : m.shape) point[0] *= INCH, point[2] /= INCH;  // slope per unit of length
        for (double &node : m.nodes) node *= INCH;
        m.muzzle_slope /= INCH;
    }
    return r;
}

}  // namespace formats

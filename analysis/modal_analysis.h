// Modal analysis of a barrel: the lowest elastic bending modes with their
// frequencies, shapes and nodes, and the barrel's mass and balance. Values
// in, values out: no state, no I/O.
#pragma once

#include "analysis/barrel.h"
#include "analysis/discrete_model.h"
#include "analysis/eigensolver.h"

#include <array>
#include <vector>

namespace analysis {

// What a sweep keeps from one design to the next, one for each thread: the
// model of the last barrel without its attachments, rebuilt only when the
// barrel itself or its discretisation changes, and, in a sweep whose designs
// differ only in their attachments' masses and inertias, that model's
// eigenpairs where it is held firmly. Whether a design is solved from them
// depends on the sweep, never on which designs a thread happened to do
// before: the same sweep gives the same bits on any number of cores.
struct model_cache {
    bool keep_modes = false;  // set by such a sweep
    barrel key;               // its attachments left out
    beam_theory theory = beam_theory::timoshenko;
    std::vector<double> boundaries;
    int degree = 0;
    std::vector<discrete_model> model;  // none, or the one
    bool modes_tried = false;           // base built for it, or found not to be had
    modal_base base;                    // empty where the barrel can move as a rigid body
};

struct analysis_options {
    int modes = 3;
    beam_theory theory = beam_theory::timoshenko;
    int elements = 0;    // 0: the program chooses
    int degree = 0;      // of the elements' polynomials, 5 to 12; 0: the program chooses
    bool shapes = true;  // shapes and nodes; without them only frequencies
    // False: one solution on the elements and degree given, its error not
    // estimated (NaN) but known from a like barrel; for the many designs of
    // a sweep.
    bool estimate = true;
    model_cache *reuse = nullptr;  // analyze with estimate false, elements and degree given: a sweep's cache, or none
};

struct mode {
    double frequency = 0;  // Hz
    double period = 0;     // ms
    std::vector<std::array<double, 3>> shape;  // (x, displacement, slope dw/dx) along the barrel, max |w| = 1
    std::vector<double> nodes;                 // interior zeros of the displacement, inches from the breech
    double muzzle_displacement = 0, muzzle_slope = 0;
};

struct barrel_properties {
    double length = 0;             // in
    double mass = 0;               // lb, the steel alone
    double attached_mass = 0;      // lb
    double center_of_gravity = 0;  // in from the breech, steel and attachments
};

struct analysis_result {
    beam_theory theory = beam_theory::timoshenko;
    int elements = 0;
    int degree = 0;
    int mesh_divisions = 0;  // the elements asked of the mesh: as options.elements, the same mesh again
    // Relative, the largest over the modes: the change in each frequency
    // from degree p - 2 to the degree p reported.
    double estimated_error = 0;
    int rigid_body_modes = 0;
    barrel_properties barrel;
    std::vector<mode> modes;
};

// The accuracy analyze refines to, and the least it will report.
constexpr double TARGET_ERROR = 1e-7;
constexpr double WORST_ERROR = 1e-6;

// Throws invalid_barrel when the barrel cannot exist, or its frequencies
// cannot be had to WORST_ERROR.
analysis_result analyze(const barrel &b, const analysis_options &options);

// What analyze settles on, for those who go on from the modes (the shot):
// the discrete model and its eigenpairs, M-normalised.
struct modal_basis {
    discrete_model model;
    std::vector<eigenpair> pairs;          // the elastic modes, lowest first
    std::vector<eigenpair> rigid_motions;  // the rigid-body motions the supports leave, eigenvalue 0
    analysis_result result;
};
modal_basis modes_of(const barrel &b, const analysis_options &options);

barrel_properties properties_of(const barrel &b);

// The lowest elastic eigenvalues (rad^2/s^2) of the barrel as one discrete
// model: the core of analyze, open to tests and benchmarks.
std::vector<double> elastic_eigenvalues(const discrete_model &model, int modes);

}  // namespace analysis

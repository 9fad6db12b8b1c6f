// The lowest eigenpairs of K z = lambda M z for the discrete model's
// bordered band matrices, M positive definite and K semi-definite.
//
// One factorisation of K - sigma M at a shift just below zero, then Lanczos
// on (K - sigma M)^-1 M in the M inner product, each new vector made
// orthogonal to all before it and to the exact rigid motions, until the
// residuals of the wanted Ritz pairs are below 1e-11 of their values. Then
// one more factorisation, of K - mu M just above the last value, whose
// inertia (Sylvester's law: the number of negative pivots is the number of
// eigenvalues below mu) proves that no mode was missed; should it not,
// subspace iteration with a block of vectors takes over, and proves its own.
//
// Where the barrel can move as a rigid body, the values are Rayleigh
// quotients of the Ritz vectors with K itself, in which a rigid motion has no
// energy at all: modes on soft springs, far below the bending modes, keep
// their relative accuracy.
#pragma once

#include "analysis/discrete_model.h"

#include <vector>

namespace analysis {

struct eigenpair {
    double value;               // rad^2/s^2
    std::vector<double> vector;  // M-normalised
};

// LDL' of K - sigma M, without pivoting, band first and border after.
class bordered_factors {
public:
    // Returns the number of negative pivots.
    int factor(const bordered_matrix &k, const bordered_matrix &m, double sigma);
    // x := (K - sigma M)^-1 x.
    void solve(double *x) const;
    // The same with the band alone, over the n deflections: with sigma 0,
    // the barrel held at its reference end.
    void solve_band(double *x) const;

private:
    int n_ = 0, rigid_ = 0, b_ = 0;
    std::vector<double> lower_;    // lower_[i * (b + 1) + d] = L(i, i - d); d = 0 holds the pivot
    std::vector<int> row_reach_;     // row i's entries lie within d <= row_reach_[i] of the diagonal
    std::vector<int> column_reach_;  // column j's, within r <= column_reach_[j] below it
    std::vector<double> coupled_;  // the band's inverse times the border, n by rigid
    double border_[2][2] = {{0, 0}, {0, 0}};  // the border block of the matrix
    double schur_[2][2] = {{0, 0}, {0, 0}};   // its Schur complement, factored as L D L'
    std::vector<double> border_column_;       // the border of the matrix, n by rigid
};

// The count lowest eigenpairs, in increasing order, the first rigid of them
// the exact rigid motions (eigenvalue 0). Throws invalid_barrel when the
// iteration does not settle, or a mode would be missed.
std::vector<eigenpair> lowest_eigenpairs(const bordered_matrix &k, const bordered_matrix &m, int count, int rigid);

// All the eigenpairs of a barrel held firmly (no rigid motion, K definite),
// for the designs of a sweep that differ from it only in their attachments.
// An attachment adds u u' to M (two such terms a body); with the base's
// vectors psi_i, K-orthonormal, psi_i' M psi_i = nu_i = 1 / lambda_i, the
// design's problem K z = lambda (M + U U') z becomes (N + W W') y = y /
// lambda, W = Psi' U, z = Psi y: a diagonal matrix and a few outer
// products, whose largest eigenvalues Lanczos finds with no factorisation
// at all. The inertia count that proves them costs a few sums: by
// Haynsworth's theorem, the eigenvalues above nu are the nu_i above it and
// the negative eigenvalues of the small matrix I + W' (N - nu I)^-1 W.
class modal_base {
public:
    // False, with nothing kept, where the barrel can move as a rigid body
    // or K is not definite.
    bool build(const bordered_matrix &k, const bordered_matrix &m);
    bool empty() const { return n_ == 0; }
    // The count lowest eigenpairs with the outer products of added on M,
    // proven; the vectors M-normalised, or left empty without vectors.
    // Nothing when they cannot be proven: the design is then solved whole.
    std::vector<eigenpair> lowest_with(const std::vector<std::vector<double>> &added, int count, bool vectors) const;

private:
    int n_ = 0;
    std::vector<double> nu_;   // 1 / lambda_i, largest first
    std::vector<double> psi_;  // psi_[j * n + i]: component j of vector i
};

}  // namespace analysis

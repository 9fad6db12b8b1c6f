// LAPACK's generalized symmetric eigensolvers, the independent reference for
// the analysis library's own solver in tests and benchmarks: the banded one
// (dsbgvx) where the model is a band alone, the dense one (dsygvx) where
// rigid-body unknowns border it.
#pragma once

#include "analysis/discrete_model.h"

#include <vector>

// Eigenvalues number first to last (from 1, in increasing order) of
// K x = lambda M x.
std::vector<double> lapack_band_eigenvalues(const analysis::bordered_matrix &k, const analysis::bordered_matrix &m,
                                            int first, int last);

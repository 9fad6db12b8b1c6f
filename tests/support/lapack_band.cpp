/*
 * Reference eigenvalues from LAPACK for the generalized problem k x = λ m x. It returns values
 * first to last, counted from 1 in ascending order, and no vectors. A k whose rigid is zero goes
 * to the band solver dsbgvx; any other is expanded to full storage for dsygvx.
 */
#include "tests/support/lapack_band.h"

#include <cstddef>

// The trailing size_t arguments are the hidden lengths of the character arguments, each passed as
// 1.
extern "C" void dsbgvx_(const char *jobz, const char *range, const char *uplo, const int *n, const int *ka,
                        const int *kb, double *ab, const int *ldab, double *bb, const int *ldbb, double *q,
                        const int *ldq, const double *vl, const double *vu, const int *il, const int *iu,
                        const double *abstol, int *m, double *w, double *z, const int *ldz, double *work, int *iwork,
                        int *ifail, int *info, std::size_t, std::size_t, std::size_t);
extern "C" void dsygvx_(const int *itype, const char *jobz, const char *range, const char *uplo, const int *n,
                        double *a, const int *lda, double *b, const int *ldb, const double *vl, const double *vu,
                        const int *il, const int *iu, const double *abstol, int *m, double *w, double *z,
                        const int *ldz, double *work, const int *lwork, int *iwork, int *ifail, int *info, std::size_t,
                        std::size_t, std::size_t);

namespace {

// Every entry, column-major, for the dense solver.
std::vector<double> dense(const analysis::bordered_matrix &a)
{
    // Column j is the matrix times the unit vector e_j, stored from j × n. For n = 3, column 1
    // fills entries 3 to 5.
    const int n = a.size();
    std::vector<double> full(static_cast<std::size_t>(n) * n, 0.0), unit(n, 0.0), column(n);
    for (int j = 0; j < n; ++j) {
        unit[j] = 1;
        a.multiply(unit.data(), column.data());
        unit[j] = 0;
        for (int i = 0; i < n; ++i) full[static_cast<std::size_t>(j) * n + i] = column[i];
    }
    return full;
}

}  // namespace

std::vector<double> lapack_band_eigenvalues(const analysis::bordered_matrix &k, const analysis::bordered_matrix &m,
                                            int first, int last)
{
    const int n = k.size();
    std::vector<double> values(n);
    double bounds = 0, tolerance = 0, z = 0;
    int one = 1, found = 0, info = 0;
    std::vector<int> iwork(5 * static_cast<std::size_t>(n)), ifail(n);
    if (k.rigid == 0) {
        const int band = k.half_bandwidth, rows = band + 1;
        // Lower band, column by column: AB(1 + i - j, j) = A(i, j).
        std::vector<double> ab(static_cast<std::size_t>(rows) * n, 0.0), bb(ab.size(), 0.0);
        for (int i = 0; i < n; ++i)
            for (int d = 0; d <= band && d <= i; ++d) {
                // Entry (i, i - d) goes to row d of column i - d in ab. For example, i = 5 and d =
                // 2 land at column 3, row 2, counting from 0. d stops at i, so no column falls
                // below 0.
                ab[static_cast<std::size_t>(i - d) * rows + d] = k.at_band(i, d);
                bb[static_cast<std::size_t>(i - d) * rows + d] = m.at_band(i, d);
            }
        // These sizes are LAPACK's minimum workspace for dsbgvx: 7n reals and 5n integers.
        std::vector<double> work(7 * static_cast<std::size_t>(n));
        double q = 0;
        // "N" asks for values only, so q and z are one-element placeholders with leading dimension
        // 1. With range "I" the bounds are unused, and a zero tolerance leaves LAPACK its default.
        dsbgvx_("N", "I", "L", &n, &band, &band, ab.data(), &rows, bb.data(), &rows, &q, &one, &bounds, &bounds,
                &first, &last, &tolerance, &found, values.data(), &z, &one, work.data(), iwork.data(), ifail.data(),
                &info, 1, 1, 1);
    } else {
        // dsygvx needs a work length of at least 8n; the extra 64 is spare room.
        std::vector<double> a = dense(k), b = dense(m), work(8 * static_cast<std::size_t>(n) + 64);
        const int lwork = static_cast<int>(work.size());
        // itype 1 selects the form A x = λ B x.
        dsygvx_(&one, "N", "I", "L", &n, a.data(), &n, b.data(), &n, &bounds, &bounds, &first, &last, &tolerance,
                &found, values.data(), &z, &one, work.data(), &lwork, iwork.data(), ifail.data(), &info, 1, 1, 1);
    }
    // On success found is last - first + 1. Any nonzero info returns an empty list, which callers
    // can tell apart from a full one.
    values.resize(info == 0 ? found : 0);
    return values;
}

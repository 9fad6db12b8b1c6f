#include "analysis/eigensolver.h"

#include "analysis/sums.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>

namespace analysis {

namespace {

// A pivot that comes out exactly zero is nudged to a tiny value of the
// matrix's scale, which moves the shift by less than rounding does.
double nudged(double pivot, double scale)
{
    return pivot != 0 ? pivot : std::numeric_limits<double>::epsilon() * scale;
}

// Eigenvalues and vectors of a small symmetric matrix a (order q, row-major),
// by cyclic Jacobi rotations: accurate for small eigenvalues of a graded
// matrix, as near-rigid modes make it. Sorted increasing; vectors in columns.
void jacobi_eigen(std::vector<double> &a, int q, std::vector<double> &values, std::vector<double> &vectors)
{
    vectors.assign(static_cast<std::size_t>(q) * q, 0.0);
    for (int i = 0; i < q; ++i) vectors[static_cast<std::size_t>(i) * q + i] = 1;
    auto A = [&](int i, int j) -> double & { return a[static_cast<std::size_t>(i) * q + j]; };
    for (int sweep = 0; sweep < 60; ++sweep) {
        double off = 0;
        for (int i = 0; i < q; ++i)
            for (int j = i + 1; j < q; ++j) off = std::max(off, std::fabs(A(i, j)) / std::sqrt(std::fabs(A(i, i) * A(j, j)) + 1e-300));
        if (off < 1e-16) break;
        for (int p = 0; p < q; ++p)
            for (int r = p + 1; r < q; ++r) {
                const double apr = A(p, r);
                if (std::fabs(apr) <= 1e-18 * std::sqrt(std::fabs(A(p, p) * A(r, r)))) continue;
                const double theta = (A(r, r) - A(p, p)) / (2 * apr);
                const double t = (theta >= 0 ? 1 : -1) / (std::fabs(theta) + std::sqrt(theta * theta + 1));
                const double c = 1 / std::sqrt(t * t + 1), s = t * c;
                for (int k = 0; k < q; ++k) {
                    const double akp = A(k, p), akr = A(k, r);
                    A(k, p) = c * akp - s * akr;
                    A(k, r) = s * akp + c * akr;
                }
                for (int k = 0; k < q; ++k) {
                    const double apk = A(p, k), ark = A(r, k);
                    A(p, k) = c * apk - s * ark;
                    A(r, k) = s * apk + c * ark;
                }
                for (int k = 0; k < q; ++k) {
                    double &vp = vectors[static_cast<std::size_t>(k) * q + p], &vr = vectors[static_cast<std::size_t>(k) * q + r];
                    const double x = vp, y = vr;
                    vp = c * x - s * y;
                    vr = s * x + c * y;
                }
            }
    }
    std::vector<int> order(q);
    for (int i = 0; i < q; ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](int i, int j) { return A(i, i) < A(j, j); });
    values.resize(q);
    std::vector<double> sorted(vectors.size());
    for (int c = 0; c < q; ++c) {
        values[c] = A(order[c], order[c]);
        for (int k = 0; k < q; ++k) sorted[static_cast<std::size_t>(k) * q + c] = vectors[static_cast<std::size_t>(k) * q + order[c]];
    }
    vectors = std::move(sorted);
}

// Eigenvalues and vectors of a symmetric tridiagonal matrix (diagonal d,
// off-diagonal e) by the implicit QL method with Wilkinson's shift. Sorted
// increasing; vectors in columns of z (row-major, order q). False when it
// does not converge.
bool tridiagonal_eigen(std::vector<double> d, std::vector<double> e, std::vector<double> &values,
                       std::vector<double> &z)
{
    const int q = static_cast<int>(d.size());
    e.resize(q, 0.0);
    // The vectors are kept in rows while the rotations run: a rotation then
    // combines two contiguous rows.
    std::vector<double> rows(static_cast<std::size_t>(q) * q, 0.0);
    for (int i = 0; i < q; ++i) rows[static_cast<std::size_t>(i) * q + i] = 1;
    for (int l = 0; l < q; ++l) {
        for (int iteration = 0;; ++iteration) {
            int m = l;
            while (m < q - 1 && std::fabs(e[m]) > std::numeric_limits<double>::epsilon() * (std::fabs(d[m]) + std::fabs(d[m + 1])))
                ++m;
            if (m == l) break;
            if (iteration == 60) return false;
            double g = (d[l + 1] - d[l]) / (2 * e[l]);
            double r = std::sqrt(g * g + 1);
            g = d[m] - d[l] + e[l] / (g + std::copysign(r, g));
            double s = 1, c = 1, p = 0;
            int i = m - 1;
            for (; i >= l; --i) {
                const double f = s * e[i], b = c * e[i];
                r = std::sqrt(f * f + g * g);
                e[i + 1] = r;
                if (r == 0) {
                    d[i + 1] -= p;
                    e[m] = 0;
                    break;
                }
                s = f / r;
                c = g / r;
                g = d[i + 1] - p;
                r = (d[i] - g) * s + 2 * c * b;
                p = s * r;
                d[i + 1] = g + p;
                g = c * r - b;
                double *BOREFLEX_RESTRICT zi = &rows[static_cast<std::size_t>(i) * q];
                double *BOREFLEX_RESTRICT zj = zi + q;
                for (int k = 0; k < q; ++k) {
                    const double t = zj[k];
                    zj[k] = s * zi[k] + c * t;
                    zi[k] = c * zi[k] - s * t;
                }
            }
            if (r == 0 && i >= l) continue;
            d[l] -= p;
            e[l] = g;
            e[m] = 0;
        }
    }
    std::vector<int> order(q);
    for (int i = 0; i < q; ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](int i, int j) { return d[i] < d[j]; });
    values.resize(q);
    z.resize(rows.size());
    for (int c = 0; c < q; ++c) {
        values[c] = d[order[c]];
        for (int k = 0; k < q; ++k) z[static_cast<std::size_t>(k) * q + c] = rows[static_cast<std::size_t>(order[c]) * q + k];
    }
    return true;
}

// Eigenvalues and vectors of a symmetric matrix a (order q, row-major, both
// triangles), for all of them at once: Householder's reduction to a
// tridiagonal matrix, whose reflections are gathered in q, then QL. Sorted
// increasing; vectors in columns. False when QL does not converge.
bool symmetric_eigen(std::vector<double> a, int q, std::vector<double> &values, std::vector<double> &vectors)
{
    auto A = [&](int i, int j) -> double & { return a[static_cast<std::size_t>(i) * q + j]; };
    std::vector<double> reflections(static_cast<std::size_t>(q) * q, 0.0);  // Q, row-major
    for (int i = 0; i < q; ++i) reflections[static_cast<std::size_t>(i) * q + i] = 1;
    std::vector<double> v(q), p(q);
    for (int k = 0; k + 2 < q; ++k) {
        // The reflection I - beta v v' taking column k below the diagonal to
        // a multiple of its first unit vector.
        double norm = 0;
        for (int i = k + 1; i < q; ++i) norm += A(i, k) * A(i, k);
        norm = std::sqrt(norm);
        if (norm == 0) continue;
        const double alpha = A(k + 1, k) > 0 ? -norm : norm;
        std::fill(v.begin(), v.end(), 0.0);
        for (int i = k + 1; i < q; ++i) v[i] = A(i, k);
        v[k + 1] -= alpha;
        double vv = 0;
        for (int i = k + 1; i < q; ++i) vv += v[i] * v[i];
        if (vv == 0) continue;
        const double beta = 2 / vv;
        // A := H A H as a rank-two update: p = beta A v, w = p - (beta/2)(p'v) v.
        for (int i = k; i < q; ++i) {
            double sum = 0;
            for (int j = k + 1; j < q; ++j) sum += A(i, j) * v[j];
            p[i] = beta * sum;
        }
        double pv = 0;
        for (int i = k + 1; i < q; ++i) pv += p[i] * v[i];
        for (int i = k; i < q; ++i) p[i] -= beta / 2 * pv * v[i];
        for (int i = k; i < q; ++i)
            for (int j = k; j < q; ++j) A(i, j) -= v[i] * p[j] + p[i] * v[j];
        // Q := Q H.
        for (int i = 0; i < q; ++i) {
            double *row = &reflections[static_cast<std::size_t>(i) * q];
            double sum = 0;
            for (int j = k + 1; j < q; ++j) sum += row[j] * v[j];
            sum *= beta;
            for (int j = k + 1; j < q; ++j) row[j] -= sum * v[j];
        }
    }
    std::vector<double> d(q), e(q > 0 ? q - 1 : 0), z;
    for (int i = 0; i < q; ++i) d[i] = A(i, i);
    for (int i = 0; i + 1 < q; ++i) e[i] = 0.5 * (A(i + 1, i) + A(i, i + 1));
    if (!tridiagonal_eigen(d, e, values, z)) return false;
    vectors.assign(static_cast<std::size_t>(q) * q, 0.0);
    for (int i = 0; i < q; ++i)
        for (int k = 0; k < q; ++k) {
            const double qik = reflections[static_cast<std::size_t>(i) * q + k];
            const double *zrow = &z[static_cast<std::size_t>(k) * q];
            double *out = &vectors[static_cast<std::size_t>(i) * q];
            for (int c = 0; c < q; ++c) out[c] += qik * zrow[c];
        }
    return true;
}

// Cholesky factor, in place, of a symmetric positive definite matrix given
// by its lower triangle (row-major, order q); false when it is not definite.
bool cholesky(std::vector<double> &a, int q)
{
    auto A = [&](int i, int j) -> double & { return a[static_cast<std::size_t>(i) * q + j]; };
    for (int j = 0; j < q; ++j) {
        double d = A(j, j);
        for (int k = 0; k < j; ++k) d -= A(j, k) * A(j, k);
        if (!(d > 1e-10 * A(j, j))) return false;
        A(j, j) = std::sqrt(d);
        for (int i = j + 1; i < q; ++i) {
            double s = A(i, j);
            for (int k = 0; k < j; ++k) s -= A(i, k) * A(j, k);
            A(i, j) = s / A(j, j);
        }
    }
    return true;
}

// a := L^-1 a L^-T, a symmetric and full, L from cholesky.
void reduce(std::vector<double> &a, const std::vector<double> &l, int q)
{
    auto A = [&](int i, int j) -> double & { return a[static_cast<std::size_t>(i) * q + j]; };
    auto L = [&](int i, int j) { return l[static_cast<std::size_t>(i) * q + j]; };
    for (int c = 0; c < q; ++c)  // columns: L^-1 a
        for (int i = 0; i < q; ++i) {
            double s = A(i, c);
            for (int k = 0; k < i; ++k) s -= L(i, k) * A(k, c);
            A(i, c) = s / L(i, i);
        }
    for (int r = 0; r < q; ++r)  // rows: (L^-1 a) L^-T
        for (int j = 0; j < q; ++j) {
            double s = A(r, j);
            for (int k = 0; k < j; ++k) s -= L(j, k) * A(r, k);
            A(r, j) = s / L(j, j);
        }
    for (int i = 0; i < q; ++i)
        for (int j = 0; j < i; ++j) A(i, j) = A(j, i) = 0.5 * (A(i, j) + A(j, i));
}

// v := L^-T v, column by column: the Ritz vectors' coefficients.
void back_substitute(const std::vector<double> &l, std::vector<double> &v, int q)
{
    auto L = [&](int i, int j) { return l[static_cast<std::size_t>(i) * q + j]; };
    for (int c = 0; c < q; ++c)
        for (int i = q - 1; i >= 0; --i) {
            double s = v[static_cast<std::size_t>(i) * q + c];
            for (int k = i + 1; k < q; ++k) s -= L(k, i) * v[static_cast<std::size_t>(k) * q + c];
            v[static_cast<std::size_t>(i) * q + c] = s / L(i, i);
        }
}

// Deterministic start vectors: the same run gives the same bits.
double pseudo_random(std::uint64_t &state)
{
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(state >> 11) / 9007199254740992.0 * 2 - 1;
}

}  // namespace

int bordered_factors::factor(const bordered_matrix &k, const bordered_matrix &m, double sigma)
{
    n_ = k.n;
    rigid_ = k.rigid;
    b_ = k.half_bandwidth;
    const int width = b_ + 1;
    lower_.assign(static_cast<std::size_t>(n_) * width, 0.0);
    double scale = 0;
    for (int i = 0; i < n_; ++i) scale = std::max(scale, std::fabs(k.at_band(i, 0)) + std::fabs(sigma * m.at_band(i, 0)));
    // The envelope: a row's entries before its first nonzero stay zero in
    // the factor too. The unknowns come element by element, a node's then
    // the bubbles', so a bubble's row reaches back only to its element's
    // first node, well short of the band's edge, and the work left out is
    // about half of the band's.
    row_reach_.assign(n_, 0);
    column_reach_.assign(n_, 0);
    for (int i = 0; i < n_; ++i) {
        double *row = &lower_[static_cast<std::size_t>(i) * width];
        for (int d = 0; d <= std::min(b_, i); ++d) row[d] = k.at_band(i, d) - sigma * m.at_band(i, d);
        int reach = std::min(b_, i);
        while (reach > 0 && row[reach] == 0) --reach;
        row_reach_[i] = reach;
        for (int d = 1; d <= reach; ++d) column_reach_[i - d] = std::max(column_reach_[i - d], d);
    }
    // Column by column: each pivot's column scaled, and its outer product
    // taken from the triangle below it at once. The updates of one column
    // are independent of each other, so they run at the machine's pace
    // rather than waiting on one another.
    int negatives = 0;
    std::vector<double> ld(width);  // L(j + r, j) d(j) of the column being done
    for (int j = 0; j < n_; ++j) {
        const double pivot = lower_[static_cast<std::size_t>(j) * width] =
            nudged(lower_[static_cast<std::size_t>(j) * width], scale);
        if (pivot < 0) ++negatives;
        const int top = column_reach_[j];
        for (int r = 1; r <= top; ++r) {
            double &entry = lower_[static_cast<std::size_t>(j + r) * width + r];
            ld[r] = entry;
            entry /= pivot;
        }
        const double *BOREFLEX_RESTRICT column = ld.data();
        for (int r = 1; r <= top; ++r) {
            double *BOREFLEX_RESTRICT row = &lower_[static_cast<std::size_t>(j + r) * width];  // row[r - s] = A(j + r, j + s)
            const double l = row[r];
            for (int s = 1; s <= r; ++s) row[r - s] -= l * column[s];
        }
    }
    // The border: its coupling through the band's inverse, and the Schur
    // complement of the band, whose pivots count with the band's.
    border_column_.assign(static_cast<std::size_t>(n_) * rigid_, 0.0);
    coupled_.assign(border_column_.size(), 0.0);
    std::vector<double> column(n_);
    for (int r = 0; r < rigid_; ++r) {
        for (int i = 0; i < n_; ++i) {
            const std::size_t at = static_cast<std::size_t>(i) * rigid_ + r;
            column[i] = border_column_[at] = k.border[at] - sigma * m.border[at];
        }
        solve_band(column.data());
        for (int i = 0; i < n_; ++i) coupled_[static_cast<std::size_t>(i) * rigid_ + r] = column[i];
    }
    for (int r = 0; r < rigid_; ++r)
        for (int s = 0; s < rigid_; ++s) {
            border_[r][s] = k.corner[r][s] - sigma * m.corner[r][s];
            double product = 0;
            for (int i = 0; i < n_; ++i)
                product += border_column_[static_cast<std::size_t>(i) * rigid_ + r] * coupled_[static_cast<std::size_t>(i) * rigid_ + s];
            schur_[r][s] = border_[r][s] - product;
        }
    const double corner_scale = std::fabs(border_[0][0]) + (rigid_ > 1 ? std::fabs(border_[1][1]) : 0) + 1e-300;
    if (rigid_ >= 1) {
        schur_[0][0] = nudged(schur_[0][0], corner_scale);
        if (schur_[0][0] < 0) ++negatives;
    }
    if (rigid_ == 2) {
        const double l = schur_[1][0] / schur_[0][0];
        schur_[1][0] = l;
        schur_[1][1] = nudged(schur_[1][1] - l * l * schur_[0][0], corner_scale);
        if (schur_[1][1] < 0) ++negatives;
    }
    return negatives;
}

void bordered_factors::solve_band(double *x) const
{
    const int width = b_ + 1;
    for (int j = 0; j < n_; ++j) {
        const double xj = x[j];
        for (int r = 1, top = column_reach_[j]; r <= top; ++r)
            x[j + r] -= lower_[static_cast<std::size_t>(j + r) * width + r] * xj;
    }
    for (int i = 0; i < n_; ++i) x[i] /= lower_[static_cast<std::size_t>(i) * width];
    for (int i = n_ - 1; i >= 0; --i) {
        const double *row = &lower_[static_cast<std::size_t>(i) * width];
        const double xi = x[i];
        for (int d = 1, top = row_reach_[i]; d <= top; ++d) x[i - d] -= row[d] * xi;
    }
}

void bordered_factors::solve(double *x) const
{
    solve_band(x);
    if (rigid_ == 0) return;
    double g[2] = {0, 0};
    for (int r = 0; r < rigid_; ++r) {
        g[r] = x[n_ + r];
        for (int i = 0; i < n_; ++i) g[r] -= border_column_[static_cast<std::size_t>(i) * rigid_ + r] * x[i];
    }
    // The Schur complement's L D L'.
    if (rigid_ == 2) g[1] -= schur_[1][0] * g[0];
    g[0] /= schur_[0][0];
    if (rigid_ == 2) {
        g[1] /= schur_[1][1];
        g[0] -= schur_[1][0] * g[1];
    }
    for (int r = 0; r < rigid_; ++r) {
        x[n_ + r] = g[r];
        for (int i = 0; i < n_; ++i) x[i] -= coupled_[static_cast<std::size_t>(i) * rigid_ + r] * g[r];
    }
}

namespace {

// Subspace iteration: the fallback when Lanczos cannot prove its modes.
std::vector<eigenpair> subspace_iteration(const bordered_matrix &k, const bordered_matrix &m, int count,
                                          const bordered_factors &shifted)
{
    const int n = k.size();

    int block = std::min(n, count + 3);
    std::vector<double> x(static_cast<std::size_t>(n) * block), y(x.size()), mx(x.size()), kx(x.size()), mxx(x.size());
    bool have_mxx = false;  // mxx holds M x
    std::uint64_t state = 0x2545F4914F6CDD1DULL;
    auto column = [&](std::vector<double> &v, int c) { return &v[static_cast<std::size_t>(c) * n]; };
    for (int c = 0; c < block; ++c)
        for (int i = 0; i < n; ++i) column(x, c)[i] = pseudo_random(state);
    for (int r = 0; r < k.rigid && r < block; ++r)  // the rigid unknowns, each a start vector of its own
        for (int i = 0; i < n; ++i) column(x, r)[i] = i == k.n + r ? 1 : 0.01 * column(x, r)[i];

    std::vector<double> previous(count, std::numeric_limits<double>::quiet_NaN()), values, vectors;
    std::vector<double> projected(static_cast<std::size_t>(block) * block), gram(projected.size());
    int restarts = 0;
    constexpr int MOST_ITERATIONS = 200;
    for (int iteration = 0;; ++iteration) {
        if (iteration == MOST_ITERATIONS)
            throw invalid_barrel("the eigenvalue search did not settle: no finite frequency was found");
        // y = (K - sigma M)^-1 M x, each scaled to M-norm 1.
        if (!have_mxx)
            for (int c = 0; c < block; ++c) m.multiply(column(x, c), column(mxx, c));
        have_mxx = true;
        for (int c = 0; c < block; ++c) {
            std::copy(column(mxx, c), column(mxx, c) + n, column(y, c));
            shifted.solve(column(y, c));
            m.multiply(column(y, c), column(mx, c));
            const double norm = std::sqrt(dot(column(mx, c), column(y, c), n));
            if (!(norm > 0 && std::isfinite(norm)))
                throw invalid_barrel("the model's numbers are out of range: no finite frequency was found");
            for (int i = 0; i < n; ++i) column(y, c)[i] /= norm, column(mx, c)[i] /= norm;
            k.multiply(column(y, c), column(kx, c));
        }
        // The Rayleigh-Ritz problem of the block: with M's projection
        // L L', the Ritz values are the eigenvalues of L^-1 (y'Ky) L^-T.
        for (int i = 0; i < block; ++i)
            for (int j = 0; j <= i; ++j) {
                gram[static_cast<std::size_t>(i) * block + j] = dot(column(y, i), column(mx, j), n);
                projected[static_cast<std::size_t>(i) * block + j] = projected[static_cast<std::size_t>(j) * block + i] =
                    0.5 * (dot(column(y, i), column(kx, j), n) + dot(column(y, j), column(kx, i), n));
            }
        if (!cholesky(gram, block)) {
            // Nearly dependent vectors, as the first iterations give: made
            // M-orthonormal one by one instead (Gram-Schmidt, twice), a lost
            // one replaced by a fresh vector.
            for (int c = 0; c < block; ++c) {
                for (int pass = 0; pass < 2; ++pass) {
                    m.multiply(column(y, c), column(mx, c));
                    for (int d = 0; d < c; ++d) {
                        const double projection = dot(column(mx, c), column(y, d), n);
                        for (int i = 0; i < n; ++i) column(y, c)[i] -= projection * column(y, d)[i];
                    }
                }
                m.multiply(column(y, c), column(mx, c));
                const double norm = std::sqrt(dot(column(mx, c), column(y, c), n));
                if (!(norm > 1e-10)) {
                    if (++restarts > 4 * block)
                        throw invalid_barrel("the eigenvalue search did not settle: no finite frequency was found");
                    for (int i = 0; i < n; ++i) column(y, c)[i] = pseudo_random(state);
                    --c;
                    continue;
                }
                for (int i = 0; i < n; ++i) column(y, c)[i] /= norm, column(mx, c)[i] /= norm;
            }
            for (int c = 0; c < block; ++c) k.multiply(column(y, c), column(kx, c));
            for (int i = 0; i < block; ++i)
                for (int j = 0; j <= i; ++j) {
                    gram[static_cast<std::size_t>(i) * block + j] = i == j ? 1 : 0;
                    projected[static_cast<std::size_t>(i) * block + j] = projected[static_cast<std::size_t>(j) * block + i] =
                        0.5 * (dot(column(y, i), column(kx, j), n) + dot(column(y, j), column(kx, i), n));
                }
            cholesky(gram, block);
        }
        reduce(projected, gram, block);
        jacobi_eigen(projected, block, values, vectors);
        back_substitute(gram, vectors, block);
        // The Ritz vectors, and M times them from M times the block.
        for (int c = 0; c < block; ++c)
            for (int i = 0; i < n; ++i) {
                double sum = 0, msum = 0;
                for (int d = 0; d < block; ++d) {
                    const double v = vectors[static_cast<std::size_t>(d) * block + c];
                    sum += column(y, d)[i] * v;
                    msum += column(mx, d)[i] * v;
                }
                column(x, c)[i] = sum;
                column(mxx, c)[i] = msum;
            }
        for (double v : values)
            if (!std::isfinite(v)) throw invalid_barrel("the model's numbers are out of range: no finite frequency was found");
        // Values far below the block's top are settled relative to
        // themselves, a rigid motion's zero relative to the top. Rounding
        // in the products with K leaves some noise on fine meshes: after a
        // few iterations a change at that level is settled too.
        bool settled = iteration >= 2;
        const double top = std::fabs(values[count - 1]), tolerance = iteration < 10 ? 1e-11 : 1e-9;
        for (int i = 0; i < count; ++i) {
            const double change = std::fabs(values[i] - previous[i]);
            settled = settled && change <= tolerance * std::max(std::fabs(values[i]), 1e-12 * top);
            previous[i] = values[i];
        }
        if (!settled) continue;

        // No mode below the last one may have been missed: the inertia of
        // K - mu M just above it counts the eigenvalues below.
        const double mu = values[count - 1] + 1e-9 * std::fabs(values[count - 1]);
        int below = 0;
        for (double v : values) below += v < mu;
        bordered_factors check;
        if (check.factor(k, m, mu) <= below) break;
        if (block == n) throw invalid_barrel("the eigenvalue search missed a mode");
        // A mode outside the block: a bigger block, and more iterations.
        const int bigger = std::min(n, 2 * block);
        x.resize(static_cast<std::size_t>(n) * bigger);
        for (int c = block; c < bigger; ++c)
            for (int i = 0; i < n; ++i) column(x, c)[i] = pseudo_random(state);
        block = bigger;
        y.resize(x.size());
        mx.resize(x.size());
        mxx.resize(x.size());
        have_mxx = false;
        kx.resize(x.size());
        projected.resize(static_cast<std::size_t>(block) * block);
        gram.resize(projected.size());
        std::fill(previous.begin(), previous.end(), std::numeric_limits<double>::quiet_NaN());
    }
    std::vector<eigenpair> pairs(count);
    for (int c = 0; c < count; ++c) {
        pairs[c].value = values[c];
        pairs[c].vector.assign(column(x, c), column(x, c) + n);
    }
    return pairs;
}

// The exact rigid motions: the rigid unknowns' directions that no spring
// holds (the null space of the border's corner of K), M-orthonormal.
std::vector<std::vector<double>> rigid_motions(const bordered_matrix &k, const bordered_matrix &m, int count)
{
    const int n = k.size();
    std::vector<std::vector<double>> motions;
    if (count == 0) return motions;
    std::vector<std::array<double, 2>> directions;
    if (count >= k.rigid) {
        for (int r = 0; r < k.rigid; ++r) directions.push_back({r == 0 ? 1.0 : 0.0, r == 1 ? 1.0 : 0.0});
    } else {  // one of two: the corner has rank one
        const double a = k.corner[0][0], b = k.corner[0][1], d = k.corner[1][1];
        directions.push_back(std::fabs(a) >= std::fabs(d) ? std::array<double, 2>{-b, a} : std::array<double, 2>{d, -b});
    }
    std::vector<double> mv(n);
    for (const auto &dir : directions) {
        std::vector<double> v(n, 0.0);
        for (int r = 0; r < k.rigid; ++r) v[k.n + r] = dir[r];
        for (const auto &u : motions) {
            m.multiply(u.data(), mv.data());
            const double h = dot(mv.data(), v.data(), n);
            for (int i = 0; i < n; ++i) v[i] -= h * u[i];
        }
        m.multiply(v.data(), mv.data());
        const double norm = std::sqrt(dot(mv.data(), v.data(), n));
        for (double &value : v) value /= norm;
        motions.push_back(std::move(v));
    }
    return motions;
}

// What Lanczos settles: the operator's largest Ritz values, largest first,
// with their vectors and (when asked for) M times them. No values when it
// could not settle them.
struct ritz_pairs {
    std::vector<double> values;
    std::vector<std::vector<double>> vectors, metric_vectors;
};

// Lanczos on an operator S, self-adjoint in the inner product of M, for its
// wanted largest eigenvalues: metric(x, y) sets y = M x, apply(x) turns
// M q into S q in place (for S = (K - sigma M)^-1 M, one solve). Every
// vector is kept M-orthogonal to all before it and to the motions given,
// M-orthonormal themselves. Nothing when it cannot settle the values in as
// many steps as unknowns.
ritz_pairs lanczos(int n, int wanted, const std::function<void(const double *, double *)> &metric,
                   const std::function<void(double *)> &apply, const std::vector<std::vector<double>> &motions,
                   bool with_metric_vectors)
{
    std::vector<std::vector<double>> m_motions;
    for (const auto &u : motions) {
        std::vector<double> mu(n);
        metric(u.data(), mu.data());
        m_motions.push_back(std::move(mu));
    }
    const int most = n - static_cast<int>(motions.size());
    if (wanted <= 0 || wanted > most) return {};
    // The basis and M times it, vector after vector in one array each.
    std::vector<double> q, mq;
    int size = 0;  // vectors in the basis
    auto basis = [&](int i) { return &q[static_cast<std::size_t>(i) * n]; };
    auto m_basis = [&](int i) { return &mq[static_cast<std::size_t>(i) * n]; };
    std::vector<double> alpha, beta;
    std::uint64_t state = 0x9E3779B97F4A7C15ULL;
    // Classical Gram-Schmidt: the projections of one pass are independent
    // of each other. A vector of its own takes two passes, the second
    // mending what rounding left of the first; a Lanczos step has lost most
    // of its old directions to the three-term recurrence already, and one
    // pass leaves it orthogonal to rounding.
    std::vector<double> projections;
    auto orthogonalise = [&](std::vector<double> &w, int passes) {
        for (int pass = 0; pass < passes; ++pass) {
            projections.clear();
            for (int i = 0; i < size; ++i) projections.push_back(dot(w.data(), m_basis(i), n));
            for (const auto &v : m_motions) projections.push_back(dot(w.data(), v.data(), n));
            for (int i = 0; i < size; ++i) {
                const double *v = basis(i);
                for (int j = 0; j < n; ++j) w[j] -= projections[i] * v[j];
            }
            for (std::size_t i = 0; i < motions.size(); ++i)
                for (int j = 0; j < n; ++j) w[j] -= projections[size + i] * motions[i][j];
        }
    };
    // Adds w, M-normalised, to the basis; false when nothing of it is left.
    std::vector<double> mw(n);
    auto push = [&](std::vector<double> &w, double reference) {
        metric(w.data(), mw.data());
        const double norm = std::sqrt(std::max(dot(w.data(), mw.data(), n), 0.0));
        if (!(norm > 1e-12 * reference)) return 0.0;
        for (int j = 0; j < n; ++j) w[j] /= norm, mw[j] /= norm;
        q.insert(q.end(), w.begin(), w.end());
        mq.insert(mq.end(), mw.begin(), mw.end());
        ++size;
        return norm;
    };
    int steps = std::min(most, 2 * wanted + 4);
    q.reserve(static_cast<std::size_t>(steps + 1) * n);
    mq.reserve(q.capacity());
    std::vector<double> w(n);
    for (int j = 0; j < n; ++j) w[j] = pseudo_random(state);
    orthogonalise(w, 2);
    if (!push(w, 0)) return {};
    std::vector<double> values, vectors;
    for (int j = 0;; ++j) {
        std::copy(m_basis(j), m_basis(j) + n, w.begin());
        apply(w.data());
        alpha.push_back(dot(w.data(), m_basis(j), n));
        const double *now = basis(j), *before = j > 0 ? basis(j - 1) : nullptr;
        for (int i = 0; i < n; ++i) w[i] -= alpha[j] * now[i] + (j > 0 ? beta[j - 1] * before[i] : 0.0);
        orthogonalise(w, 1);
        const int steps_done = j + 1;
        bool done = steps_done == most;
        double next = 0;
        if (!done) {
            const double reference = std::fabs(alpha[j]);
            next = push(w, reference);
            if (next == 0) {
                // An invariant subspace: a fresh start, orthogonal to it.
                for (int i = 0; i < n; ++i) w[i] = pseudo_random(state);
                orthogonalise(w, 2);
                if (!push(w, 0)) return {};
            }
            beta.push_back(next);
        }
        if (steps_done < steps && !done) continue;
        // The tridiagonal matrix's eigenpairs; the largest are the ones
        // wanted. Settled when each residual, |beta s_last|, is small.
        const int order = steps_done;
        if (!tridiagonal_eigen(std::vector<double>(alpha.begin(), alpha.begin() + order),
                               std::vector<double>(beta.begin(), beta.begin() + (order - 1)), values, vectors))
            return {};
        bool settled = true;
        for (int c = order - 1; c >= order - wanted && c >= 0; --c)
            settled = settled && std::fabs(next * vectors[static_cast<std::size_t>(order - 1) * order + c]) <= 1e-11 * std::fabs(values[c]);
        if (order < wanted) settled = false;
        if (!settled && !done) {
            steps += 2;
            continue;
        }
        if (!settled) return {};
        ritz_pairs ritz;
        for (int c = order - 1; c >= order - wanted; --c) {
            ritz.values.push_back(values[c]);
            for (const bool metric_side : {false, true}) {
                if (metric_side && !with_metric_vectors) continue;
                std::vector<double> v(n, 0.0);
                for (int i = 0; i < order; ++i) {
                    const double s = vectors[static_cast<std::size_t>(i) * order + c];
                    const double *b = metric_side ? m_basis(i) : basis(i);
                    for (int l = 0; l < n; ++l) v[l] += s * b[l];
                }
                (metric_side ? ritz.metric_vectors : ritz.vectors).push_back(std::move(v));
            }
        }
        return ritz;
    }
}

}  // namespace

std::vector<eigenpair> lowest_eigenpairs(const bordered_matrix &k, const bordered_matrix &m, int count, int rigid)
{
    const int n = k.size();
    if (count > n)
        throw invalid_barrel("the mesh holds fewer modes than were asked for: give more --elements or a higher "
                             "--degree, or leave them to the program");
    // The shift: just below zero on the scale of the barrel's own
    // stiffness, so that K - sigma M is definite even with rigid motions.
    double scale = std::numeric_limits<double>::infinity();
    for (int i = 0; i < k.n; ++i)
        if (k.at_band(i, 0) > 0 && m.at_band(i, 0) > 0) scale = std::min(scale, k.at_band(i, 0) / m.at_band(i, 0));
    if (!std::isfinite(scale)) scale = 1;
    const double sigma = -1e-4 * scale;
    bordered_factors shifted;
    shifted.factor(k, m, sigma);

    // Lanczos first; its modes proven by the inertia of K - mu M just above
    // the last, which counts the eigenvalues below it.
    const std::vector<std::vector<double>> motions = rigid_motions(k, m, rigid);
    const ritz_pairs ritz = lanczos(
        n, count - rigid, [&](const double *x, double *y) { m.multiply(x, y); },
        [&](double *x) { shifted.solve(x); }, motions, k.rigid != 0);
    if (!ritz.values.empty()) {
        std::vector<eigenpair> pairs;
        for (const auto &u : motions) pairs.push_back({0.0, u});
        bool finite = true;
        std::vector<double> kx(n);
        for (std::size_t c = 0; c < ritz.values.size(); ++c) {
            // Held firmly, the barrel has no value near zero, and the Ritz
            // value itself is exact to rounding; free to move, a mode on
            // soft springs is taken from its energy in K, which a rigid
            // motion does not reach.
            const std::vector<double> &z = ritz.vectors[c];
            double value = sigma + 1 / ritz.values[c];
            if (k.rigid != 0) {
                k.multiply(z.data(), kx.data());
                value = dot(z.data(), kx.data(), n) / dot(z.data(), ritz.metric_vectors[c].data(), n);
            }
            finite = finite && std::isfinite(value);
            pairs.push_back({value, z});
        }
        std::sort(pairs.begin() + rigid, pairs.end(), [](const eigenpair &a, const eigenpair &b) { return a.value < b.value; });
        if (finite) {
            const double last = pairs.back().value, mu = last + 1e-9 * std::fabs(last);
            bordered_factors check;
            if (check.factor(k, m, mu) == count) return pairs;
        }
    }
    return subspace_iteration(k, m, count, shifted);
}

bool modal_base::build(const bordered_matrix &k, const bordered_matrix &m)
{
    n_ = 0;
    const int n = k.n;
    if (k.rigid != 0 || n == 0) return false;
    std::vector<double> stiffness(static_cast<std::size_t>(n) * n, 0.0), mass(stiffness.size(), 0.0);
    for (int i = 0; i < n; ++i)
        for (int d = 0; d <= std::min(i, k.half_bandwidth); ++d) {
            stiffness[static_cast<std::size_t>(i) * n + i - d] = k.at_band(i, d);
            mass[static_cast<std::size_t>(i) * n + i - d] = mass[static_cast<std::size_t>(i - d) * n + i] = m.at_band(i, d);
        }
    // K = L L', then the eigenpairs of L^-1 M L^-T: its largest eigenvalues,
    // the lowest modes, come out accurate relative to themselves.
    if (!cholesky(stiffness, n)) return false;
    reduce(mass, stiffness, n);
    std::vector<double> values, vectors;
    if (!symmetric_eigen(std::move(mass), n, values, vectors)) return false;
    back_substitute(stiffness, vectors, n);
    for (double v : vectors)
        if (!std::isfinite(v)) return false;
    nu_.assign(values.rbegin(), values.rend());
    psi_.resize(vectors.size());
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) psi_[static_cast<std::size_t>(j) * n + i] = vectors[static_cast<std::size_t>(j) * n + (n - 1 - i)];
    n_ = n;
    return true;
}

std::vector<eigenpair> modal_base::lowest_with(const std::vector<std::vector<double>> &added, int count,
                                               bool vectors) const
{
    const int n = n_, r = static_cast<int>(added.size());
    if (count > n) return {};
    // W' = U' Psi, row by row, from the entries of each u that are not zero.
    std::vector<double> w(static_cast<std::size_t>(r) * n, 0.0);
    for (int k = 0; k < r; ++k) {
        double *row = &w[static_cast<std::size_t>(k) * n];
        for (int j = 0; j < n; ++j) {
            const double u = added[k][j];
            if (u == 0) continue;
            const double *psi = &psi_[static_cast<std::size_t>(j) * n];
            for (int i = 0; i < n; ++i) row[i] += u * psi[i];
        }
        for (int i = 0; i < n; ++i)
            if (!std::isfinite(row[i])) return {};
    }
    std::vector<double> projections(r);
    const ritz_pairs ritz = lanczos(
        n, count, [n](const double *x, double *y) { std::copy(x, x + n, y); },
        [&](double *x) {
            for (int k = 0; k < r; ++k) projections[k] = dot(&w[static_cast<std::size_t>(k) * n], x, n);
            for (int i = 0; i < n; ++i) x[i] *= nu_[i];
            for (int k = 0; k < r; ++k)
                for (int i = 0; i < n; ++i) x[i] += projections[k] * w[static_cast<std::size_t>(k) * n + i];
        },
        {}, false);
    if (ritz.values.empty()) return {};
    for (double v : ritz.values)
        if (!(std::isfinite(v) && v > 0)) return {};
    // The proof: exactly count eigenvalues of N + W W' above the last
    // value's (taken a hair below it).
    const double last = 1 / ritz.values.back(), below = 1 / (last + 1e-9 * last);
    int above = 0;
    for (double nu : nu_) above += nu > below;
    if (r > 0) {
        std::vector<double> small(static_cast<std::size_t>(r) * r, 0.0), values, unused;
        for (int k = 0; k < r; ++k)
            for (int l = 0; l <= k; ++l) {
                double sum = k == l ? 1 : 0;
                for (int i = 0; i < n; ++i)
                    sum += w[static_cast<std::size_t>(k) * n + i] * w[static_cast<std::size_t>(l) * n + i] / (nu_[i] - below);
                if (!std::isfinite(sum)) return {};
                small[static_cast<std::size_t>(k) * r + l] = small[static_cast<std::size_t>(l) * r + k] = sum;
            }
        jacobi_eigen(small, r, values, unused);
        for (double v : values) above += v < 0;
    }
    if (above != count) return {};
    std::vector<eigenpair> pairs;
    for (int c = 0; c < count; ++c) {
        eigenpair p{1 / ritz.values[c], {}};
        if (vectors) {
            // z = Psi y, y of unit length: z' (M + U U') z = nu, so z / sqrt(nu).
            const std::vector<double> &y = ritz.vectors[c];
            const double scale = 1 / std::sqrt(ritz.values[c]);
            p.vector.resize(n);
            for (int j = 0; j < n; ++j) p.vector[j] = scale * dot(&psi_[static_cast<std::size_t>(j) * n], y.data(), n);
        }
        pairs.push_back(std::move(p));
    }
    return pairs;
}

}  // namespace analysis

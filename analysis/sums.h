// Sums of products for the engine's small dense and band kernels.
#pragma once

// Pointers that the compiler may take as not overlapping any other: all
// three compilers the project is built with spell it so.
#define BOREFLEX_RESTRICT __restrict

namespace analysis {

// Sums of products in four interleaved parts: the additions of one part do
// not wait on the others', which keeps these latency-bound loops busy, and
// the order is fixed, so that the same input gives the same bits.
inline double dot(const double *x, const double *y, int n)
{
    double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        s0 += x[i] * y[i];
        s1 += x[i + 1] * y[i + 1];
        s2 += x[i + 2] * y[i + 2];
        s3 += x[i + 3] * y[i + 3];
    }
    for (; i < n; ++i) s0 += x[i] * y[i];
    return (s0 + s1) + (s2 + s3);
}

// The same along a band row: sum over d = 1..count of row[d] x[-d].
inline double dot_backwards(const double *row, const double *x, int count)
{
    double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
    int d = 1;
    for (; d + 3 <= count; d += 4) {
        s0 += row[d] * x[-d];
        s1 += row[d + 1] * x[-d - 1];
        s2 += row[d + 2] * x[-d - 2];
        s3 += row[d + 3] * x[-d - 3];
    }
    for (; d <= count; ++d) s0 += row[d] * x[-d];
    return (s0 + s1) + (s2 + s3);
}

}  // namespace analysis

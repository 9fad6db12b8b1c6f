// The elementary functions the engine needs, from the four basic operations,
// the square root and exact scalings by powers of two alone. The C
// libraries' own (glibc, musl in the browser, Windows') differ in their last
// bits from one another, and every number downstream would with them; these
// give the same bits everywhere, within an ulp or two of the true values.
#pragma once

#include <cmath>
#include <limits>

namespace analysis {

// ln 2 and pi / 2 in two parts, the first with trailing zero bits, so that
// small multiples of it are exact (fdlibm's splitting).
constexpr double LN2_HIGH = 6.93147180369123816490e-01, LN2_LOW = 1.90821492927058770002e-10;
constexpr double HALF_PI_HIGH = 1.57079632673412561417e+00, HALF_PI_LOW = 6.07710050650619224932e-11;

// e^x: x = k ln 2 + r with |r| <= ln 2 / 2, then eighteen terms of the
// series for e^r, scaled by 2^k.
inline double portable_exp(double x)
{
    if (std::isnan(x)) return x;
    if (x > 709.8) return std::numeric_limits<double>::infinity();
    if (x < -745.2) return 0;
    const double k = std::floor(x / (LN2_HIGH + LN2_LOW) + 0.5);
    const double r = (x - k * LN2_HIGH) - k * LN2_LOW;
    double sum = 1;
    for (int n = 18; n >= 1; --n) sum = 1 + r * sum / n;
    return std::ldexp(sum, static_cast<int>(k));
}

// ln x for x > 0: x = m 2^e with m within a factor sqrt 2 of 1, and
// ln m = 2 atanh((m - 1) / (m + 1)) by its series.
inline double portable_log(double x)
{
    if (!(x > 0) || std::isinf(x)) return x == 0 ? -std::numeric_limits<double>::infinity() : (x > 0 ? x : std::numeric_limits<double>::quiet_NaN());
    int e = 0;
    double m = std::frexp(x, &e);
    if (m < 0.70710678118654752440) m *= 2, --e;
    const double s = (m - 1) / (m + 1), s2 = s * s;
    double sum = 0;
    for (int k = 29; k >= 1; k -= 2) sum = 1.0 / k + s2 * sum;
    return (e * LN2_LOW + 2 * s * sum) + e * LN2_HIGH;
}

// sin and cos: x = k pi/2 + r with |r| <= pi/4, the series of sin r and
// cos r, and the quadrant k picks between them. Arguments beyond a million
// lose the reduction's accuracy; the engine's are far below.
inline void portable_sin_cos(double x, double &sine, double &cosine)
{
    const double k = std::floor(x / (HALF_PI_HIGH + HALF_PI_LOW) + 0.5);
    const double r = (x - k * HALF_PI_HIGH) - k * HALF_PI_LOW, r2 = r * r;
    double s = 0, c = 0;
    for (int n = 25; n >= 3; n -= 2) s = (1 - s) * r2 / (n * (n - 1));
    s = r * (1 - s);
    for (int n = 24; n >= 2; n -= 2) c = (1 - c) * r2 / (n * (n - 1));
    c = 1 - c;
    switch (static_cast<long long>(k) & 3) {
    case 0: sine = s, cosine = c; break;
    case 1: sine = c, cosine = -s; break;
    case 2: sine = -s, cosine = -c; break;
    default: sine = -c, cosine = s; break;
    }
}

inline double portable_cos(double x)
{
    double s, c;
    portable_sin_cos(x, s, c);
    return c;
}

// The angle of the point (x, y) seen from the origin, in (-pi, pi]. Three
// halvings, atan(t) = 2 atan(t / (1 + sqrt(1 + t^2))), bring |t| below
// tan(pi/32) < 0.1, where eleven terms of the series leave less than
// rounding.
inline double portable_angle(double y, double x)
{
    if (y == 0 && x >= 0) return 0;
    // Folded to 0 <= t <= 1: then the angle is restored from the octant.
    const bool swapped = std::fabs(y) > std::fabs(x);
    double t = swapped ? std::fabs(x) / std::fabs(y) : std::fabs(y) / std::fabs(x);
    for (int halving = 0; halving < 3; ++halving) t = t / (1 + std::sqrt(1 + t * t));
    const double t2 = t * t;
    double sum = 0;
    for (int k = 21; k >= 1; k -= 2) sum = 1.0 / k - t2 * sum;
    double angle = 8 * t * sum;
    const double half_pi = HALF_PI_HIGH + HALF_PI_LOW;
    if (swapped) angle = half_pi - angle;
    if (x < 0) angle = 2 * half_pi - angle;
    return y < 0 ? -angle : angle;
}

}  // namespace analysis

// SPDX-License-Identifier: MIT
#pragma once

// Double-word arithmetic ("double-double"): a number held as the unevaluated sum of two
// doubles, about 106 bits, built from IEEE basic operations rounded to nearest. The exact
// error terms need every operation rounded on its own: the project compiles with
// -ffp-contract=off, and a fused a*b+c here would silently break them.
//
// The relative error bounds quoted are those proven by Joldes, Muller and Popescu, "Tight
// and rigorous error bounds for basic building blocks of double-word arithmetic", ACM TOMS
// 44(2), 2017, with u = 2^-53; they hold without underflow or overflow.

namespace motion {

/// hi + lo, with |lo| at most half an ulp of hi (hi is the sum rounded to nearest).
struct DoubleWord {
    double hi = 0;
    double lo = 0;
};

/// a + b exactly, for any a and b (Knuth's TwoSum).
inline DoubleWord twoSum(double a, double b)
{
    const double s = a + b;
    const double bb = s - a;
    return {s, (a - (s - bb)) + (b - bb)};
}

/// a + b exactly when a is 0 or |a| >= |b| (Dekker's FastTwoSum).
inline DoubleWord fastTwoSum(double a, double b)
{
    const double s = a + b;
    return {s, b - (s - a)};
}

/// a x b exactly (Dekker's product, with Veltkamp's splitting into 26-bit halves), for
/// |a|, |b| below 2^995 and a product that is zero or above 2^-969 in magnitude.
inline DoubleWord twoProduct(double a, double b)
{
    constexpr double splitter = 134217729.0; // 2^27 + 1
    const double ta = splitter * a, tb = splitter * b;
    const double ah = ta - (ta - a), bh = tb - (tb - b);
    const double al = a - ah, bl = b - bh;
    const double p = a * b;
    return {p, (((ah * bh - p) + ah * bl) + al * bh) + al * bl};
}

inline DoubleWord operator-(DoubleWord x)
{
    return {-x.hi, -x.lo};
}

/// x + y, relative error below 2u^2 (DWPlusFP).
inline DoubleWord add(DoubleWord x, double y)
{
    const DoubleWord s = twoSum(x.hi, y);
    return fastTwoSum(s.hi, x.lo + s.lo);
}

/// x + y, relative error below 3u^2 + 13u^3 (AccurateDWPlusDW).
inline DoubleWord add(DoubleWord x, DoubleWord y)
{
    const DoubleWord s = twoSum(x.hi, y.hi);
    const DoubleWord t = twoSum(x.lo, y.lo);
    const DoubleWord v = fastTwoSum(s.hi, s.lo + t.hi);
    return fastTwoSum(v.hi, t.lo + v.lo);
}

/// x y, relative error below 1.5u^2 + 4u^3 (DWTimesFP1).
inline DoubleWord mul(DoubleWord x, double y)
{
    const DoubleWord c = twoProduct(x.hi, y);
    const DoubleWord t = fastTwoSum(c.hi, x.lo * y);
    return fastTwoSum(t.hi, t.lo + c.lo);
}

/// x / y, relative error below 4.01u^2 (DWDivFP3, bounded here more loosely than its
/// authors did): q = x.hi / y rounded leaves the remainder x.hi - q y, which is a double
/// (so computed exactly from the exact product q y) and at most u |x.hi|; adding x.lo
/// (at most u |x.hi|) and dividing by y round twice, so the low part, below 2u |x / y|,
/// is off by at most 2u of itself.
inline DoubleWord div(DoubleWord x, double y)
{
    const double q = x.hi / y;
    const DoubleWord p = twoProduct(q, y);
    const double remainder = (x.hi - p.hi) - p.lo;
    return fastTwoSum(q, (remainder + x.lo) / y);
}

} // namespace motion

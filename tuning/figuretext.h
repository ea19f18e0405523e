#pragma once

#include "motion/figures.h"

#include <string>

namespace tuning {

/// The shortest decimal text that reads back as exactly `v` ("1.201179", "0.1", "1e-07",
/// "123456789.123"): positional from 1e-4 up to 1e16, with an exponent beyond; "nan",
/// "inf" and "-inf" when not finite. Two different doubles never share a text.
std::string shortestText(double v);

/// `fraction` as a percentage, without the unit: the digits of shortestText(fraction) with
/// the decimal point moved two places, so that 0.012 reads "1.2" where 100 x 0.012 reads
/// "1.2000000000000002". Exact for every double, and as distinct as shortestText().
std::string percentText(double fraction);

/// An offset from BaseOrbit (a fraction of it) as the windows show it: a percentage with
/// its unit, "1.2 %". Files keep the fraction (see analysis/csv.h).
std::string offsetText(double fraction);

/// A ship's figures on one line, as a picture's caption shows them:
/// "MaxSpeed 9870    BaseOrbit 5000    Mass 1.201179    Agility 2.029725    Delta 1".
std::string figuresLine(const motion::ShipFigures& figures);

} // namespace tuning

#pragma once

#include "motion/figures.h"

#include <cstddef>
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

/// `v` as a user types it, for labels: the shortest round-trip digits with a bare
/// exponent ("0.5", "1e308", "1e-7", "137510"), "1e999" and "-1e999" for infinities.
std::string typedText(double v);

/// `v` to six significant figures, for a glance where a table shows it in full: "141.895",
/// "137510" (plain up to 1e15, where an exponent would only make it longer), "1.5e-7".
std::string glanceText(double v);

/// An offset (a fraction of BaseOrbit) to six figures with its unit: "141.895 %".
std::string offsetGlance(double fraction);

/// A ship's figures on one line, as a picture's caption shows them:
/// "MaxSpeed 9870    BaseOrbit 5000    Mass 1.201179    Agility 2.029725    Delta 1".
std::string figuresLine(const motion::ShipFigures& figures);

/// `text` (UTF-8) as a list or a legend shows it: whole up to `maxChars` characters, else
/// its first ones and "…". A name or note may be of any length; what is laid out on the
/// screen stays bounded, so a long one cannot stall a refresh.
std::string shownText(const std::string& text, std::size_t maxChars);

} // namespace tuning

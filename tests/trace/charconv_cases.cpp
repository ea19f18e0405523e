// Prints std::to_chars of a table of doubles and of random ones, and std::from_chars of a
// table of texts, so that two C++ libraries' conversions can be compared line by line
// (wasm_charconv.sh). Self-contained: built by g++ and by em++ without the project.
//   charconv_cases [RANDOM_COUNT]
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void print(double v)
{
    char text[400];
    *std::to_chars(text, text + sizeof text, v).ptr = '\0';
    std::puts(text);
}

// Random bits without <random>'s distributions, which differ between C++ libraries.
std::uint64_t next(std::uint64_t& state)
{
    state = state * 6364136223846793005u + 1442695040888963407u;
    return state ^ (state >> 29);
}

} // namespace

int main(int argc, char** argv)
{
    const long count = argc > 1 ? std::atol(argv[1]) : 10000;
    const double table[] = {0.0, -0.0, 1, -1, 0.1, 0.3, 2.0 / 3, 29.4, 12.4, 1e-5, 1e-4, 0.000123, 123456.0,
                            1234567.0, 1e15, 1e16, 1e17, 1e21, 1e22, 1e23, 9007199254740993.0,
                            123456789012345680000.0, 12345678901234567890.0, 5e-324, 1e-320, 1e-310,
                            2.2250738585072014e-308, 2.225073858507201e-308, 8.98846567431158e307,
                            1.7976931348623157e308, 9.5367431640625e-07, -1e300, INFINITY, -INFINITY};
    for (double v : table)
        print(v);
    // Powers of two: there the doubles below are closer than those above.
    for (int e = -1074; e <= 1023; ++e)
        print(std::ldexp(1.0, e));
    std::uint64_t state = 42;
    for (long i = 0; i < count; ++i) {
        const std::uint64_t bits = next(state);
        double v;
        std::memcpy(&v, &bits, sizeof v);
        if (!std::isnan(v))
            print(v);
    }
    // Short decimals, which have short texts of both kinds.
    for (long i = 0; i < count; ++i) {
        // One draw a statement: the order of a sum's operands is the compiler's.
        const std::string digits = std::to_string(next(state) % 100000000000000000u);
        const std::uint64_t length = 1 + next(state) % 17;
        const int exponent = static_cast<int>(next(state) % 61) - 30;
        const std::string text = digits.substr(0, length) + "e" + std::to_string(exponent);
        print(std::strtod(text.c_str(), nullptr));
    }
    const char* texts[] = {"1e-310", "1e-400", "2.4703282292062328e-324", "2.4703282292062327e-324", "1e309",
                           "0", "0.000", "-0", "5", "1.5e", "1.5e+", "12.", ".5", "1e-320", "inf", "-infinity",
                           "nan", "1.7976931348623158e308", "1.7976931348623159e308", "0e999999", "x", "-"};
    for (const char* t : texts) {
        double v = -7;
        const auto r = std::from_chars(t, t + std::strlen(t), v, std::chars_format::general);
        char text[400];
        *std::to_chars(text, text + sizeof text, v).ptr = '\0';
        // The errc's numbers are the C library's; their names are the same everywhere.
        const char* ec = r.ec == std::errc() ? "ok"
                         : r.ec == std::errc::result_out_of_range ? "out of range"
                         : r.ec == std::errc::invalid_argument ? "invalid" : "other";
        std::printf("%s -> %s, %ld read, %s\n", t, ec, static_cast<long>(r.ptr - t), text);
    }
}

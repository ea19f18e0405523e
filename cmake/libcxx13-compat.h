// SPDX-License-Identifier: MIT
// Forced into every source of the WebAssembly build (cmake/wasm32-emscripten.cmake): the
// C++17 and C++20 library parts the project uses that Debian's emscripten 3.1.6 lacks, for
// its libc++ 13 only. std::bit_cast is clang's builtin; std::jthread is the part used here,
// a thread joined when destroyed or replaced (no stop token); std::to_chars of a double
// takes its digits from fmt's Dragonbox (header-only here) and std::from_chars reads with
// the C library's strtod, which musl rounds correctly: they print and read what libstdc++'s
// do (tests/trace/wasm_charconv.sh compares them over a table of edge cases, every power of
// two and 200,000 random doubles).
#pragma once

#include <version>

#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 14000 && defined(__cplusplus)

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>
#include <type_traits>
#include <utility>

#define FMT_HEADER_ONLY
#include <fmt/format.h>

namespace std {

#if !defined(__cpp_lib_bit_cast)
template <class To, class From>
    requires(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> && is_trivially_copyable_v<From>)
constexpr To bit_cast(const From& from) noexcept
{
    return __builtin_bit_cast(To, from);
}
#endif

class jthread {
public:
    jthread() noexcept = default;
    template <class F, class... Args>
        requires(!is_same_v<remove_cvref_t<F>, jthread>)
    explicit jthread(F&& f, Args&&... args) : thread_(std::forward<F>(f), std::forward<Args>(args)...)
    {
    }
    jthread(jthread&&) noexcept = default;
    jthread& operator=(jthread&& other) noexcept
    {
        if (thread_.joinable())
            thread_.join();
        thread_ = std::move(other.thread_);
        return *this;
    }
    ~jthread()
    {
        if (thread_.joinable())
            thread_.join();
    }
    bool joinable() const noexcept { return thread_.joinable(); }
    void join() { thread_.join(); }
    void detach() { thread_.detach(); }
    thread::id get_id() const noexcept { return thread_.get_id(); }

private:
    thread thread_;
};

/// The shortest text that reads back as `v`, fixed or scientific, whichever is shorter
/// (fixed on a tie); a fixed integer is the exact value, as libstdc++ prints it.
inline to_chars_result to_chars(char* first, char* last, double v)
{
    char text[400];
    int length = 0;
    if (std::isnan(v)) {
        length = std::snprintf(text, sizeof text, "%s", std::signbit(v) ? "-nan" : "nan");
    } else if (std::isinf(v)) {
        length = std::snprintf(text, sizeof text, "%s", v < 0 ? "-inf" : "inf");
    } else if (v == 0) {
        length = std::snprintf(text, sizeof text, "%s", std::signbit(v) ? "-0" : "0");
    } else {
        // The shortest digits that read back as v, the nearest of them (fmt's Dragonbox, as
        // libstdc++'s Ryu): v is about d1.d2d3... x 10^exponent.
        const auto decimal = fmt::detail::dragonbox::to_decimal(std::fabs(v));
        char digits[24];
        const int count = std::snprintf(digits, sizeof digits, "%llu",
                                        static_cast<unsigned long long>(decimal.significand));
        const int exponent = decimal.exponent + count - 1;
        const int exponentDigits = std::abs(exponent) >= 100 ? 3 : 2;
        const int scientific = count + (count > 1 ? 1 : 0) + 2 + exponentDigits;
        const int fixed = exponent >= 0 ? (count <= exponent + 1 ? exponent + 1 : count + 1) : count + 1 - exponent;
        char* p = text;
        if (v < 0)
            *p++ = '-';
        if (fixed <= scientific) {
            if (exponent >= count - 1) {
                p += std::snprintf(p, sizeof text - 1, "%.0f", std::fabs(v));
            } else if (exponent >= 0) {
                std::memcpy(p, digits, static_cast<std::size_t>(exponent + 1));
                p += exponent + 1;
                *p++ = '.';
                std::memcpy(p, digits + exponent + 1, static_cast<std::size_t>(count - exponent - 1));
                p += count - exponent - 1;
            } else {
                *p++ = '0';
                *p++ = '.';
                for (int z = 0; z < -exponent - 1; ++z)
                    *p++ = '0';
                std::memcpy(p, digits, static_cast<std::size_t>(count));
                p += count;
            }
        } else {
            *p++ = digits[0];
            if (count > 1) {
                *p++ = '.';
                std::memcpy(p, digits + 1, static_cast<std::size_t>(count - 1));
                p += count - 1;
            }
            p += std::snprintf(p, 8, "e%c%0*d", exponent < 0 ? '-' : '+', exponentDigits, std::abs(exponent));
        }
        length = static_cast<int>(p - text);
    }
    if (last - first < length)
        return {last, errc::value_too_large};
    std::memcpy(first, text, static_cast<std::size_t>(length));
    return {first + length, errc{}};
}

/// `v` to `precision` digits in `format`, correctly rounded as the C library's printf does
/// it (musl's is exact).
inline to_chars_result to_chars(char* first, char* last, double v, chars_format format, int precision)
{
    const char* form = format == chars_format::scientific ? "%.*e" : format == chars_format::fixed ? "%.*f" : "%.*g";
    const int length = std::snprintf(nullptr, 0, form, precision, v);
    if (length < 0 || last - first < length)
        return {last, errc::value_too_large};
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    std::snprintf(text.data(), text.size(), form, precision, v);
    std::memcpy(first, text.data(), static_cast<std::size_t>(length));
    return {first + length, errc{}};
}

/// Reads a decimal double (chars_format::general's form: an optional '-', digits with an
/// optional point, an optional exponent; or inf, infinity, nan). A value beyond the
/// doubles, or one that is not 0 and rounds to 0, is out of range and leaves `value`.
inline from_chars_result from_chars(const char* first, const char* last, double& value,
                                    chars_format format = chars_format::general)
{
    (void)format;
    const char* p = first;
    if (p != last && *p == '-')
        ++p;
    const char* digitsStart = p;
    bool anyDigit = false, nonZero = false;
    while (p != last && *p >= '0' && *p <= '9') {
        anyDigit = true;
        nonZero = nonZero || *p != '0';
        ++p;
    }
    if (p != last && *p == '.') {
        ++p;
        while (p != last && *p >= '0' && *p <= '9') {
            anyDigit = true;
            nonZero = nonZero || *p != '0';
            ++p;
        }
    }
    if (!anyDigit) {
        // inf, infinity and nan, any case, through strtod, which knows them.
        const std::size_t n = static_cast<std::size_t>(last - digitsStart) < 16 ? static_cast<std::size_t>(last - digitsStart) : 15;
        char word[16] = {};
        std::memcpy(word, digitsStart, n);
        if (!(word[0] == 'i' || word[0] == 'I' || word[0] == 'n' || word[0] == 'N'))
            return {first, errc::invalid_argument};
        char* end = nullptr;
        const double read = std::strtod(word, &end);
        if (end == word)
            return {first, errc::invalid_argument};
        value = digitsStart != first ? -read : read;
        return {digitsStart + (end - word), errc{}};
    }
    if (p != last && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        if (q != last && (*q == '+' || *q == '-'))
            ++q;
        if (q != last && *q >= '0' && *q <= '9') {
            while (q != last && *q >= '0' && *q <= '9')
                ++q;
            p = q;
        }
    }
    const std::string text(first, p);
    const double read = std::strtod(text.c_str(), nullptr);
    if (std::isinf(read) || (read == 0 && nonZero))
        return {p, errc::result_out_of_range};
    value = read;
    return {p, errc{}};
}

} // namespace std

#endif

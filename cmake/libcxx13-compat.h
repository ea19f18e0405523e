// Forced into every source of the WebAssembly build (cmake/wasm32-emscripten.cmake): the
// C++17 and C++20 library parts the project uses that Debian's emscripten 3.1.6 lacks, for
// its libc++ 13 only. std::bit_cast is clang's builtin; std::jthread is the part used here,
// a thread joined when destroyed or replaced (no stop token); std::to_chars and
// std::from_chars of a double work through the C library's printf and strtod, which musl
// rounds correctly, and print and read what libstdc++'s do (tests/trace/wasm_charconv.sh
// compares them over a table of edge cases and a million random doubles).
#pragma once

#include <version>

#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 14000 && defined(__cplusplus)

#include <cerrno>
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

namespace trevalo_compat {

/// Whether `text` reads back as `v`.
inline bool readsBack(const char* text, double v)
{
    return std::strtod(text, nullptr) == v;
}

/// Writes the `precision` + 1 significant digits of `v` (finite, above 0) nearest to it, or
/// the next decimal of that length above when only that one reads back as `v` (next to a
/// power of two the doubles below are closer than those above), into `text` in printf's %e
/// form; false when neither reads back. Once true for a length, true for every longer one.
inline bool readsBackAt(double v, int precision, char* text, std::size_t size)
{
    std::snprintf(text, size, "%.*e", precision, v);
    if (readsBack(text, v))
        return true;
    char* d = std::strchr(text, 'e') - 1;
    while (d >= text && (*d == '9' || *d == '.')) {
        if (*d == '9')
            *d = '0';
        --d;
    }
    if (d < text)
        return false; // 9.99...e+N: the decimal above has another exponent, and is farther
    ++*d;
    return readsBack(text, v);
}

/// The shortest significand digits that read back as `v` (finite, above 0) and the decimal
/// exponent of the first: v is about d1.d2d3... x 10^exponent. Returns their count.
inline int shortestDigits(double v, char* digits, int& exponent)
{
    char text[40];
    int low = 0, high = 16; // 17 digits always read back
    while (low < high) {
        const int mid = (low + high) / 2;
        if (readsBackAt(v, mid, text, sizeof text))
            high = mid;
        else
            low = mid + 1;
    }
    readsBackAt(v, low, text, sizeof text);
    int count = 0;
    const char* p = text;
    for (; *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            digits[count++] = *p;
    exponent = std::atoi(p + 1);
    while (count > 1 && digits[count - 1] == '0')
        --count;
    return count;
}

} // namespace trevalo_compat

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
        char digits[20];
        int exponent = 0;
        const int count = trevalo_compat::shortestDigits(std::fabs(v), digits, exponent);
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
    std::string text(first, p);
    errno = 0;
    const double read = std::strtod(text.c_str(), nullptr);
    if (std::isinf(read) || (read == 0 && nonZero))
        return {p, errc::result_out_of_range};
    value = read;
    return {p, errc{}};
}

} // namespace std

#endif

// Checks the field text conversion against an independent oracle: the C library's
// strtod in the "C" locale, applied to the prefix the number grammar accepts (found here
// by a scanner of its own, with d/D turned into e). The two can disagree only through a
// real fault in one of them.
#include "run/fieldtext.h"

#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <string>

namespace {

locale_t cLocale()
{
    static locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
    return c;
}

bool digit(char c) { return c >= '0' && c <= '9'; }

/// The accepted prefix, rewritten for strtod; empty when the text has no number.
std::string oraclePrefix(const std::string& s, std::size_t& length)
{
    std::size_t i = 0;
    while (i < s.size() && std::strchr(" \t\n\v\f\r", s[i]) && s[i] != '\0')
        ++i;
    std::string out;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        out.push_back(s[i++]);
    std::size_t digits = 0;
    bool point = false;
    while (i < s.size() && (digit(s[i]) || (s[i] == '.' && !point))) {
        if (s[i] == '.')
            point = true;
        else
            ++digits;
        out.push_back(s[i++]);
    }
    if (digits == 0) {
        length = 0;
        return {};
    }
    if (i < s.size() && std::strchr("eEdD", s[i]) && s[i] != '\0') {
        std::size_t j = i + 1;
        std::string exp = "e";
        if (j < s.size() && (s[j] == '+' || s[j] == '-'))
            exp.push_back(s[j++]);
        if (j < s.size() && digit(s[j])) {
            while (j < s.size() && digit(s[j]))
                exp.push_back(s[j++]);
            out += exp;
            i = j;
        }
    }
    length = i;
    return out;
}

void check(const std::string& text, double got, std::size_t gotLength)
{
    std::size_t length = 0;
    const std::string prefix = oraclePrefix(text, length);
    const double expected = prefix.empty() ? 0.0 : strtod_l(prefix.c_str(), nullptr, cLocale());
    if (gotLength != length || std::memcmp(&got, &expected, sizeof got) != 0) {
        std::fprintf(stderr, "mismatch for \"%s\": got %.17g (length %zu), oracle %.17g (length %zu)\n",
                     text.c_str(), got, gotLength, expected, length);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // As bytes, with NUL ending the text the way the dialog's buffer would.
    std::string text(reinterpret_cast<const char*>(data), size);
    text = text.substr(0, text.find('\0'));
    const run::FieldNumber n8 = run::scanFieldNumber(std::string_view(text));
    check(text, n8.value, n8.length);

    // As UTF-16, where anything outside ASCII ends the number like any other stray character.
    std::u16string wide;
    std::string narrowed;
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        const char16_t c = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
        if (c == 0)
            break;
        wide.push_back(c);
        narrowed.push_back(c < 0x80 ? static_cast<char>(c) : '\x01');
    }
    const run::FieldNumber n16 = run::scanFieldNumber(std::u16string_view(wide));
    check(narrowed, n16.value, n16.length);
    return 0;
}

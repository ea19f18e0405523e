// SPDX-License-Identifier: MIT
#include "platform/console.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#elif defined(__EMSCRIPTEN__)
#include <emscripten.h>
#include <unistd.h>
#else
#include <unistd.h>
#endif

namespace platform {

bool isTerminal(std::FILE* stream)
{
#if defined(_WIN32)
    return _isatty(_fileno(stream)) != 0;
#elif defined(__EMSCRIPTEN__)
    // Emscripten's own isatty calls its standard streams terminals even when Node's are files
    // or pipes: ask Node (its file descriptors are the machine's here), on its main thread.
    return MAIN_THREAD_EM_ASM_INT(
               {
                   return typeof process !== 'undefined' && process.versions && process.versions.node
                              ? (require('tty').isatty($0) ? 1 : 0)
                              : 0;
               },
               fileno(stream)) != 0;
#else
    return isatty(fileno(stream)) != 0;
#endif
}

void setBinaryMode(std::FILE* stream)
{
#if defined(_WIN32)
    _setmode(_fileno(stream), _O_BINARY);
#else
    (void)stream;
#endif
}

std::string wellFormedText(std::string_view text)
{
    std::string out;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = byte(i);
        // The length of a well-formed sequence starting here, or 0.
        std::size_t n = c < 0x80 ? 1 : c >= 0xc2 && c <= 0xdf ? 2 : c >= 0xe0 && c <= 0xef ? 3 : c >= 0xf0 && c <= 0xf4 ? 4 : 0;
        if (n > 1) {
            // The second byte's range excludes overlong forms, surrogates and code points
            // beyond U+10FFFF; the others are plain continuation bytes.
            const unsigned char low = c == 0xe0 ? 0xa0 : c == 0xf0 ? 0x90 : 0x80;
            const unsigned char high = c == 0xed ? 0x9f : c == 0xf4 ? 0x8f : 0xbf;
            if (i + n > text.size() || byte(i + 1) < low || byte(i + 1) > high)
                n = 0;
            for (std::size_t k = 2; n && k < n; ++k)
                if ((byte(i + k) & 0xc0) != 0x80)
                    n = 0;
        }
        if (n == 0) {
            constexpr char hex[] = "0123456789abcdef";
            out += "\\x";
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
            ++i;
            continue;
        }
        out.append(text.substr(i, n));
        i += n;
    }
    return out;
}

} // namespace platform

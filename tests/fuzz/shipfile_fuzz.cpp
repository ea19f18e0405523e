// The ship and session file reader on arbitrary bytes: it must accept or say what is
// wrong on one line, and what it accepts must write and read back to the same figures,
// requirements and unknown keys.
#include "ship/shipfile.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    const auto contents = ship::parse(text, error);
    if (!contents) {
        if (error.empty() || error.find('\n') != std::string::npos)
            std::abort();
        return 0;
    }
    // JSON numbers are finite, so whatever was read can be written again.
    std::string why;
    const auto again = contents->session ? ship::writeSession(*contents->session, why)
                                         : ship::writeShip(contents->ship, why);
    if (!again)
        std::abort();
    const auto back = ship::parse(*again, why);
    if (!back || !(back->ship.figures == contents->ship.figures) || back->session.has_value() != contents->session.has_value())
        std::abort();
    if (back->session && back->session->history.size() != contents->session->history.size())
        std::abort();
    // The requirements and the keys this version does not know come back as they were read.
    if (!(back->ship.requirements == contents->ship.requirements))
        std::abort();
    if (back->session ? back->session->unknown != contents->session->unknown : back->ship.unknown != contents->ship.unknown)
        std::abort();
    return 0;
}

// SPDX-License-Identifier: MIT
#include "trace/trace.h"

namespace trace {

analysis::Sink sinkOf(std::FILE* out)
{
    return [out](std::string_view text) { return std::fwrite(text.data(), 1, text.size(), out) == text.size(); };
}

bool writeTrace(const TraceOptions& options, std::FILE* out, unsigned jobs, const platform::ThreadStarter& start)
{
    return analysis::writeTraceCsv(options.figures, options.frames, options.every, sinkOf(out), jobs, start) &&
           std::fflush(out) == 0;
}

} // namespace trace

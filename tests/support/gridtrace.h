#pragma once

#include "analysis/csv.h"
#include "analysis/grid.h"

#include <string>
#include <vector>

namespace testsupport {

/// The trevalo-trace horizon options that a summary horizon corresponds to: "" for until
/// settled (at most 1,000,000 frames), else " --frames N".
inline std::string traceHorizonOption(const analysis::Horizon& horizon)
{
    return horizon.frames ? " --frames " + std::to_string(*horizon.frames) : std::string();
}

/// The trevalo-trace command that prints analysis::gridSummaryCsv(grid, traceHorizon): the
/// axes' values as lists, the other figures as given, each in its shortest round-trip form.
inline std::string gridTraceCommand(const analysis::Grid& grid, const analysis::Horizon& traceHorizon)
{
    const auto text = [](double v) {
        char buffer[32];
        return std::string(buffer, analysis::formatDouble(buffer, buffer + sizeof buffer, v));
    };
    std::string command = "trevalo-trace --summary";
    for (int k = 0; k < motion::FigureCount; ++k) {
        const auto figure = static_cast<analysis::Figure>(k);
        const std::vector<double>* list = nullptr;
        if (grid.request.across.figure == figure)
            list = &grid.acrossValues;
        else if (grid.request.up.figure == figure)
            list = &grid.upValues;
        command += " --";
        command += motion::infoOf(figure).key;
        command += ' ';
        if (!list) {
            command += text(analysis::figureOf(grid.request.figures, figure));
            continue;
        }
        for (std::size_t i = 0; i < list->size(); ++i) {
            if (i)
                command += ',';
            command += text((*list)[i]);
        }
    }
    return command + traceHorizonOption(traceHorizon);
}

} // namespace testsupport

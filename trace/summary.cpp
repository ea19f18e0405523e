// SPDX-License-Identifier: MIT
#include "trace/trace.h"

#include "analysis/requirementcheck.h"

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace trace {

namespace {

/// A progress bar with the time left, redrawn on one line at most five times a second.
class Progress {
public:
    Progress(std::FILE* to, std::uint64_t total) : to_(to), total_(total) {}
    ~Progress()
    {
        if (to_ && drawn_)
            std::fprintf(to_, "\r%*s\r", 72, "");
    }

    void done(std::uint64_t n)
    {
        if (!to_)
            return;
        const auto now = Clock::now();
        if (now - lastDraw_ < std::chrono::milliseconds(200) && n < total_)
            return;
        lastDraw_ = now;
        drawn_ = true;
        const double elapsed = std::chrono::duration<double>(now - start_).count();
        const double part = total_ ? static_cast<double>(n) / static_cast<double>(total_) : 1.0;
        constexpr int Width = 30;
        const int filled = static_cast<int>(part * Width);
        char bar[Width + 1];
        for (int i = 0; i < Width; ++i)
            bar[i] = i < filled ? '=' : (i == filled ? '>' : ' ');
        bar[Width] = '\0';
        if (n == 0) {
            std::fprintf(to_, "\r[%s] %5.1f%%  %llu/%llu rows", bar, 100 * part, 0ull,
                         static_cast<unsigned long long>(total_));
        } else {
            const double left = elapsed * static_cast<double>(total_ - n) / static_cast<double>(n);
            std::fprintf(to_, "\r[%s] %5.1f%%  %llu/%llu rows, %.0f s left   ", bar, 100 * part,
                         static_cast<unsigned long long>(n), static_cast<unsigned long long>(total_), left);
        }
        std::fflush(to_);
    }

private:
    using Clock = std::chrono::steady_clock;
    std::FILE* to_;
    std::uint64_t total_;
    Clock::time_point start_ = Clock::now();
    Clock::time_point lastDraw_{};
    bool drawn_ = false;
};

} // namespace

analysis::Horizon summaryHorizon(const TraceOptions& options)
{
    analysis::Horizon h;
    if (options.framesGiven)
        h.frames = options.frames;
    return h;
}

bool writeSummaries(const TraceOptions& options, std::FILE* out, unsigned jobs, std::FILE* progress,
                    const platform::ThreadStarter& start)
{
    const auto rows = shardRows(options.sweep.combinations(), options.shard, options.shards);
    const std::uint64_t first = rows.first, count = rows.second - rows.first;
    Progress bar(progress, count);
    const auto figuresAt = [&](std::uint64_t i) { return options.sweep.at(first + i); };
    const auto done = [&bar](std::uint64_t n) { bar.done(n); };
    const std::function<void(std::uint64_t)> told = progress ? std::function<void(std::uint64_t)>(done) : nullptr;
    const analysis::Horizon horizon = summaryHorizon(options);
    // --require's bounds and a --ship file's own requirements each give the pass column.
    ship::Requirements requirements = options.shipRequirements;
    requirements.bounds.insert(requirements.bounds.end(), options.required.begin(), options.required.end());
    if (requirements.count() == 0)
        return analysis::writeSummaryCsv(count, figuresAt, horizon, options.shard == 1, sinkOf(out), jobs, told,
                                         start) &&
               std::fflush(out) == 0;

    // A pass column: 1 when the row's ship meets every requirement with each Delta factor.
    // A ship that fails as it is needs no run with the others.
    const std::vector<double> factors = requirements.checkedFactors();
    const auto rowAt = [&](std::uint64_t i) {
        const motion::ShipFigures figures = figuresAt(i);
        const analysis::Summary summary = analysis::analyse(figures, horizon);
        bool pass = analysis::holds(requirements, summary);
        for (std::size_t k = 1; pass && k < factors.size(); ++k)
            pass = analysis::holds(requirements,
                                   analysis::analyse(analysis::withDeltaFactor(figures, factors[k]), horizon));
        return analysis::summaryRow(summary) + (pass ? ",1" : ",0");
    };
    const std::string header = options.shard == 1 ? analysis::summaryHeader() + ",pass" : std::string();
    return analysis::writeRowsCsv(count, rowAt, header, sinkOf(out), jobs, told, start) && std::fflush(out) == 0;
}

} // namespace trace

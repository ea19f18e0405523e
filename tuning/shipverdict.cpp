#include "tuning/shipverdict.h"

#include "analysis/requirementcheck.h"
#include "ship/shipfile.h"
#include "tuning/figuretext.h"

#include <bit>
#include <cmath>

namespace tuning {

FiguresKey figuresKey(const motion::ShipFigures& f)
{
    return {std::bit_cast<std::uint64_t>(f.maxSpeed), std::bit_cast<std::uint64_t>(f.baseOrbit),
            std::bit_cast<std::uint64_t>(f.mass), std::bit_cast<std::uint64_t>(f.agility),
            std::bit_cast<std::uint64_t>(f.delta)};
}

std::string verdictWord(bool holds)
{
    return holds ? "\u2713 pass" : "\u2717 fail";
}

bool inPercent(ship::Column column)
{
    return column == ship::Column::Offset;
}

namespace {

/// An offset as the window shows it: in percent where it is finite.
std::string offsetValueText(double v)
{
    return std::isfinite(v) ? offsetText(v) : ship::numberText(v);
}

/// A value of `column` as the window shows it.
std::string valueText(ship::Column column, double v)
{
    return inPercent(column) ? offsetValueText(v) : ship::numberText(v);
}

} // namespace

std::string requirementText(const ship::ColumnBound& b)
{
    return ship::requirementText(b, inPercent(b.column) ? offsetValueText : nullptr);
}

std::vector<std::string> requirementTexts(const ship::Requirements& requirements)
{
    std::vector<std::string> texts;
    for (const ship::ColumnBound& b : requirements.bounds)
        texts.push_back(tuning::requirementText(b));
    if (requirements.settled)
        texts.push_back(ship::settledText(*requirements.settled));
    if (requirements.inside)
        texts.push_back(ship::insideText(*requirements.inside));
    return texts;
}

std::optional<ShipVerdict> judge(const ship::Requirements& requirements, const motion::ShipFigures& figures,
                                 const analysis::Summary& summary, const FactorRun& run)
{
    const std::vector<double> factors = requirements.checkedFactors();
    std::vector<analysis::Summary> summaries;
    summaries.reserve(factors.size());
    for (double factor : factors) {
        if (factor == 1) {
            summaries.push_back(summary);
            continue;
        }
        std::optional<analysis::Summary> s = run(analysis::withDeltaFactor(figures, factor));
        if (!s)
            return std::nullopt;
        summaries.push_back(std::move(*s));
    }
    std::vector<analysis::FactorSummary> runs;
    for (std::size_t k = 0; k < factors.size(); ++k)
        runs.push_back({factors[k], &summaries[k]});
    const std::vector<analysis::Verdict> verdicts = analysis::check(requirements, runs);

    ShipVerdict v;
    for (const std::string& text : requirementTexts(requirements))
        v.rows.push_back({text, true, {}});
    // The verdicts come run by run, each with every requirement in the rows' order.
    const std::size_t n = v.rows.size();
    for (std::size_t k = 0; n && k < verdicts.size(); ++k) {
        const analysis::Verdict& verdict = verdicts[k];
        RequirementRow& row = v.rows[k % n];
        if (verdict.holds)
            continue;
        row.holds = false;
        v.holds = false;
        if (!row.failure.empty())
            row.failure += "; ";
        // In the words of trevalo-trace --check's lines, an offset in percent.
        const bool bound = verdict.kind == analysis::Verdict::Kind::Bound;
        row.failure += verdict.columnText() + " = " +
                       (bound && verdict.value ? valueText(verdict.bound.column, *verdict.value) : verdict.valueText()) +
                       ", needs " + (bound ? tuning::requirementText(verdict.bound) : verdict.requirementText());
        if (verdict.factor != 1)
            row.failure += ", Delta x " + ship::numberText(verdict.factor);
    }
    return v;
}

} // namespace tuning

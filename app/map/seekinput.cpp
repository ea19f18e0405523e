#include "app/map/seekinput.h"

#include "run/fieldtext.h"
#include "tuning/figuretext.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

namespace {

std::u16string_view utf16(const QString& text)
{
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

/// The number a field's text reads as, or none for a text without a digit.
bool readNumber(const QString& text, double& out)
{
    if (std::none_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); }))
        return false;
    out = run::fieldTextToDouble(utf16(text));
    return true;
}

QString shown(double v)
{
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

} // namespace

double percentFieldFraction(const QString& text)
{
    return run::scanPercentNumber(utf16(text)).value;
}

QString percentFieldText(double fraction)
{
    return QString::fromStdString(tuning::percentText(fraction));
}

SeekInput readSeekInput(const QString& figure, const QString& outcome, const QString& from, const QString& to,
                        const QString& target, bool targetInPercent)
{
    SeekInput in;
    const struct {
        const char* name;
        const QString& text;
        double& value;
        QString wanted;
    } fields[] = {
        {"From", from, in.from, QStringLiteral("the least %1 to try").arg(figure)},
        {"To", to, in.to, QStringLiteral("the greatest %1 to try").arg(figure)},
        {"Target", target, in.target,
         (targetInPercent ? QStringLiteral("the %1 to seek in percent of BaseOrbit") : QStringLiteral("the %1 to seek"))
             .arg(outcome)},
    };
    for (const auto& f : fields) {
        if (!readNumber(f.text, f.value)) {
            in.error = QStringLiteral("%1 holds no number: type %2, such as 0.5.").arg(QLatin1String(f.name), f.wanted);
            return in;
        }
        if (!std::isfinite(f.value)) {
            in.error = QStringLiteral("%1 (%2) is not a finite number: type %3 between -1.7e308 and 1.7e308.")
                           .arg(QLatin1String(f.name), f.text.trimmed(), f.wanted);
            return in;
        }
    }
    if (targetInPercent)
        in.target = percentFieldFraction(target);
    if (in.from == in.to)
        in.error = QStringLiteral("From and To are both %1: type a greater %2 in To to seek over a range.")
                       .arg(shown(in.from), figure);
    else if (in.from > in.to)
        in.error = QStringLiteral("From (%1) is above To (%2): type the smaller %3 in From and the greater in To.")
                       .arg(shown(in.from), shown(in.to), figure);
    else if (!std::isfinite(in.to - in.from))
        in.error = QStringLiteral("From %1 to %2 is too wide a range: keep From and To within 1.7e308 of each other.")
                       .arg(shown(in.from), shown(in.to));
    return in;
}

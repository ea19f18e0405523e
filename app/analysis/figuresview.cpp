#include "app/analysis/figuresview.h"

#include "tuning/figurehelp.h"
#include "tuning/figuretext.h"

#include <QFormLayout>
#include <QLabel>

#include <cmath>

namespace {

QString number(double v)
{
    if (std::isnan(v))
        return QStringLiteral("not a number");
    if (std::isinf(v))
        return v > 0 ? QStringLiteral("infinite") : QStringLiteral("minus infinite");
    return QString::number(v, 'g', 7);
}

QString figureLabel(const analysis::Summary& s, const QString& key)
{
    const std::optional<analysis::Lap>& lap = s.settledLap;
    const QString noOrbit = QStringLiteral("no orbit");
    const QString notSettled = QStringLiteral("not settled");
    if (key == "laps")
        return s.settled ? QString::number(s.laps) : notSettled;
    if (key == "capture")
        return s.captureTime ? number(*s.captureTime) + " s" : notSettled;
    if (key == "period")
        return lap ? number(lap->period) + " s" : noOrbit;
    // Three values, a line each (see the labels' making below).
    const auto minMeanMax = [](double lo, double mean, double hi, const QString& unit) {
        return number(lo) + " /\n" + number(mean) + " /\n" + number(hi) + " " + unit;
    };
    if (key == "distance")
        return lap ? minMeanMax(lap->rMin, lap->rMean, lap->rMax, QStringLiteral("length units")) : noOrbit;
    if (key == "offset")
        return s.offset ? QString::fromStdString(tuning::offsetGlance(*s.offset)) : noOrbit;
    if (key == "closest")
        return s.closestApproach ? number(*s.closestApproach) + " length units" : noOrbit;
    if (key == "speed")
        return lap ? minMeanMax(lap->speedMin, lap->speedMean, lap->speedMax, QStringLiteral("length units/s"))
                   : noOrbit;
    if (key == "frames")
        return QString::number(s.frames);
    return {};
}

const char* const figureKeys[][2] = {
    {"laps", "Laps until settled"},
    {"capture", "Capture time"},
    {"period", "Period"},
    {"distance", "Distance min / mean / max"},
    {"offset", "Offset from BaseOrbit"},
    {"closest", "Closest approach"},
    {"speed", "Speed min / mean / max"},
    {"frames", "Frames analysed"},
};

} // namespace

FiguresView::FiguresView(QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QFormLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // A value too wide for its row goes below its name: the plots need the width more.
    layout->setRowWrapPolicy(QFormLayout::WrapLongRows);
    for (const auto& [key, text] : figureKeys) {
        auto* value = new QLabel(QStringLiteral("..."));
        value->setObjectName(QString::fromLatin1(key));
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // Lines broken by the text, not by the label: the scroll area round the window asks
        // no label its height for a width, and a wrapped value got too few lines' room.
        layout->addRow(QString::fromLatin1(text) + ":", value);
        const QString help = QString::fromStdString(tuning::settledHelp(key));
        value->setToolTip(help);
        layout->labelForField(value)->setToolTip(help);
    }
}

void FiguresView::showSummary(const analysis::Summary& summary)
{
    for (const auto& [key, text] : figureKeys)
        if (auto* label = findChild<QLabel*>(QString::fromLatin1(key)))
            label->setText(figureLabel(summary, QString::fromLatin1(key)));
}

QString FiguresView::figureText(const QString& name) const
{
    const auto* label = findChild<QLabel*>(name);
    return label ? label->text() : QString();
}

/*
 * Builds a small grid of selectable labels comparing r_mean and the capture time of the run with
 * Delta halved and doubled. The constructor creates every value label with an object name, showing
 * "..." until showResult fills it in. showResult and figureText both find these labels by those
 * names, so the names set in the constructor are the only link between the three.
 */
#include "app/analysis/frameratecheck.h"

#include "tuning/figurehelp.h"

#include <QGridLayout>
#include <QLabel>

#include <tuple>

namespace {

QLabel* valueLabel(const char* name)
{
    auto* label = new QLabel(QStringLiteral("..."));
    label->setObjectName(QString::fromLatin1(name));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// Shows "not settled" unless the summary is settled and has a settled lap; seven significant
// digits in 'g' form, so 1234.5678 shows as 1234.568.
QString rMean(const analysis::Summary& s)
{
    return s.settled && s.settledLap ? QString::number(s.settledLap->rMean, 'g', 7) : QStringLiteral("not settled");
}

// Depends only on whether a capture time is present, not on the settled flag.
QString capture(const analysis::Summary& s)
{
    return s.captureTime ? QString::number(*s.captureTime, 'g', 7) + QStringLiteral(" s") : QStringLiteral("not settled");
}

} // namespace

FrameRateCheck::FrameRateCheck(QWidget* parent)
    : QWidget(parent)
{
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 6, 0, 0);
    auto* title = new QLabel(QStringLiteral("<b>Frame-rate check</b>"));
    title->setToolTip(QStringLiteral("The same ship run again with Delta halved and doubled: figures that differ much "
                                     "from those above depend on the frame rate."));
    grid->addWidget(title, 0, 0, 1, 3);
    // What each column's figures mean and their unit, in the words of the figures above.
    const QString meanHelp = QString::fromStdString(tuning::settledHelp("meandistance"));
    const QString captureHelp = QString::fromStdString(tuning::settledHelp("capture"));
    // Each entry pairs a column heading with the object names of its halved and doubled value
    // labels; column c goes in grid column c + 1, leaving column 0 for the row captions added
    // below.
    const struct {
        const char* label;
        const char* half;
        const char* twice;
        QString help;
    } columns[] = {{"r_mean", "rmeanHalf", "rmeanDouble", meanHelp}, {"Capture time", "captureHalf", "captureDouble", captureHelp}};
    for (int c = 0; c < 2; ++c) {
        auto* head = new QLabel(QString::fromLatin1(columns[c].label));
        head->setToolTip(columns[c].help);
        grid->addWidget(head, 1, c + 1);
        // Row 2 holds the halved run and row 3 the doubled one, matching the captions placed in
        // column 0.
        for (const auto& [row, name, how] : {std::tuple(2, columns[c].half, "With Delta halved: "),
                                             std::tuple(3, columns[c].twice, "With Delta doubled: ")}) {
            QLabel* value = valueLabel(name);
            value->setToolTip(QString::fromLatin1(how) + columns[c].help);
            grid->addWidget(value, row, c + 1);
        }
    }
    grid->addWidget(new QLabel(QStringLiteral("Delta / 2:")), 2, 0);
    grid->addWidget(new QLabel(QStringLiteral("2 x Delta:")), 3, 0);
}

void FrameRateCheck::showResult(const AnalysisResult& result)
{
    // These names must match the ones given in the constructor's columns table.
    findChild<QLabel*>(QStringLiteral("rmeanHalf"))->setText(rMean(result.halfDelta));
    findChild<QLabel*>(QStringLiteral("captureHalf"))->setText(capture(result.halfDelta));
    findChild<QLabel*>(QStringLiteral("rmeanDouble"))->setText(rMean(result.doubleDelta));
    findChild<QLabel*>(QStringLiteral("captureDouble"))->setText(capture(result.doubleDelta));
}

QString FrameRateCheck::figureText(const QString& name) const
{
    // An unknown name finds no label and yields an empty string.
    const auto* label = findChild<QLabel*>(name);
    return label ? label->text() : QString();
}

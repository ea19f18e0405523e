// The map's goal seek: the dialog that asks for it, the job that runs it and the choice
// of an answer for the field.
#include "app/map/mapcanvas.h"
#include "app/map/mapview.h"
#include "app/map/seekinput.h"
#include "run/rundialog.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLocale>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include <cmath>

namespace {

/// Why a seek found no answer, its outcomes in the window's unit (an offset in percent).
QString noAnswerText(const analysis::SeekRequest& r, const analysis::CrossingSearch& search)
{
    const QString figure = figureTitle(r.figure), outcome = QString::fromLatin1(analysis::nameOf(r.outcome));
    const auto value = [](double v) { return QString::number(v, 'g', QLocale::FloatingPointShortest); };
    QString m = QStringLiteral("No %1 from %2 to %3 gives %4 = %5; ")
                    .arg(figure, value(r.start), value(r.stop), outcome, outcomeText(r.outcome, r.target));
    if (search.nearestOutcome && search.nearestValue)
        m += QStringLiteral("the nearest is %1 %2 at %3 %4.")
                 .arg(outcome, outcomeText(r.outcome, *search.nearestOutcome), figure, value(*search.nearestValue));
    else
        m += QStringLiteral("%1 is undefined at every value tried.").arg(outcome);
    if (search.split)
        m += QStringLiteral(" %1 bracket(s) held values where it is undefined.").arg(search.split);
    return m;
}

} // namespace

void MapView::seekDialog()
{
    if (seeker_.busy() || !dialog_)
        return;
    QDialog ask(this);
    ask.setWindowTitle(QStringLiteral("Seek"));
    QComboBox* figure = figureBox(static_cast<analysis::Figure>(acrossFigure_->currentIndex()));
    auto* from = new QLineEdit(acrossFrom_->text());
    auto* to = new QLineEdit(acrossTo_->text());
    auto* outcome = new QComboBox;
    for (int k = 0; k < colour_->count(); ++k)
        outcome->addItem(colour_->itemText(k));
    outcome->setCurrentIndex(colour_->currentIndex());
    auto* target = new QLineEdit(target_->text());
    auto* targetLabel = new QLabel;
    // The target is typed in the outcome's unit in the window: an offset in percent.
    const auto showUnit = [outcome, target, targetLabel] {
        const bool percent = inPercent(static_cast<analysis::Outcome>(outcome->currentIndex()));
        targetLabel->setText(percent ? QStringLiteral("Target (%)") : QStringLiteral("Target"));
        target->setToolTip(percent ? QStringLiteral("The offset to seek, in percent of BaseOrbit (0.5 is half a percent)")
                                   : QStringLiteral("The value of the outcome to seek"));
    };
    showUnit();
    connect(outcome, &QComboBox::currentIndexChanged, &ask, showUnit);
    connect(figure, &QComboBox::currentIndexChanged, &ask, [this, figure, from, to] {
        if (!dialog_)
            return;
        const double v =
            analysis::figureOf(dialog_->figures().motion(), static_cast<analysis::Figure>(figure->currentIndex()));
        from->setText(mapNumber(v / 4));
        to->setText(mapNumber(v * 4));
    });
    auto* form = new QFormLayout(&ask);
    form->addRow(QStringLiteral("Figure"), figure);
    form->addRow(QStringLiteral("From"), from);
    form->addRow(QStringLiteral("To"), to);
    form->addRow(QStringLiteral("Outcome"), outcome);
    form->addRow(targetLabel, target);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    SeekInput in;
    // Input that cannot be sought is told over the dialog, which stays open with what was
    // typed in it.
    connect(buttons, &QDialogButtonBox::accepted, &ask, [&] {
        in = readSeekInput(figureTitle(static_cast<analysis::Figure>(figure->currentIndex())),
                           QString::fromLatin1(analysis::nameOf(static_cast<analysis::Outcome>(outcome->currentIndex()))),
                           from->text(), to->text(), target->text(),
                           inPercent(static_cast<analysis::Outcome>(outcome->currentIndex())));
        if (in.error.isEmpty())
            ask.accept();
        else
            QMessageBox::warning(&ask, QStringLiteral("Seek"), in.error);
    });
    connect(buttons, &QDialogButtonBox::rejected, &ask, &QDialog::reject);
    form->addRow(buttons);
    if (ask.exec() != QDialog::Accepted || !dialog_)
        return;

    analysis::SeekRequest r;
    r.figures = dialog_->figures().motion();
    r.figure = static_cast<analysis::Figure>(figure->currentIndex());
    r.outcome = static_cast<analysis::Outcome>(outcome->currentIndex());
    r.start = in.from;
    r.stop = in.to;
    r.target = in.target;
    startSeek(r);
}

void MapView::startSeek(const analysis::SeekRequest& request)
{
    analysis::SeekRequest r = request;
    r.horizon.cap = FrameCap;
    r.jobs = mapThreads();
    r.shortest = true; // an answer goes into a field
    seeking_ = r;
    seek_->setEnabled(false);
    note(QStringLiteral("Seeking..."));
    seeker_.start([r](const std::atomic<bool>& cancel) {
        analysis::SeekRequest c = r;
        c.horizon.cancel = &cancel;
        return analysis::seek(c);
    });
}

void MapView::offerAnswers(const analysis::SeekRequest& r, const analysis::SeekResult& result)
{
    if (result.answers.empty()) {
        QMessageBox::information(this, QStringLiteral("Seek"), noAnswerText(r, result.search));
        return;
    }
    QStringList items;
    for (const analysis::SeekAnswer& a : result.answers)
        items << QStringLiteral("%1 %2 (%3): %4 %5")
                     .arg(figureTitle(r.figure),
                          QString::number(a.shortest, 'g', QLocale::FloatingPointShortest),
                          a.crossing.kind == analysis::AnswerKind::Root ? QStringLiteral("root") : QStringLiteral("step"),
                          QString::fromLatin1(analysis::nameOf(r.outcome)), outcomeText(r.outcome, a.crossing.outcome));
    bool ok = false;
    const QString chosen = QInputDialog::getItem(this, QStringLiteral("Seek"),
                                                 QStringLiteral("%1 answer(s); choose one for the field:").arg(items.size()),
                                                 items, 0, false, &ok);
    if (!ok || !dialog_)
        return;
    const auto index = static_cast<std::size_t>(items.indexOf(chosen));
    ship::Figures f = dialog_->figures();
    setShipFigure(f, r.figure, result.answers[index].shortest);
    dialog_->setFigures(f);
}

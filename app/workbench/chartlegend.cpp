#include "app/workbench/chartlegend.h"

#include <QAreaSeries>
#include <QChart>
#include <QLegend>
#include <QLineSeries>

ChartLegend::ChartLegend(QChart* chart, QWidget* parent)
    : QLabel(parent)
    , chart_(chart)
{
    chart->legend()->hide();
    setWordWrap(true);
    setTextFormat(Qt::RichText);
    setContentsMargins(8, 0, 8, 4);
    refresh();
}

void ChartLegend::refresh()
{
    if (!chart_)
        return;
    QStringList names, html;
    for (const QAbstractSeries* s : chart_->series()) {
        if (s->name().isEmpty() || !s->isVisible())
            continue;
        QString swatch = QStringLiteral("\u2501\u2501"); // a line
        QColor colour;
        if (const auto* line = qobject_cast<const QLineSeries*>(s)) {
            colour = line->pen().color();
            if (line->pen().style() != Qt::SolidLine)
                swatch = QStringLiteral("\u254D\u254D"); // dashed
        } else if (const auto* area = qobject_cast<const QAreaSeries*>(s)) {
            colour = area->brush().color();
            swatch = QStringLiteral("\u25A0"); // a filled band
        }
        colour.setAlpha(255);
        names << s->name();
        // A name stays whole on its line; the entries wrap between each other.
        html << QStringLiteral("<span style=\"color:%1\">%2</span>&nbsp;%3")
                    .arg(colour.name(), swatch, s->name().toHtmlEscaped().replace(' ', QStringLiteral("&nbsp;")));
    }
    entries_ = names;
    const QString text = html.join(QStringLiteral(" &nbsp; "));
    if (text != this->text())
        setText(text);
}

#pragma once

#include "app/analysis/analysisresult.h"

#include <QWidget>

/// The frame-rate check beside the settled figures: r_mean and the capture time with
/// Delta halved and doubled, so that how much the orbit depends on the step is seen at a
/// glance. Value labels are named "rmeanHalf", "captureHalf", "rmeanDouble" and
/// "captureDouble". User-interface thread only.
class FrameRateCheck : public QWidget {
    Q_OBJECT

public:
    explicit FrameRateCheck(QWidget* parent = nullptr);

    /// Shows the check of `result`.
    void showResult(const AnalysisResult& result);
    /// The text of a value label, or empty for an unknown name.
    QString figureText(const QString& name) const;
};

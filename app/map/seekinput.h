#pragma once

#include <QString>

/// The Seek dialog's range and target, read from its fields' texts.
struct SeekInput {
    double from = 0;
    double to = 0;
    double target = 0;
    /// Why they cannot be sought, naming the field and saying what to type; empty when
    /// they can.
    QString error;
};

/// Reads the Seek dialog's From, To and Target for `figure` ("Agility") and `outcome`
/// ("offset"): each must hold a finite number (a text without digits is not taken as 0
/// here, unlike the dialog's fields), From below To, their span finite. With
/// `targetInPercent` the Target is typed in percent and given back as the fraction (see
/// percentFieldFraction).
SeekInput readSeekInput(const QString& figure, const QString& outcome, const QString& from, const QString& to,
                        const QString& target, bool targetInPercent = false);

/// A field's text read as a percentage, as the fraction it stands for: the number the
/// dialog's grammar reads with its decimal point moved two places left in the text, so that
/// "1.2" gives the double nearest 0.012, exactly as "0.012" would (100 x 0.012 is not 1.2
/// in doubles). 0 for a text without a number, as in the dialog's fields.
double percentFieldFraction(const QString& text);
/// A fraction as a field's percentage text, the shortest that percentFieldFraction() reads
/// back to exactly `fraction`: 0.012 gives "1.2".
QString percentFieldText(double fraction);

#pragma once

#include <QString>
#include <QWidget>

#include <string>

class QLineEdit;

/// The ship's name (a ship file's `name`) in an edit box with its label, and before the
/// title of the window it stands in. The box keeps its own undo and redo (Ctrl+Z while
/// typing in it). User-interface thread only.
class ShipNameBox : public QWidget {
    Q_OBJECT

public:
    /// For `window`, whose title (as it is now) the name goes before.
    explicit ShipNameBox(QWidget* window);

    std::string name() const { return name_; }
    /// Puts a name in, as from a file opened; emits nothing. False when it is the name already.
    bool setName(const std::string& name);
    QLineEdit* edit() const { return edit_; }

signals:
    /// The user changed the name: typed, or undid or redid in the box.
    void edited();

private:
    void textChanged(const QString& text);
    void showInTitle();

    QWidget* window_;
    QString title_; ///< the window's own
    std::string name_;
    QLineEdit* edit_ = nullptr;
};

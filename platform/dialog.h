#pragma once

#include <QDialog>
#include <QHash>
#include <QIcon>
#include <QString>

#include <span>

class QAbstractButton;

namespace platform {

/// The ids of the buttons that end a dialog: OK accepts, Cancel rejects.
constexpr int IdOk = 1;
constexpr int IdCancel = 2;

/// What a control of a dialog template is and how it behaves.
enum class ControlStyle {
    DefaultButton, ///< push button pressed by Enter unless another button has the focus
    Button,        ///< push button
    Input,         ///< single-line, left-aligned edit box that scrolls horizontally
    Readout,       ///< like Input, read-only but focusable and selectable
    Label,         ///< left-aligned static text
    NoPrefixLabel, ///< static text in which '&' is shown as it is
    CheckBox,      ///< two-state box with its text on the left
    Icon,          ///< the application icon at its natural size
};

/// One control, placed in dialog units.
struct ControlTemplate {
    int id;           ///< control id; -1 for none
    const char* text; ///< caption, or empty
    int x, y, width, height;
    ControlStyle style;
};

/// A dialog laid out in dialog units: one horizontal unit is a quarter of the dialog
/// font's average character width, one vertical unit an eighth of its height.
struct DialogTemplate {
    int id;
    const char* caption;
    int width, height;
    std::span<const ControlTemplate> controls; ///< in tab order
};

/// A dialog window built from a template, with its controls reached by id.
///
/// User-interface thread only. Lifecycle: OnInitDialog() runs once, just before the window
/// is first shown; when the dialog ends (OK, Cancel, Escape, the close box) the window is
/// destroyed: OnDestroy() runs while every child still exists, then timers stop, then
/// PostNcDestroy(). A destroyed dialog is not shown again.
class Dialog : public QDialog {
    Q_OBJECT

public:
    explicit Dialog(const DialogTemplate& tmpl, QWidget* parent = nullptr);
    ~Dialog() override;

    /// Runs the dialog modally until it ends; returns QDialog::Accepted (OK) or Rejected.
    int DoModal();
    /// Ends the window's life now (see the class comment). Does nothing the second time.
    void DestroyWindow();
    bool isDestroyed() const { return destroyed_; }

    /// The control with `id`, or null.
    QWidget* GetDlgItem(int id) const;
    /// The text of an edit box, button or label; empty for an unknown id.
    QString GetDlgItemText(int id) const;
    void SetDlgItemText(int id, const QString& text);
    /// Writes `value` as decimal text, signed or as its unsigned 32-bit reading.
    void SetDlgItemInt(int id, int value, bool isSigned);
    /// Whether the check box `id` is ticked.
    bool IsDlgButtonChecked(int id) const;

    /// Starts (or restarts) timer `id`, firing about every `ms` milliseconds with
    /// millisecond precision; 0 is raised to 1, the shortest period. Returns `id`, or 0
    /// when no timer could be made.
    unsigned SetTimer(unsigned id, unsigned ms);
    void KillTimer(unsigned id);
    /// How many timers of this dialog are running.
    int activeTimerCount() const { return static_cast<int>(timerIds_.size()); }

    /// Sets the window's icon and shows it in every icon control of the template.
    void SetIcon(const QIcon& icon);

    /// Converts dialog units to this dialog's pixels.
    QRect mapDialogRect(int x, int y, int width, int height) const;

protected:
    virtual void OnInitDialog() {}
    virtual void OnTimer(unsigned id) { Q_UNUSED(id); }
    virtual void OnDestroy() {}
    virtual void PostNcDestroy() {}

    void setVisible(bool visible) override;
    void done(int result) override;
    void timerEvent(QTimerEvent* event) override;

private:
    void build(const DialogTemplate& tmpl);
    void nameEditsByTheirLabels(const DialogTemplate& tmpl);

    QHash<int, QWidget*> items_;
    QHash<int, unsigned> timerIds_; // Qt's timer id -> ours
    int baseX_ = 0;
    int baseY_ = 0;
    bool initialized_ = false;
    bool destroyed_ = false;
};

/// Shows `text` in a modal box with one OK button and a warning sign, captioned with the
/// application's name. Returns when it is dismissed.
void AfxMessageBox(QWidget* parent, const QString& text);

} // namespace platform

#include "platform/dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimerEvent>

namespace platform {

Dialog::Dialog(const DialogTemplate& tmpl, QWidget* parent)
    : QDialog(parent)
{
    // Dialog base units from the font the dialog will really use, as the templates mean
    // them: the average width of the Latin letters, and the line height.
    const QFontMetrics fm(font());
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    baseX_ = (fm.horizontalAdvance(letters) / 26 + 1) / 2;
    baseY_ = fm.height();
    // A template taller than the screen's free height (a 1366 x 768 laptop's, say) is
    // mapped on a shorter vertical unit, so every control stays on the screen below the
    // title bar (allowed two lines of text); the widths keep theirs. Never below three
    // quarters of the line height: a label then grows to its text rather than cut it.
    if (const QScreen* screen = QGuiApplication::primaryScreen(); screen && tmpl.height > 0) {
        const int room = screen->availableGeometry().height() - 2 * fm.height() - 8;
        const int fits = 8 * room / tmpl.height;
        baseY_ = std::max(std::min(baseY_, fits), (3 * fm.height() + 3) / 4);
    }
    build(tmpl);
}

Dialog::~Dialog() = default;

QRect Dialog::mapDialogRect(int x, int y, int width, int height) const
{
    const auto px = [this](int du) { return (du * baseX_ + 2) / 4; };
    const auto py = [this](int du) { return (du * baseY_ + 4) / 8; };
    return QRect(px(x), py(y), px(width), py(height));
}

void Dialog::build(const DialogTemplate& tmpl)
{
    setWindowTitle(QString::fromUtf8(tmpl.caption));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    setFixedSize(mapDialogRect(0, 0, tmpl.width, tmpl.height).size());

    QWidget* previous = nullptr;
    for (const ControlTemplate& c : tmpl.controls) {
        const QString text = QString::fromUtf8(c.text);
        QWidget* w = nullptr;
        switch (c.style) {
        case ControlStyle::DefaultButton:
        case ControlStyle::Button: {
            auto* b = new QPushButton(text, this);
            b->setAutoDefault(true);
            b->setDefault(c.style == ControlStyle::DefaultButton);
            if (c.id == IdOk)
                connect(b, &QPushButton::clicked, this, &QDialog::accept);
            else if (c.id == IdCancel)
                connect(b, &QPushButton::clicked, this, &QDialog::reject);
            w = b;
            break;
        }
        case ControlStyle::Input:
        case ControlStyle::Readout: {
            auto* e = new QLineEdit(this);
            e->setReadOnly(c.style == ControlStyle::Readout);
            e->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            w = e;
            break;
        }
        case ControlStyle::Label:
        case ControlStyle::NoPrefixLabel: {
            auto* l = new QLabel(text, this);
            l->setTextFormat(Qt::PlainText);
            l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            w = l;
            break;
        }
        case ControlStyle::CheckBox: {
            auto* box = new QCheckBox(text, this);
            box->setLayoutDirection(Qt::RightToLeft); // the text stands left of the box
            box->setTristate(false);
            w = box;
            break;
        }
        case ControlStyle::Icon: {
            auto* l = new QLabel(this);
            l->setProperty("iconControl", true);
            l->setFixedSize(32, 32);
            l->move(mapDialogRect(c.x, c.y, 0, 0).topLeft());
            w = l;
            break;
        }
        }
        if (c.style != ControlStyle::Icon) {
            QRect r = mapDialogRect(c.x, c.y, c.width, c.height);
            // The templates were measured with another font; a text that does not fit
            // its box here grows away from the control it labels instead of being cut.
            const int needed = w->sizeHint().width();
            if (c.style == ControlStyle::Label || c.style == ControlStyle::NoPrefixLabel) {
                r.setWidth(std::max(r.width(), needed));
                r.setHeight(std::max(r.height(), w->sizeHint().height()));
            } else if (c.style == ControlStyle::CheckBox && needed > r.width()) {
                r.setLeft(r.right() + 1 - needed);
            }
            w->setGeometry(r);
        }
        w->setProperty("controlId", c.id);
        if (c.id != -1)
            items_.insert(c.id, w);
        if (w->focusPolicy() != Qt::NoFocus) {
            if (previous)
                setTabOrder(previous, w);
            previous = w;
        }
    }
    nameEditsByTheirLabels(tmpl);
}

void Dialog::nameEditsByTheirLabels(const DialogTemplate& tmpl)
{
    // Screen readers and UI automation name an edit box by the label that stands to its
    // left on the same line: the nearest label whose box overlaps the edit's vertically.
    for (const ControlTemplate& edit : tmpl.controls) {
        if (edit.style != ControlStyle::Input && edit.style != ControlStyle::Readout)
            continue;
        const ControlTemplate* best = nullptr;
        for (const ControlTemplate& label : tmpl.controls) {
            if (label.style != ControlStyle::Label && label.style != ControlStyle::NoPrefixLabel)
                continue;
            const bool sameLine = label.y < edit.y + edit.height && edit.y < label.y + label.height;
            if (sameLine && label.x < edit.x && (!best || label.x > best->x))
                best = &label;
        }
        if (best && items_.contains(edit.id))
            items_.value(edit.id)->setAccessibleName(QString::fromUtf8(best->text));
    }
}

void Dialog::SetIcon(const QIcon& icon)
{
    setWindowIcon(icon);
    for (QLabel* l : findChildren<QLabel*>())
        if (l->property("iconControl").toBool())
            l->setPixmap(icon.pixmap(32, 32));
}

int Dialog::DoModal()
{
    int result = 0;
    if (parentWidget()) {
        result = exec();
    } else {
        // The program's own dialog has no window to block, and window managers keep a modal
        // window above every other window of its program: the analysis window could then
        // never come forward over the graph area on a small screen. So it runs its loop
        // without modality.
        QEventLoop loop;
        connect(this, &QDialog::finished, &loop, &QEventLoop::quit);
        show();
        if (isVisible())
            loop.exec(QEventLoop::DialogExec);
        result = this->result();
    }
    DestroyWindow();
    return result;
}

void Dialog::setVisible(bool visible)
{
    if (visible && destroyed_)
        return;
    if (visible && !initialized_) {
        initialized_ = true;
        OnInitDialog();
    }
    QDialog::setVisible(visible);
}

void Dialog::done(int result)
{
    QDialog::done(result);
    DestroyWindow();
}

void Dialog::DestroyWindow()
{
    if (destroyed_)
        return;
    destroyed_ = true;
    hide();
    OnDestroy();
    for (auto it = timerIds_.cbegin(); it != timerIds_.cend(); ++it)
        killTimer(it.key());
    timerIds_.clear();
    PostNcDestroy();
}

QWidget* Dialog::GetDlgItem(int id) const
{
    return items_.value(id, nullptr);
}

QString Dialog::GetDlgItemText(int id) const
{
    QWidget* w = GetDlgItem(id);
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return e->text();
    if (auto* b = qobject_cast<QAbstractButton*>(w))
        return b->text();
    if (auto* l = qobject_cast<QLabel*>(w))
        return l->text();
    return {};
}

void Dialog::SetDlgItemText(int id, const QString& text)
{
    QWidget* w = GetDlgItem(id);
    if (auto* e = qobject_cast<QLineEdit*>(w))
        e->setText(text);
    else if (auto* b = qobject_cast<QAbstractButton*>(w))
        b->setText(text);
    else if (auto* l = qobject_cast<QLabel*>(w))
        l->setText(text);
}

void Dialog::SetDlgItemInt(int id, int value, bool isSigned)
{
    SetDlgItemText(id, isSigned ? QString::number(value) : QString::number(static_cast<unsigned>(value)));
}

bool Dialog::IsDlgButtonChecked(int id) const
{
    auto* box = qobject_cast<QAbstractButton*>(GetDlgItem(id));
    return box && box->isCheckable() && box->isChecked();
}

unsigned Dialog::SetTimer(unsigned id, unsigned ms)
{
    KillTimer(id);
    // Qt takes an int; anything longer than about 24 days is as good as never.
    const int interval = static_cast<int>(std::min<unsigned>(std::max(ms, 1u), 0x7fffffffu));
    const int qtId = startTimer(interval, Qt::PreciseTimer);
    if (qtId == 0)
        return 0;
    timerIds_.insert(qtId, id);
    return id;
}

void Dialog::KillTimer(unsigned id)
{
    for (auto it = timerIds_.begin(); it != timerIds_.end();) {
        if (it.value() == id) {
            killTimer(it.key());
            it = timerIds_.erase(it);
        } else {
            ++it;
        }
    }
}

void Dialog::timerEvent(QTimerEvent* event)
{
    const auto it = timerIds_.constFind(event->timerId());
    if (it == timerIds_.cend()) {
        QDialog::timerEvent(event);
        return;
    }
    OnTimer(it.value());
}

void AfxMessageBox(QWidget* parent, const QString& text)
{
    QMessageBox box(QMessageBox::Warning, QApplication::applicationName(), text, QMessageBox::Ok, parent);
    box.exec();
}

} // namespace platform

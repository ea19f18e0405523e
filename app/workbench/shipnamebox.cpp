#include "app/workbench/shipnamebox.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

namespace {

// A title bar shows a few words; the whole name stays in the box.
constexpr int TitleNameChars = 60;

} // namespace

ShipNameBox::ShipNameBox(QWidget* window)
    : window_(window)
    , title_(window->windowTitle())
{
    edit_ = new QLineEdit;
    edit_->setObjectName(QStringLiteral("shipName"));
    edit_->setPlaceholderText(QStringLiteral("unnamed"));
    edit_->setToolTip(QStringLiteral("The ship's name, kept in ship and session files"));
    // textChanged, not textEdited: the box's own undo and redo change the name too.
    connect(edit_, &QLineEdit::textChanged, this, &ShipNameBox::textChanged);
    auto* label = new QLabel(QStringLiteral("Ship &name:"));
    label->setBuddy(edit_);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(label);
    layout->addWidget(edit_, 1);
}

bool ShipNameBox::setName(const std::string& name)
{
    if (name == name_)
        return false;
    name_ = name;
    edit_->setText(QString::fromStdString(name));
    showInTitle();
    return true;
}

void ShipNameBox::textChanged(const QString& text)
{
    std::string name = text.toStdString();
    if (name == name_)
        return; // put there by setName
    name_ = std::move(name);
    showInTitle();
    emit edited();
}

void ShipNameBox::showInTitle()
{
    QString name = QString::fromStdString(name_).simplified();
    if (name.size() > TitleNameChars)
        name = name.left(TitleNameChars - 1) + QChar(0x2026);
    window_->setWindowTitle(name.isEmpty() ? title_ : name + QStringLiteral(" - ") + title_);
}

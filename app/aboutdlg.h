#pragma once

#include "platform/dialog.h"

/// The About box: the program's name, version and credit.
class CAboutDlg : public platform::Dialog {
    Q_OBJECT

public:
    explicit CAboutDlg(QWidget* parent = nullptr);
    ~CAboutDlg() override;
};

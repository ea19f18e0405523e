#pragma once

#include "run/rundialog.h"

#include <QIcon>

#include <cstdint>

class AnalysisWindow;
class QMenu;

/// The main dialog: the fields, Start, the readouts and the legend, with the About box
/// offered from its window menu. It starts the drawing layer and creates the state lock
/// when it opens, and releases both when its window is gone.
class CKeshDlg : public run::RunDialog {
    Q_OBJECT

public:
    CKeshDlg();
    ~CKeshDlg() override;

    /// A command of the window menu: the About item opens the About box; Close closes.
    void OnSysCommand(unsigned nID);

    /// Window-menu command that closes the dialog.
    static constexpr unsigned SC_CLOSE = 0xF060;

    /// Opens (or brings forward) the "Orbit analysis" window beside the dialog.
    void openAnalysis();
    /// The analysis window, or null before it was first opened.
    AnalysisWindow* analysisWindow() const { return analysis_; }
    /// The key that opens the analysis window, as the menu shows it.
    static QKeySequence analysisShortcut();

protected:
    void OnInitDialog() override;
    void PostNcDestroy() override;

    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    /// The window menu (Close, a separator, the About item), for a context menu.
    void addSystemMenu(QMenu& menu);

    AnalysisWindow* analysis_ = nullptr; ///< a child: it closes with the dialog
    QIcon appIcon;
    std::uintptr_t gdiplusToken = 0;
};

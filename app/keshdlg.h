#pragma once

#include "app/commandline.h"
#include "run/rundialog.h"
#include "ship/shipfile.h"

#include <QIcon>

#include <cstdint>
#include <optional>
#include <string>

class AnalysisWindow;
class QMenu;
class SessionStore;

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
    /// The key that saves the session ("Save session as..."), here as in the analysis window.
    static QKeySequence saveSessionShortcut();

    /// Field texts and the check box to show once the dialog has opened, over its own.
    void setStartupFields(const StartupFields& fields);
    /// Puts a ship or session file's figures (a session's current ones) into the fields;
    /// a session's history goes to the analysis window's workbench, which opens (or, before
    /// the dialog is shown, gets it when first opened). A file that cannot be read gets a message box naming it and why, and changes
    /// nothing. A session that would replace a history holding unsaved entries asks first
    /// (Save, Discard, Cancel). True when it was read and taken.
    bool openFile(const QString& path);
    /// Keeps the workbench's session in `folder` for the next start (see SessionStore):
    /// once the dialog shows, sessions kept there are offered back ("Restore the last
    /// session?"), and it closes having written its own. Call before the dialog shows.
    void setSessionFolder(const QString& folder);
    /// The session kept for the next start, or null when none is.
    SessionStore* sessionStore() const { return store_; }

    /// Writes the fields' figures as a ship file (platform::saveFile); a message box says
    /// why when it cannot. The ship's name is the workbench's (that of the file opened last
    /// until the analysis window opens); the note of the ship opened last is kept.
    bool saveFigures(const QString& path);
    /// Puts the ship file's text of the fields' figures on the clipboard.
    void copyFigures();
    /// Puts the trevalo-trace command of the fields' figures on the clipboard.
    void copyCommand();

protected:
    void OnInitDialog() override;
    void PostNcDestroy() override;

    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    /// The window menu (Close, a separator, the About item), for a context menu.
    void addSystemMenu(QMenu& menu);
    void applyStartupFields();
    /// Hands the session to the workbench, or keeps it until the window is first opened.
    void openSession(const ship::Session& session, bool saved = true);
    /// Offers the sessions kept by programs that have gone, then keeps this one's.
    void offerKeptSessions();
    void openStartupSession(int tries);
    void sessionChanged();
    /// Says once that the session cannot be kept, and that it stays in memory.
    void sessionNotKept(const QString& why);
    /// Before a session replaces a history with unsaved entries: Save, Discard or Cancel;
    /// true to go on.
    bool askToSaveFirst(const QString& path);
    void askOpen();
    void askSave();
    /// The ship file's text of the fields' figures, or none after a message box saying why.
    std::optional<std::string> shipText(const QString& title);

    AnalysisWindow* analysis_ = nullptr; ///< a child: it closes with the dialog
    StartupFields startup_;
    std::optional<ship::Session> session_; ///< for the analysis window once it opens
    bool sessionSaved_ = true;             ///< whether session_ is held in a file the user chose
    SessionStore* store_ = nullptr; ///< a child, or null
    std::string shipName_; ///< of the file opened last; the workbench's once the window is open
    std::string shipNote_;
    /// Of the file opened last; the workbench's once the window is open.
    ship::Requirements requirements_;
    ship::UnknownKeys shipUnknown_; ///< the ship file's keys this version does not know, written back
    QIcon appIcon;
    std::uintptr_t gdiplusToken = 0;
};

#pragma once

#include "ship/shipfile.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

/// What the command line gives the dialog to open with: field texts, exactly as typed or
/// as a file's numbers read, and the check box.
struct StartupFields {
    std::vector<std::pair<int, QString>> texts; ///< dialog item id and its text
    std::optional<bool> clearEachFrame;         ///< the check box, when given
    std::optional<ship::Session> session;       ///< the workbench's, from a session file
    std::optional<ship::Ship> ship;             ///< a ship file's name, note, requirements and keys
    bool autosave = true;                       ///< keep the session for the next start
};

/// The command line read: what to open with, or what to print and the exit status.
struct CommandLine {
    StartupFields fields;
    std::optional<int> exitCode; ///< set: print `output` and exit with this status
    QString output;              ///< --help or --version text (status 0), or one line of error
};

/// Reads `trevalo [--maxspeed TEXT] ... [--clear] [FILE]` (arguments()[0] is the program).
/// A FILE (ship or session) gives every field, its left-out figures the dialog's
/// defaults; options, wherever they stand, win over the file. A bad option or FILE gives
/// status 2 and one line naming it. Qt's own options (-platform NAME, -style NAME, ...) are
/// left for QApplication; --help-all lists them.
CommandLine parseCommandLine(const QStringList& arguments);

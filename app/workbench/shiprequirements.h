#pragma once

#include "analysis/orbit.h"
#include "platform/jobrunner.h"
#include "ship/requirements.h"
#include "tuning/requirementsundo.h"
#include "tuning/shipverdict.h"

#include <QObject>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

class RequirementsPanel;

/// The ship's requirements in the workbench: the panel that edits them, their place in the
/// window's undo order, and the verdicts of the ships the window shows.
///
/// A verdict is worked out on a job thread of its own from the summary the window already
/// has; each Delta factor other than 1 needs a run of its own, made there too (until
/// settled, as the frame-rate check's) and kept by figures, so a ship is run once a factor
/// however often it is shown. Ships are judged a few at a time, the first asked first, so a
/// long history keeps the thread's jobs short. User-interface thread only.
class ShipRequirements : public QObject {
    Q_OBJECT

public:
    explicit ShipRequirements(QObject* parent = nullptr);
    ~ShipRequirements() override;

    RequirementsPanel* panel() const { return panel_; }

    /// The requirements in force.
    const ship::Requirements& current() const { return undo_.current(); }
    /// The requirements the panel shows, as a session keeps them: with rows not in force (a
    /// bound of 1e999, min above max) where a file can hold them, else current().
    ship::Requirements shown() const;
    /// Requirements from a file or a session: shown, and those of them a file can hold
    /// (inForce) in force, with nothing to undo.
    void reset(const ship::Requirements& requirements);

    /// Requirements a ship file brings (none, for a file without them) over those in force:
    /// in force and shown, a step the window's Ctrl+Z takes back as it takes back an edit.
    /// False when they are the ones in force.
    bool replace(const ship::Requirements& requirements);

    /// The window's Ctrl+Z and Ctrl+Shift+Z (see tuning::RequirementsUndo).
    bool undo(const tuning::RequirementsUndo::FigureStep& figures);
    bool redo(const tuning::RequirementsUndo::FigureStep& figures);
    /// The fields moved to a new entry on top of the history.
    void figuresRecorded() { undo_.figuresRecorded(); }

    /// A ship the window shows.
    struct Ship {
        motion::ShipFigures figures;
        analysis::Summary summary;
    };
    /// The verdict of a ship with these figures against the requirements in force, or none
    /// while it is being worked out (or without requirements).
    std::optional<tuning::ShipVerdict> verdictOf(const motion::ShipFigures& figures) const;
    /// The ships the window shows now, the first most wanted: those without a verdict are
    /// judged, and verdictsChanged() comes as they are.
    void want(std::vector<Ship> ships);
    /// Whether verdicts are being worked out.
    bool judging() const { return judge_.busy(); }

signals:
    /// The user changed the requirements (an edit, an undo or a redo), or only those shown
    /// (to some not in force).
    void edited();
    /// Verdicts came for ships asked for.
    void verdictsChanged();

private:
    using Key = tuning::FiguresKey;
    static Key keyOf(const motion::ShipFigures& figures);

    /// What a job gives back: the verdicts, and the Delta factors' runs it made.
    struct Judged {
        std::vector<std::pair<Key, tuning::ShipVerdict>> verdicts;
        std::vector<std::pair<Key, analysis::Summary>> runs;
        ship::Requirements of;
    };

    /// An undo (`back`) or a redo.
    bool step(bool back, const tuning::RequirementsUndo::FigureStep& figures);
    /// The requirements in force changed: verdicts go, and are asked for again.
    void changed();
    void startNext();
    void judged(platform::JobRunner<Judged>::Outcome outcome);

    RequirementsPanel* panel_ = nullptr;
    tuning::RequirementsUndo undo_;
    std::map<Key, tuning::ShipVerdict> verdicts_; ///< of the requirements in force
    std::map<Key, analysis::Summary> runs_;       ///< the Delta factors' runs, by their figures
    std::vector<Ship> wanted_;

    // Last, so that it goes first: it stops and joins its thread.
    platform::JobRunner<Judged> judge_;
};

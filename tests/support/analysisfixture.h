#pragma once

#include "app/analysis/analysiswindow.h"
#include "app/keshdlg.h"
#include "platform/surfacewindow.h"
#include "tests/support/modal.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace testsupport {

/// The dialog's edit box `id`.
inline QLineEdit* field(const CKeshDlg& dlg, int id)
{
    return qobject_cast<QLineEdit*>(dlg.GetDlgItem(id));
}
/// Types `text` over the field `id`, a keystroke at a time, as a user does.
inline void typeInto(const CKeshDlg& dlg, int id, const char* text)
{
    field(dlg, id)->selectAll();
    QTest::keyClicks(field(dlg, id), QString::fromUtf8(text));
}
/// Waits until `win` shows the analysis of what it was asked for last.
inline bool analysed(AnalysisWindow* win)
{
    return win && waitUntil([win] { return win->shown() && !win->busy(); });
}

/// Counts the dialog's controls (the graph surface aside), expecting each within `room` and
/// out from under `window`.
inline int controlsUncovered(const CKeshDlg& dlg, const QRect& window, const QRect& room)
{
    int controls = 0;
    for (const QWidget* child : dlg.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!qobject_cast<const platform::SurfaceWindow*>(child) && !child->isWindow() && child->isVisible()) {
            ++controls;
            const QRect at(child->mapToGlobal(QPoint(0, 0)), child->size());
            EXPECT_TRUE(room.contains(at)) << child->objectName().toStdString();
            EXPECT_FALSE(window.intersects(at)) << child->objectName().toStdString();
        }
    return controls;
}

/// The main dialog shown with the analysis window open beside it, as a user has them, and
/// what the window tests do with them: type into a field, wait for the window to settle.
class AnalysisFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(open());
        ASSERT_TRUE(settled());
    }
    void TearDown() override { dlg.reject(); }

    /// Shows the dialog and opens the analysis window.
    void open()
    {
        dlg.show();
        dlg.openAnalysis();
        win = dlg.analysisWindow();
        ASSERT_NE(win, nullptr);
    }
    /// Waits until the window shows the analysis of what it was asked for last.
    bool settled() { return analysed(win); }
    QLineEdit* field(int id) const { return testsupport::field(dlg, id); }
    void type(int id, const char* text) { typeInto(dlg, id, text); }

    CKeshDlg dlg;
    AnalysisWindow* win = nullptr;
};

} // namespace testsupport

// Ships on the command line and in files, through the main dialog.
#include "app/commandline.h"
#include "app/keshdlg.h"
#include "res/resource.h"
#include "tests/support/modal.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using testsupport::whenShown;

const int fieldIds[] = {IDC_MAXSPEED, IDC_BASEORBIT, IDC_MASS, IDC_AGILITY, IDC_TIMEFACTOR, IDC_DELTA, IDC_REFRESH};

QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& text)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
    return path;
}

QString textOf(const StartupFields& fields, int id)
{
    for (const auto& [i, t] : fields.texts)
        if (i == id)
            return t;
    return QStringLiteral("<none>");
}

const QByteArray racer = R"({"format": "trevalo-ship", "version": 1, "name": "Racer",
    "figures": {"maxspeed": 12000, "mass": 0.1, "agility": 5e-324, "clear_each_frame": true}})";

TEST(CommandLine, TakesFieldTextsExactlyAsGiven)
{
    const CommandLine c = parseCommandLine({"trevalo", "--agility", "0.5", "--mass=  1.5e0 kg", "--delta", "-2",
                                            "--refresh", "", "--agility", "0.25", "--clear"});
    ASSERT_FALSE(c.exitCode) << c.output.toStdString();
    EXPECT_EQ(textOf(c.fields, IDC_AGILITY), "0.25"); // the last one given
    EXPECT_EQ(textOf(c.fields, IDC_MASS), "  1.5e0 kg");
    EXPECT_EQ(textOf(c.fields, IDC_DELTA), "-2");
    EXPECT_EQ(textOf(c.fields, IDC_REFRESH), "");
    EXPECT_EQ(textOf(c.fields, IDC_MAXSPEED), "<none>");
    EXPECT_EQ(c.fields.clearEachFrame, true);
    EXPECT_TRUE(c.fields.autosave);

    const CommandLine none = parseCommandLine({"trevalo"});
    EXPECT_FALSE(none.exitCode);
    EXPECT_TRUE(none.fields.texts.empty());
    EXPECT_FALSE(none.fields.clearEachFrame);

    const CommandLine kept = parseCommandLine({"trevalo", "--no-autosave"});
    EXPECT_FALSE(kept.exitCode);
    EXPECT_FALSE(kept.fields.autosave);
}

TEST(CommandLine, AFileGivesEveryFieldAndOptionsWinWhereverTheyStand)
{
    QTemporaryDir dir;
    const QString path = writeFile(dir, "racer.json", racer);
    for (const QStringList& args : {QStringList{"trevalo", path, "--mass", "2"}, QStringList{"trevalo", "--mass", "2", path}}) {
        const CommandLine c = parseCommandLine(args);
        ASSERT_FALSE(c.exitCode) << c.output.toStdString();
        EXPECT_EQ(textOf(c.fields, IDC_MAXSPEED), "12000");
        EXPECT_EQ(textOf(c.fields, IDC_BASEORBIT), "5000"); // left out: the dialog's default
        EXPECT_EQ(textOf(c.fields, IDC_MASS), "2");
        EXPECT_EQ(textOf(c.fields, IDC_AGILITY), "5e-324");
        EXPECT_EQ(textOf(c.fields, IDC_TIMEFACTOR), "1");
        EXPECT_EQ(textOf(c.fields, IDC_REFRESH), "20");
        EXPECT_EQ(c.fields.clearEachFrame, true);
    }
}

TEST(CommandLine, BadArgumentsGiveOneLineAndStatusTwo)
{
    QTemporaryDir dir;
    const QString notJson = writeFile(dir, "notes.txt", "MaxSpeed 9870\n");
    const QString newer = writeFile(dir, "newer.json", R"({"format": "trevalo-ship", "version": 2})");
    const struct {
        QStringList args;
        QString message;
    } cases[] = {
        {{"trevalo", "--speed", "1"}, "Unknown option 'speed'."},
        {{"trevalo", "--agility"}, "Missing value after '--agility'."},
        {{"trevalo", "a.json", "b.json"}, "more than one FILE given"},
        {{"trevalo", notJson}, notJson + ": is not JSON"},
        {{"trevalo", newer, "--agility", "1"}, newer + ": is of a newer version (2)"},
        {{"trevalo", dir.filePath("gone.json")}, dir.filePath("gone.json") + ": No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CommandLine r = parseCommandLine(c.args);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.output.startsWith(c.message)) << r.output.toStdString();
        EXPECT_FALSE(r.output.contains('\n'));
    }
}

TEST(CommandLine, HelpAndVersionPrintAndExitWithZero)
{
    const CommandLine help = parseCommandLine({"trevalo", "--help"});
    EXPECT_EQ(help.exitCode, 0);
    for (const char* option : {"--maxspeed <TEXT>", "--refresh <TEXT>", "--clear", "[FILE]", "--version"})
        EXPECT_TRUE(help.output.contains(option)) << option;
    const CommandLine version = parseCommandLine({"trevalo", "--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_TRUE(version.output.contains(QCoreApplication::applicationVersion()));
    // --help-all adds the window system's options, which the window reads itself.
    const CommandLine all = parseCommandLine({"trevalo", "--help-all"});
    EXPECT_EQ(all.exitCode, 0);
    for (const char* option : {"--maxspeed <TEXT>", "-platform NAME", "-style STYLE"})
        EXPECT_TRUE(all.output.contains(option)) << option;
}

TEST(CommandLine, LeavesQtsOwnOptionsToTheWindow)
{
    struct Case {
        QStringList args;
        QString agility; ///< the field's text given, or empty for none
    };
    const std::vector<Case> cases = {
        {{"trevalo", "-platform", "offscreen"}, {}},
        {{"trevalo", "--platform", "offscreen", "--agility", "2"}, "2"},
        {{"trevalo", "-platform=offscreen", "-reverse", "--agility=3"}, "3"},
        {{"trevalo", "--agility", "4", "-style", "Fusion", "-qwindowgeometry", "300x200+0+0"}, "4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CommandLine r = parseCommandLine(c.args);
        EXPECT_FALSE(r.exitCode) << r.output.toStdString();
        QString agility;
        for (const auto& [id, text] : r.fields.texts)
            if (id == IDC_AGILITY)
                agility = text;
        EXPECT_EQ(agility, c.agility);
    }
    // Not a window system option: refused as before.
    EXPECT_EQ(parseCommandLine({"trevalo", "-platforms", "x"}).exitCode, 2);
}

class ShipDialog : public ::testing::Test {
protected:
    void open(const StartupFields& fields = {})
    {
        dlg.setStartupFields(fields);
        dlg.show();
        dlg.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    }
    QStringList fieldTexts() const
    {
        QStringList texts;
        for (const int id : fieldIds)
            texts << dlg.GetDlgItemText(id);
        texts << (dlg.IsDlgButtonChecked(IDC_CLEAR_EACH_FRAME) ? "on" : "off");
        return texts;
    }
    CKeshDlg dlg;
    QTemporaryDir dir;
};

TEST_F(ShipDialog, OpensWithTheCommandLinesFieldTexts)
{
    open(parseCommandLine({"trevalo", "--agility", "0.5", "--timefactor", "1d2 ticks", "--clear"}).fields);
    EXPECT_EQ(fieldTexts(), (QStringList{"9870", "5000", "1.201179", "0.5", "1d2 ticks", "1", "20", "on"}));
    EXPECT_EQ(dlg.figures().timeFactor, 100);
}

TEST_F(ShipDialog, SavesAndOpensTheFieldsFiguresKeepingTheShipsName)
{
    open();
    ASSERT_TRUE(dlg.openFile(writeFile(dir, "racer.json", racer)));
    EXPECT_EQ(fieldTexts(), (QStringList{"12000", "5000", "0.1", "5e-324", "1", "1", "20", "on"}));

    // Saving writes the numbers the fields read as.
    dlg.SetDlgItemText(IDC_MASS, QStringLiteral("2.5 tonnes"));
    const QString saved = dir.filePath("saved.json");
    ASSERT_TRUE(dlg.saveFigures(saved));
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.contains("\"name\": \"Racer\"")) << text.toStdString();
    EXPECT_TRUE(text.contains("\"mass\": 2.5,")) << text.toStdString();

    dlg.SetDlgItemText(IDC_AGILITY, QStringLiteral("7"));
    ASSERT_TRUE(dlg.openFile(saved));
    EXPECT_EQ(fieldTexts(), (QStringList{"12000", "5000", "2.5", "5e-324", "1", "1", "20", "on"}));

    // A session file gives its current figures.
    ASSERT_TRUE(dlg.openFile(writeFile(dir, "s.json", R"({"format": "trevalo-session", "version": 1,
        "figures": {"agility": 0.75}, "history": [{"figures": {"agility": 3}, "pinned": true}]})")));
    EXPECT_EQ(fieldTexts(), (QStringList{"9870", "5000", "1.201179", "0.75", "1", "1", "20", "off"}));
}

TEST_F(ShipDialog, AShipFileOnTheCommandLineKeepsAllItHoldsWhenSavedOver)
{
    const QString path = writeFile(dir, "rich.json", R"({"format": "trevalo-ship", "version": 1,
        "name": "Kestrel", "note": "tuned for the arena", "game_key": 7,
        "requirements": {"capture_time": {"max": 25}, "delta_factors": [2]},
        "figures": {"agility": 3}})");
    open(parseCommandLine({"trevalo", path}).fields);
    ASSERT_TRUE(dlg.saveFigures(path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    for (const char* kept : {"\"name\": \"Kestrel\"", "\"note\": \"tuned for the arena\"", "\"game_key\": 7",
                             "\"capture_time\"", "\"delta_factors\"", "\"agility\": 3"})
        EXPECT_TRUE(text.contains(kept)) << kept << " lost from " << text.toStdString();
}

TEST_F(ShipDialog, ABadFileGetsAMessageNamingItAndChangesNothing)
{
    open();
    dlg.SetDlgItemText(IDC_MASS, QStringLiteral("1.5x"));
    const QStringList before = fieldTexts();
    const struct {
        const char* name;
        QByteArray text;
        const char* reason;
    } cases[] = {
        {"notjson.json", "figures", "is not JSON"},
        {"other.json", R"({"format": "gpx", "version": 1})", "is not a ship or session file"},
        {"newer.json", R"({"format": "trevalo-ship", "version": 3})", "is of a newer version (3)"},
        {"text.json", R"({"format": "trevalo-ship", "version": 1, "figures": {"agility": "fast"}})",
         "figure \"agility\" is \"fast\", not a number"},
        {"big.json", QByteArray(10 * 1024 * 1024 + 1, ' '), "is larger than 10 MB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = writeFile(dir, c.name, c.text);
        QString shown;
        whenShown<QMessageBox>([&](QMessageBox* box) {
            shown = box->text();
            box->accept();
        });
        EXPECT_FALSE(dlg.openFile(path));
        EXPECT_TRUE(shown.startsWith(path + ": ")) << shown.toStdString();
        EXPECT_TRUE(shown.contains(c.reason)) << shown.toStdString();
        EXPECT_EQ(fieldTexts(), before);
    }
}

TEST_F(ShipDialog, CopiesTheFiguresAndTheTraceCommand)
{
    open();
    dlg.SetDlgItemText(IDC_AGILITY, QStringLiteral("0.5; rm -rf ~"));
    dlg.copyCommand();
    EXPECT_EQ(QApplication::clipboard()->text(),
              "trevalo-trace --maxspeed 9870 --baseorbit 5000 --mass 1.201179 --agility 0.5 --delta 1");
    dlg.copyFigures();
    EXPECT_TRUE(QApplication::clipboard()->text().startsWith("{\n  \"format\": \"trevalo-ship\""));

    // A field that reads as infinite cannot go into a file: a message says which.
    dlg.SetDlgItemText(IDC_MAXSPEED, QStringLiteral("1e999"));
    QString shown;
    whenShown<QMessageBox>([&](QMessageBox* box) {
        shown = box->text();
        box->accept();
    });
    EXPECT_FALSE(dlg.saveFigures(dir.filePath("inf.json")));
    EXPECT_EQ(shown, "MaxSpeed is infinite, which a ship file cannot hold");
    EXPECT_FALSE(QFile::exists(dir.filePath("inf.json")));
}

// The ship file is saved as every file of the program is: through a symbolic link into its
// target, keeping the link; a pipe nobody reads is refused rather than waited on.
TEST_F(ShipDialog, AShipIsSavedAsEveryFileIs)
{
    open();
    const QString target = dir.filePath("target.json"), link = dir.filePath("link.json"), fifo = dir.filePath("pipe");
    ASSERT_TRUE(QFile::link(target, link));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const struct {
        QString path;
        const char* told; ///< what the message box starts with after the path, or empty: saved
    } cases[] = {{link, ""}, {fifo, "it is a pipe or socket"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        QString shown;
        if (*c.told)
            whenShown<QMessageBox>([&](QMessageBox* box) {
                shown = box->text();
                box->accept();
            });
        EXPECT_EQ(dlg.saveFigures(c.path), !*c.told);
        if (*c.told) {
            EXPECT_TRUE(shown.startsWith(c.path + ": " + c.told)) << shown.toStdString();
        }
    }
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    QFile saved(target);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll().contains("\"format\": \"trevalo-ship\""));
}

TEST_F(ShipDialog, TheFileItemsStandAboveTheAnalysisItem)
{
    open();
    const QStringList items = testsupport::contextMenuItems(&dlg, QPoint(700, 100));
    EXPECT_EQ(items, (QStringList{"&Close|Alt+F4", "-", "&Open...|Ctrl+O", "&Save figures as...|Ctrl+S",
                                  "Copy &figures|", "Copy as co&mmand|", "-", "Orbit &analysis...|Ctrl+Shift+A", "-",
                                  "&About Trevalo...|"}));
}

} // namespace

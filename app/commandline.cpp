#include "app/commandline.h"

#include "res/resource.h"
#include "ship/shipfile.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>

#include <algorithm>

namespace {

/// The fields that take a text: all but the check box, in the table's order.
std::vector<motion::FieldInfo> textFields()
{
    std::vector<motion::FieldInfo> fields;
    for (const motion::FieldInfo& f : motion::Fields)
        if (!f.checkBox)
            fields.push_back(f);
    return fields;
}

const std::vector<motion::FieldInfo> fieldOptions = textFields();

QString text(const std::string& s)
{
    return QString::fromStdString(s);
}

/// The window system's own options, which QApplication reads once the command line has
/// passed: they take no part in ours, and --help-all lists them.
struct QtOption {
    const char* name;
    const char* value; ///< nullptr: a flag
    const char* help;
};
constexpr QtOption qtOptions[] = {
    {"platform", "NAME[:OPTIONS]", "The platform plugin (xcb, wayland, offscreen, ...)."},
    {"platformpluginpath", "PATH", "A folder to look for platform plugins in."},
    {"platformtheme", "NAME", "The platform theme."},
    {"plugin", "NAME", "An input plugin to load."},
    {"qwindowgeometry", "GEOMETRY", "The first window's geometry (WxH+X+Y)."},
    {"geometry", "GEOMETRY", "The first window's geometry (WxH+X+Y)."},
    {"qwindowicon", "FILE", "The windows' icon."},
    {"icon", "FILE", "The windows' icon."},
    {"qwindowtitle", "TITLE", "The first window's title."},
    {"title", "TITLE", "The first window's title."},
    {"display", "NAME", "The X display to use."},
    {"name", "NAME", "The application's name for the window system."},
    {"session", "ID", "The session to restore."},
    {"style", "STYLE", "The widget style (Fusion, Windows, ...)."},
    {"stylesheet", "FILE", "A style sheet for the widgets."},
    {"reverse", nullptr, "Lays the windows out right to left."},
    {"widgetcount", nullptr, "Prints how many widgets were left at the end."},
    {"nograb", nullptr, "Never grabs the mouse or keyboard."},
    {"dograb", nullptr, "Grabs the mouse and keyboard even under a debugger."},
    {"sync", nullptr, "Talks to the X server synchronously."},
};

/// The Qt option `argument` names ("-platform", "--platform" or "-platform=NAME"), or null.
const QtOption* qtOption(const QString& argument, bool& valueAttached)
{
    if (!argument.startsWith(QLatin1Char('-')))
        return nullptr;
    QString name = argument.mid(argument.startsWith(QStringLiteral("--")) ? 2 : 1);
    const qsizetype equals = name.indexOf(QLatin1Char('='));
    valueAttached = equals >= 0;
    if (valueAttached)
        name.truncate(equals);
    for (const QtOption& option : qtOptions)
        if (name == QLatin1String(option.name) && (option.value || !valueAttached))
            return &option;
    return nullptr;
}

/// `arguments` without the window system's options and their values.
QStringList withoutQtOptions(const QStringList& arguments)
{
    QStringList ours;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == QStringLiteral("--")) { // the rest are files
            ours += arguments.mid(i);
            break;
        }
        bool attached = false;
        const QtOption* option = i > 0 ? qtOption(arguments[i], attached) : nullptr;
        if (!option)
            ours << arguments[i];
        else if (option->value && !attached)
            ++i; // its value
    }
    return ours;
}

QString qtOptionsHelp()
{
    QString help = QStringLiteral("\nWindow system options (read by Qt):\n");
    for (const QtOption& option : qtOptions) {
        QString left = QStringLiteral("  -") + QLatin1String(option.name);
        if (option.value)
            left += QLatin1Char(' ') + QLatin1String(option.value);
        help += left.leftJustified(36) + QLatin1Char(' ') + QLatin1String(option.help) + QLatin1Char('\n');
    }
    return help;
}

} // namespace

CommandLine parseCommandLine(const QStringList& arguments)
{
    CommandLine result;
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Shows how a ship under an inertial model flies onto and circles an orbit.\n"
                       "FILE is a ship or session file; options given with it win."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    std::vector<QCommandLineOption> options;
    for (const motion::FieldInfo& f : fieldOptions) {
        options.emplace_back(text(std::string(f.key)), text(std::string(f.label) + " field text."),
                             QStringLiteral("TEXT"));
        parser.addOption(options.back());
    }
    const QCommandLineOption clear(QStringLiteral("clear"), QStringLiteral("Tick \"Clear screen each frame\"."));
    parser.addOption(clear);
    const QCommandLineOption noAutosave(QStringLiteral("no-autosave"),
                                        QStringLiteral("Keep no session for the next start, and offer none back."));
    parser.addOption(noAutosave);
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("A ship or session file to open."),
                                 QStringLiteral("[FILE]"));

    if (!parser.parse(withoutQtOptions(arguments))) {
        result.exitCode = 2;
        result.output = parser.errorText().simplified() + QStringLiteral(" (try --help)");
        return result;
    }
    if (parser.isSet(help)) {
        result.exitCode = 0;
        result.output = parser.helpText();
        return result;
    }
    if (parser.isSet(QStringLiteral("help-all"))) {
        result.exitCode = 0;
        result.output = parser.helpText() + qtOptionsHelp();
        return result;
    }
    if (parser.isSet(version)) {
        result.exitCode = 0;
        result.output = QCoreApplication::applicationName() + QLatin1Char(' ') +
                        QCoreApplication::applicationVersion() + QLatin1Char('\n');
        return result;
    }
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1) {
        result.exitCode = 2;
        result.output = QStringLiteral("more than one FILE given (try --help)");
        return result;
    }

    std::vector<std::pair<int, QString>>& texts = result.fields.texts;
    if (!files.isEmpty()) {
        std::string error;
        const auto contents = ship::readFile(QFile::encodeName(files.front()).toStdString(), error);
        if (!contents) {
            result.exitCode = 2;
            result.output = text(error).simplified();
            return result;
        }
        const ship::Figures& f = contents->ship.figures;
        for (const motion::FieldInfo& field : fieldOptions)
            texts.emplace_back(field.id, text(ship::numberText(f.*motion::memberOf(field.field))));
        result.fields.clearEachFrame = f.clearEachFrame;
        result.fields.session = contents->session;
        // Kept as Open keeps them, so a save over the file loses nothing of it.
        if (!contents->session)
            result.fields.ship = contents->ship;
    }
    for (std::size_t k = 0; k < std::size(fieldOptions); ++k) {
        if (!parser.isSet(options[k]))
            continue;
        const QString value = parser.value(options[k]); // the last one given
        auto it = std::find_if(texts.begin(), texts.end(), [&](const auto& t) { return t.first == fieldOptions[k].id; });
        if (it != texts.end())
            it->second = value;
        else
            texts.emplace_back(fieldOptions[k].id, value);
    }
    if (parser.isSet(clear))
        result.fields.clearEachFrame = true;
    result.fields.autosave = !parser.isSet(noAutosave);
    return result;
}

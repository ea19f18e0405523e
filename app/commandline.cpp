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

    if (!parser.parse(arguments)) {
        result.exitCode = 2;
        result.output = parser.errorText().simplified() + QStringLiteral(" (try --help)");
        return result;
    }
    if (parser.isSet(help)) {
        result.exitCode = 0;
        result.output = parser.helpText();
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

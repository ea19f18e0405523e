#include "app/commandline.h"

#include "res/resource.h"
#include "ship/shipfile.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>

#include <algorithm>

namespace {

struct FieldOption {
    const char* name;
    int id;
    const char* help;
};

const FieldOption fieldOptions[] = {
    {"maxspeed", IDC_MAXSPEED, "MaxSpeed field text."},
    {"baseorbit", IDC_BASEORBIT, "BaseOrbit field text."},
    {"mass", IDC_MASS, "Mass field text."},
    {"agility", IDC_AGILITY, "Agility field text."},
    {"timefactor", IDC_TIMEFACTOR, "TimeFactor field text."},
    {"delta", IDC_DELTA, "Delta field text."},
    {"refresh", IDC_REFRESH, "Refresh field text."},
};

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
    for (const FieldOption& f : fieldOptions) {
        options.emplace_back(QString::fromLatin1(f.name), QString::fromLatin1(f.help), QStringLiteral("TEXT"));
        parser.addOption(options.back());
    }
    const QCommandLineOption clear(QStringLiteral("clear"), QStringLiteral("Tick \"Clear screen each frame\"."));
    parser.addOption(clear);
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
        const double values[] = {f.maxSpeed, f.baseOrbit, f.mass, f.agility, f.timeFactor, f.delta, f.refresh};
        for (std::size_t k = 0; k < std::size(fieldOptions); ++k)
            texts.emplace_back(fieldOptions[k].id, text(ship::numberText(values[k])));
        result.fields.clearEachFrame = f.clearEachFrame;
        result.fields.session = contents->session;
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
    return result;
}

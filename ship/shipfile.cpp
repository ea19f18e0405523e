// SPDX-License-Identifier: MIT
#include "ship/shipfile.h"

#include "platform/console.h"
#include "ship/jsonscreen.h"
#include "ship/requirementsfile.h"
#include "ship/unknownkeys.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <type_traits>
#include <utility>

#include <fcntl.h>
#if defined(O_NONBLOCK)
#include <unistd.h>
#endif

namespace ship {

namespace {

using nlohmann::json;

constexpr std::string_view ShipFormat = "trevalo-ship";
constexpr std::string_view SessionFormat = "trevalo-session";

/// The field's number in `f`; the check box has none.
double numberOf(const Figures& f, Field field)
{
    return f.*motion::memberOf(field);
}

/// Appends the "figures" object, or returns false with `error` set when one is not finite
/// and `anyFigure` is false (a ship file: the tools that read one take finite figures only).
bool writeFigures(std::string& out, const Figures& f, std::string_view indent, std::string& error,
                  bool anyFigure = false)
{
    out += "{";
    for (const motion::FieldInfo& info : motion::Fields) {
        out += info.field == motion::Fields.front().field ? "\n" : ",\n";
        out += indent;
        out += "  \"";
        out += info.key;
        out += "\": ";
        if (info.checkBox) {
            out += f.clearEachFrame ? "true" : "false";
            continue;
        }
        const double v = numberOf(f, info.field);
        if (!std::isfinite(v) && anyFigure) {
            out += jsonString(nonFiniteWord(v));
            continue;
        }
        if (!std::isfinite(v)) {
            error = std::string(info.label) + " is " + (std::isnan(v) ? "not a number" : "infinite") +
                    ", which a ship file cannot hold";
            return false;
        }
        out += jsonNumber(v);
    }
    out += "\n";
    out += indent;
    out += "}";
    return true;
}

/// `out`, or nothing with `error` set when it is longer than readFile reads: a file
/// written that could not be opened again would lose what it holds at the next start.
std::optional<std::string> readable(std::string out, std::string& error)
{
    if (out.size() <= MaxFileBytes)
        return out;
    error = "it would be larger than 10 MB, more than can be opened again (a note too long?)";
    return std::nullopt;
}

void writeHeader(std::string& out, std::string_view format)
{
    out += "{\n  \"format\": ";
    out += jsonString(format);
    out += ",\n  \"version\": ";
    out += std::to_string(FormatVersion);
    out += ",\n";
}

/// The figures of `object["figures"]`, the dialog's defaults for those left out; with
/// `anyFigure` (a session file) a figure may also be one of the words of nonFiniteWord.
bool readFigures(const json& object, std::string_view where, Figures& f, std::string& error, bool anyFigure = false)
{
    f = Figures{};
    const auto it = object.find("figures");
    if (it == object.end())
        return true;
    if (!it->is_object()) {
        error = std::string(where) + "\"figures\" is not an object";
        return false;
    }
    for (const motion::FieldInfo& info : motion::Fields) {
        const Field field = info.field;
        const auto v = it->find(info.key);
        if (v == it->end())
            continue;
        if (info.checkBox) {
            if (!v->is_boolean()) {
                error = std::string(where) + "figure \"" + std::string(info.key) + "\" is " + shownJson(*v) +
                        ", not true or false";
                return false;
            }
            f.clearEachFrame = v->get<bool>();
        } else {
            if (anyFigure && v->is_string()) {
                if (const auto number = nonFiniteNamed(v->get_ref<const std::string&>())) {
                    f.*motion::memberOf(field) = *number;
                    continue;
                }
            }
            const std::optional<double> number = numberIn(*v);
            if (!number) {
                error = std::string(where) + "figure \"" + std::string(info.key) + "\" is " + shownJson(*v) +
                        ", not a number";
                return false;
            }
            f.*motion::memberOf(field) = *number;
        }
    }
    return true;
}

/// Reads `key` of `object` into `out` (text or a flag) when it is there.
template <class T>
bool readMember(const json& object, const char* key, std::string_view where, T& out, std::string& error)
{
    static_assert(std::is_same_v<T, std::string> || std::is_same_v<T, bool>);
    constexpr bool text = std::is_same_v<T, std::string>;
    const auto it = object.find(key);
    if (it == object.end())
        return true;
    if (text ? !it->is_string() : !it->is_boolean()) {
        error = std::string(where) + "\"" + key + "\" is " + shownJson(*it) + (text ? ", not text" : ", not true or false");
        return false;
    }
    out = it->get<T>();
    return true;
}

bool readHistory(const json& top, Session& session, std::string& error)
{
    const auto it = top.find("history");
    if (it == top.end())
        return true;
    if (!it->is_array()) {
        error = "\"history\" is not a list";
        return false;
    }
    if (it->size() > MaxHistoryEntries) {
        error = "its history has " + std::to_string(it->size()) + " entries, more than " +
                std::to_string(MaxHistoryEntries);
        return false;
    }
    std::size_t pins = 0, baselines = 0;
    for (std::size_t i = 0; i < it->size(); ++i) {
        const json& e = (*it)[i];
        const std::string where = "history entry " + std::to_string(i + 1) + ": ";
        if (!e.is_object()) {
            error = where + "is not an object";
            return false;
        }
        SessionEntry entry;
        if (!readFigures(e, where, entry.figures, error, true) || !readMember(e, "name", where, entry.name, error) ||
            !readMember(e, "note", where, entry.note, error) || !readMember(e, "pinned", where, entry.pinned, error) ||
            !readMember(e, "baseline", where, entry.baseline, error))
            return false;
        if (entry.baseline && !entry.pinned) {
            error = where + "is the baseline but not pinned";
            return false;
        }
        pins += entry.pinned;
        baselines += entry.baseline;
        session.history.push_back(std::move(entry));
    }
    if (pins > MaxPins) {
        error = "its history has " + std::to_string(pins) + " pinned entries, more than " + std::to_string(MaxPins);
        return false;
    }
    if (baselines > 1) {
        error = "its history has " + std::to_string(baselines) + " baselines, more than one";
        return false;
    }
    return true;
}

} // namespace

std::string fieldText(const Figures& figures, Field field)
{
    if (motion::infoOf(field).checkBox)
        return figures.clearEachFrame ? "on" : "off";
    return numberText(numberOf(figures, field));
}

bool differs(const Figures& a, const Figures& b, Field field)
{
    if (motion::infoOf(field).checkBox)
        return a.clearEachFrame != b.clearEachFrame;
    return !motion::sameBits(numberOf(a, field), numberOf(b, field));
}

std::string numberText(double value)
{
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value > 0 ? "1e999" : "-1e999";
    char buffer[64];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, r.ptr);
}

std::optional<Contents> parse(std::string_view text, std::string& error)
{
    // Screened first, so that the tree is built only from text that is JSON, shallow and of
    // bounded size.
    if (std::string wrong = screenJson(text); !wrong.empty()) {
        error = platform::wellFormedText(wrong);
        return std::nullopt;
    }
    json top;
    try {
        top = json::parse(text.begin(), text.end());
    } catch (const json::exception& e) {
        error = platform::wellFormedText("is not JSON (" + parserMessage(e) + ")"); // not reached after the screen
        return std::nullopt;
    }
    const auto format = top.is_object() ? top.find("format") : top.end();
    if (!top.is_object() || format == top.end()) {
        error = "is not a ship or session file (it has no \"format\")";
        return std::nullopt;
    }
    const std::string* name = format->is_string() ? format->get_ptr<const std::string*>() : nullptr;
    const bool isShip = name && *name == ShipFormat;
    if (!isShip && !(name && *name == SessionFormat)) {
        error = "is not a ship or session file (its format is " + shownJson(*format) + ")";
        return std::nullopt;
    }
    const auto version = top.find("version");
    if (version == top.end() || !version->is_number_integer()) {
        error = "has no whole version number";
        return std::nullopt;
    }
    if (version->is_number_unsigned() ? version->get<std::uint64_t>() > FormatVersion
                                      : version->get<std::int64_t>() > FormatVersion) {
        error = "is of a newer version (" + version->dump() + ") than this program reads (" +
                std::to_string(FormatVersion) + ")";
        return std::nullopt;
    }
    if (version->get<std::int64_t>() < 1) {
        error = "has an unknown version (" + version->dump() + ")";
        return std::nullopt;
    }

    Contents contents;
    if (!readFigures(top, "", contents.ship.figures, error, !isShip) ||
        !readRequirements(top, contents.ship.requirements, error, isShip ? Rows::Finished : Rows::Unfinished))
        return std::nullopt;
    if (isShip) {
        if (!readMember(top, "name", "", contents.ship.name, error) ||
            !readMember(top, "note", "", contents.ship.note, error))
            return std::nullopt;
        contents.ship.unknown = unknownKeys(text, {"format", "version", "name", "note", "figures", "requirements"});
        return contents;
    }
    Session session;
    session.current = contents.ship.figures;
    session.requirements = contents.ship.requirements;
    if (!readMember(top, "name", "", session.name, error) || !readHistory(top, session, error))
        return std::nullopt;
    session.unknown = unknownKeys(text, {"format", "version", "name", "figures", "history", "requirements"});
    contents.ship.name = session.name;
    contents.session = std::move(session);
    return contents;
}

namespace {

/// Opens `name` for reading; where the system has it, without ever waiting: neither in the
/// open (a pipe with no writer) nor in a read (a file in /proc that never ends).
std::FILE* openToRead(const std::string& name)
{
#if defined(O_NONBLOCK)
    const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    std::FILE* file = ::fdopen(fd, "rb");
    if (!file)
        ::close(fd);
    return file;
#else
    return platform::openFile(name, "rb");
#endif
}

} // namespace

std::optional<Contents> readFile(const std::string& name, std::string& error)
{
    // A pipe with no writer would block the open for ever, a device never end: a ship is a
    // regular file.
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(platform::filePath(name), ec);
    if (!ec && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        error = name + ": is not a regular file";
        return std::nullopt;
    }
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(openToRead(name), &std::fclose);
    if (!file) {
        error = name + ": " + std::strerror(errno);
        return std::nullopt;
    }
    // Read in pieces up to one byte past the limit, so that a pipe or a file that grows
    // is bounded too.
    std::string text;
    char buffer[65536];
    while (text.size() <= MaxFileBytes) {
        const std::size_t n = std::fread(buffer, 1, sizeof buffer, file.get());
        text.append(buffer, n);
        if (n < sizeof buffer)
            break;
    }
    if (std::ferror(file.get())) {
        // A "regular" file that has nothing yet (/proc/kmsg) would wait for ever: it is not one.
        error = name + ": " +
                (errno == EAGAIN || errno == EWOULDBLOCK ? "is not a file that can be read to its end"
                                                         : std::strerror(errno));
        return std::nullopt;
    }
    if (text.size() > MaxFileBytes) {
        error = name + ": is larger than 10 MB";
        return std::nullopt;
    }
    std::optional<Contents> contents = parse(text, error);
    if (!contents)
        error = name + ": " + error;
    return contents;
}

std::optional<std::string> writeShip(const Ship& ship, std::string& error)
{
    std::string out;
    writeHeader(out, ShipFormat);
    out += "  \"name\": " + jsonString(ship.name) + ",\n";
    out += "  \"note\": " + jsonString(ship.note) + ",\n";
    out += "  \"figures\": ";
    if (!writeFigures(out, ship.figures, "  ", error) || !writeRequirements(out, ship.requirements, error))
        return std::nullopt;
    writeUnknown(out, ship.unknown);
    out += "\n}\n";
    return readable(std::move(out), error);
}

std::optional<std::string> writeSession(const Session& session, std::string& error)
{
    std::string out;
    writeHeader(out, SessionFormat);
    out += "  \"name\": " + jsonString(session.name) + ",\n";
    out += "  \"figures\": ";
    writeFigures(out, session.current, "  ", error, true);
    if (!writeRequirements(out, session.requirements, error, Rows::Unfinished))
        return std::nullopt;
    out += ",\n  \"history\": [";
    for (std::size_t i = 0; i < session.history.size(); ++i) {
        const SessionEntry& e = session.history[i];
        out += i ? ",\n    {\n" : "\n    {\n";
        out += "      \"name\": " + jsonString(e.name) + ",\n";
        out += "      \"note\": " + jsonString(e.note) + ",\n";
        out += std::string("      \"pinned\": ") + (e.pinned ? "true" : "false") + ",\n";
        out += std::string("      \"baseline\": ") + (e.baseline ? "true" : "false") + ",\n";
        out += "      \"figures\": ";
        writeFigures(out, e.figures, "      ", error, true);
        out += "\n    }";
    }
    out += session.history.empty() ? "]" : "\n  ]";
    writeUnknown(out, session.unknown);
    out += "\n}\n";
    return readable(std::move(out), error);
}

std::string shellQuote(std::string_view text)
{
    const auto plain = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               std::string_view("@%+=:,./_-").find(c) != std::string_view::npos;
    };
    bool quote = text.empty();
    for (const char c : text)
        quote = quote || !plain(c);
    if (!quote)
        return std::string(text);
    std::string out = "'";
    for (const char c : text) {
        if (c == '\'')
            out += "'\\''";
        else
            out.push_back(c);
    }
    return out + "'";
}

std::string traceCommand(const Figures& f)
{
    std::string out = "trevalo-trace";
    for (int k = 0; k < motion::FigureCount; ++k) {
        const Field field = motion::fieldOf(static_cast<motion::Figure>(k));
        out += " --";
        out += fieldKey(field);
        out += " ";
        out += shellQuote(fieldText(f, field));
    }
    return out;
}

} // namespace ship

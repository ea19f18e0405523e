// SPDX-License-Identifier: MIT
#include "trace/check.h"

#include "platform/console.h"
#include "trace/values.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <system_error>
#include <utility>

#include <unistd.h>

namespace trace {

namespace {

/// A testsuite's counts.
struct Counts {
    std::size_t tests = 0, failures = 0, errors = 0, skipped = 0;
    void add(const Counts& c)
    {
        tests += c.tests;
        failures += c.failures;
        errors += c.errors;
        skipped += c.skipped;
    }
};

Counts countsOf(const CheckedFile& file)
{
    if (!file.error.empty())
        return {1, 0, 1, 0};
    Counts c;
    c.tests = file.verdicts.size() + file.passedOver.size();
    c.skipped = file.passedOver.size();
    for (const analysis::Verdict& v : file.verdicts)
        c.failures += v.holds ? 0 : 1;
    return c;
}

/// The counts as attributes; `skipped` (which a testsuites element may not have) when asked
/// and not 0.
std::string countAttributes(const Counts& c, bool skipped = false)
{
    return " tests=\"" + std::to_string(c.tests) + "\" failures=\"" + std::to_string(c.failures) + "\" errors=\"" +
           std::to_string(c.errors) + "\"" +
           (skipped && c.skipped ? " skipped=\"" + std::to_string(c.skipped) + "\"" : std::string());
}

/// A testcase of the suite `suite` named `name` (both as xmlText gives them) with an error
/// of `type` saying `what`.
std::string errorCase(const std::string& suite, const char* name, std::string_view what, const char* type)
{
    const std::string message = xmlText(what);
    return "    <testcase classname=\"" + suite + "\" name=\"" + name + "\">\n      <error message=\"" + message +
           "\" type=\"" + type + "\">" + message + "</error>\n    </testcase>\n";
}

} // namespace

std::string xmlText(std::string_view text)
{
    std::string escaped;
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        case '"': escaped += "&quot;"; break;
        case '\'': escaped += "&apos;"; break;
        // As references: a parser turns a raw line break or tab in an attribute into a space.
        case '\t': escaped += "&#9;"; break;
        case '\n': escaped += "&#10;"; break;
        case '\r': escaped += "&#13;"; break;
        default:
            if (u < 0x20 || u == 0x7f) {
                constexpr char Hex[] = "0123456789abcdef";
                escaped += "\\x";
                escaped += Hex[u >> 4];
                escaped += Hex[u & 15];
            } else {
                escaped += c;
            }
        }
    }
    return platform::wellFormedText(escaped);
}

std::string junitReport(std::span<const CheckedFile> files, std::string_view fault)
{
    Counts all;
    std::string body;
    for (const CheckedFile& file : files) {
        const Counts c = countsOf(file);
        all.add(c);
        const std::string name = xmlText(file.name);
        body += "  <testsuite name=\"" + name + "\"" + countAttributes(c, true) + ">\n";
        if (!file.error.empty())
            body += errorCase(name, "read", file.error, "input");
        for (const analysis::Verdict& v : file.verdicts) {
            const std::string text = xmlText(verdictText(v));
            body += "    <testcase classname=\"" + name + "\" name=\"" + text + "\"";
            if (v.holds)
                body += "/>\n";
            else
                body += ">\n      <failure message=\"" + text + "\" type=\"requirement\">" + text +
                        "</failure>\n    </testcase>\n";
        }
        for (const ship::ColumnBound& b : file.passedOver) {
            const std::string text = xmlText(passedOverText(b));
            body += "    <testcase classname=\"" + name + "\" name=\"" + text + "\">\n      <skipped message=\"" +
                    text + "\"/>\n    </testcase>\n";
        }
        body += "  </testsuite>\n";
    }
    const std::string run = "trevalo-trace --check";
    if (!fault.empty()) {
        const Counts c{1, 0, 1, 0};
        all.add(c);
        body += "  <testsuite name=\"" + run + "\"" + countAttributes(c) + ">\n" + errorCase(run, "run", fault, "input") +
                "  </testsuite>\n";
    }
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites name=\"" + run + "\"" + countAttributes(all) +
           ">\n" + body + "</testsuites>\n";
}

std::string junitErrorReport(std::string_view fault)
{
    return junitReport({}, fault);
}

void reportFault(const std::string& path, const std::string& fault, std::FILE* err)
{
    std::string error;
    try {
        if (replaceFile(path, junitErrorReport(fault), error))
            return;
    } catch (const std::bad_alloc&) {
        error = path + ": out of memory";
    }
    std::fprintf(err, "trevalo-trace: the JUnit report %s\n", error.c_str());
}

/// Writes `text` to `file` and closes it; false with `error` naming `path` when either fails.
bool writeAndClose(std::unique_ptr<std::FILE, int (*)(std::FILE*)> file, const std::string& path,
                   std::string_view text, std::string& error)
{
    const bool wrote = std::fwrite(text.data(), 1, text.size(), file.get()) == text.size() &&
                       std::fflush(file.get()) == 0;
    const int writeErrno = errno;
    const bool closed = std::fclose(file.release()) == 0;
    if (!wrote || !closed) {
        error = oneLine(path + ": " + std::strerror(wrote ? errno : writeErrno));
        return false;
    }
    return true;
}

/// Writes `text` into what is already at `path` (a pipe, a terminal, /dev/stdout), there
/// being no file to put a whole one in place of.
bool writeInPlace(const std::string& path, std::string_view text, std::string& error)
{
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (!file) {
        error = oneLine(path + ": " + std::strerror(errno));
        return false;
    }
    return writeAndClose(std::move(file), path, text, error);
}

bool replaceFile(const std::string& named, std::string_view text, std::string& error)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::file_status target = fs::status(named, ec);
    // A pipe or a device (a report to /dev/stdout, say) is written into: renaming a file over
    // it would replace the device with a file.
    if (fs::exists(target) && !fs::is_regular_file(target) && !fs::is_directory(target))
        return writeInPlace(named, text, error);
    // A link names where the report goes: the new report replaces the file it points to,
    // not the link.
    std::string path = named;
    if (fs::is_symlink(fs::symlink_status(named, ec))) {
        const fs::path resolved = fs::weakly_canonical(named, ec);
        if (ec) {
            error = oneLine(named + ": " + ec.message());
            return false;
        }
        path = resolved.string();
    }
    // The temporary file sits beside the report, so that the rename stays on one file system
    // and so is whole or nothing.
    std::string temporary;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(nullptr, &std::fclose);
    for (int attempt = 0; attempt < 100 && !file; ++attempt) {
        temporary = path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
#if defined(_WIN32)
        // The Windows C library has no "x"; the process number keeps the name apart.
        file.reset(std::fopen(temporary.c_str(), "wb"));
#else
        // "x": never opens a file that is already there (another run's).
        file.reset(std::fopen(temporary.c_str(), "wbx"));
#endif
        if (!file && errno != EEXIST)
            break;
    }
    if (!file) {
        error = oneLine(path + ": " + std::strerror(errno));
        return false;
    }
    if (!writeAndClose(std::move(file), path, text, error)) {
        std::remove(temporary.c_str());
        return false;
    }
    ec.clear();
    std::filesystem::rename(temporary, path, ec);
    if (ec) {
        error = oneLine(path + ": " + ec.message());
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace trace

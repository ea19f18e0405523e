// SPDX-License-Identifier: MIT
// Every refusal of the C library is a code and leaves the outputs as they were; ship
// texts and files are read as the tool reads them, with its messages.
#include "tests/lib/libtest.h"

#include "ship/shipfile.h"
#include "tests/support/hostfloatmode.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace libtest;

TEST(LibraryErrors, RefusedWithACodeAndNothingWritten)
{
    const trevalo_ship_def good = trevalo_default_ship_def();
    Ship s(good);
    trevalo_vec2 v{7, 7};
    std::uint64_t n = 7;
    trevalo_ship* made = nullptr;
    trevalo_summary_result summary{};
    EXPECT_EQ(trevalo_ship_create(nullptr, &made), TREVALO_ERROR_NULL_POINTER);
    EXPECT_EQ(trevalo_ship_create(&good, nullptr), TREVALO_ERROR_NULL_POINTER);
    EXPECT_EQ(trevalo_ship_step(nullptr, 1), TREVALO_ERROR_NULL_POINTER);
    EXPECT_EQ(trevalo_ship_position(nullptr, &v), TREVALO_ERROR_NULL_POINTER);
    EXPECT_EQ(trevalo_ship_velocity(s.ship, nullptr), TREVALO_ERROR_NULL_POINTER);
    EXPECT_EQ(trevalo_ship_course_point(nullptr, nullptr), TREVALO_ERROR_NULL_POINTER);
    EXPECT_EQ(trevalo_ship_frame(nullptr, &n), TREVALO_ERROR_NULL_POINTER);
    EXPECT_EQ(trevalo_ship_tick(s.ship, nullptr), TREVALO_ERROR_NULL_POINTER);
    EXPECT_EQ(trevalo_ship_set_state(nullptr, {0, 0}, {0, 0}), TREVALO_ERROR_NULL_POINTER);
    EXPECT_EQ(trevalo_frames_for_time(1, 1, nullptr, nullptr), TREVALO_ERROR_NULL_POINTER);
    EXPECT_EQ(trevalo_summary(nullptr, 0, &summary), TREVALO_ERROR_NULL_POINTER);
    EXPECT_EQ(trevalo_summary(&good, 0, nullptr), TREVALO_ERROR_NULL_POINTER);
    EXPECT_EQ(trevalo_ship_def_from_string(nullptr, 0, nullptr, nullptr, 0), TREVALO_ERROR_NULL_POINTER);
    EXPECT_EQ(trevalo_ship_def_from_file(nullptr, nullptr, nullptr, 0), TREVALO_ERROR_NULL_POINTER);
    trevalo_ship_destroy(nullptr);
    EXPECT_EQ(v.x, 7);
    EXPECT_EQ(n, 7u);
    EXPECT_EQ(made, nullptr);

    // Every figure and start coordinate, NaN and either infinity.
    double trevalo_ship_def::*const figures[] = {&trevalo_ship_def::max_speed, &trevalo_ship_def::base_orbit,
                                                 &trevalo_ship_def::mass, &trevalo_ship_def::agility,
                                                 &trevalo_ship_def::delta};
    for (const double bad : {NaN, Inf, -Inf}) {
        std::vector<trevalo_ship_def> defs;
        for (double trevalo_ship_def::*figure : figures) {
            defs.push_back(good);
            defs.back().*figure = bad;
        }
        for (double trevalo_vec2::*coordinate : {&trevalo_vec2::x, &trevalo_vec2::y}) {
            defs.push_back(good);
            defs.back().position.*coordinate = bad;
            defs.push_back(good);
            defs.back().velocity.*coordinate = bad;
        }
        for (std::size_t k = 0; k < defs.size(); ++k) {
            SCOPED_TRACE(std::to_string(bad) + " in entry " + std::to_string(k));
            EXPECT_EQ(trevalo_ship_create(&defs[k], &made), TREVALO_ERROR_NOT_FINITE);
            EXPECT_EQ(made, nullptr);
            EXPECT_EQ(trevalo_summary(&defs[k], 10, &summary), TREVALO_ERROR_NOT_FINITE);
        }
        const motion::Frame before = frameOf(s.ship);
        EXPECT_EQ(trevalo_ship_set_state(s.ship, {bad, 0}, {0, 0}), TREVALO_ERROR_NOT_FINITE);
        EXPECT_EQ(trevalo_ship_set_state(s.ship, {0, 0}, {0, bad}), TREVALO_ERROR_NOT_FINITE);
        EXPECT_TRUE(same(frameOf(s.ship), before));
        EXPECT_EQ(trevalo_frames_for_time(bad, 1, &n, nullptr), TREVALO_ERROR_NOT_FINITE);
        EXPECT_EQ(trevalo_frames_for_time(1, bad, &n, nullptr), TREVALO_ERROR_NOT_FINITE);
    }
    EXPECT_EQ(n, 7u);

    // A tick boundary only, and no count past 2^64 - 1.
    ASSERT_EQ(trevalo_ship_step(s.ship, 3), TREVALO_OK);
    EXPECT_EQ(trevalo_ship_set_state(s.ship, {0, 0}, {0, 0}), TREVALO_ERROR_NOT_AT_TICK);
    EXPECT_EQ(trevalo_ship_step(s.ship, std::numeric_limits<std::uint64_t>::max()), TREVALO_ERROR_OVERFLOW);
    // A trace refuses before it writes: a null buffer, more doubles than memory can address.
    const motion::Frame atThree = frameOf(s.ship);
    double row[4] = {-1, -1, -1, -1};
    EXPECT_EQ(trevalo_ship_trace(nullptr, 1, row), TREVALO_ERROR_NULL_POINTER);
    EXPECT_EQ(trevalo_ship_trace(s.ship, 1, nullptr), TREVALO_ERROR_NULL_POINTER);
    EXPECT_EQ(trevalo_ship_trace(s.ship, std::numeric_limits<std::uint64_t>::max(), row), TREVALO_ERROR_OVERFLOW);
    EXPECT_EQ(trevalo_ship_trace(s.ship, std::numeric_limits<std::size_t>::max() / 32 + 1, row),
              TREVALO_ERROR_OVERFLOW);
    EXPECT_EQ(row[0], -1);
    EXPECT_EQ(trevalo_ship_trace(s.ship, 0, nullptr), TREVALO_OK); // nothing to write
    EXPECT_TRUE(same(frameOf(s.ship), atThree));
    ASSERT_EQ(trevalo_ship_frame(s.ship, &n), TREVALO_OK);
    EXPECT_EQ(n, 3u);

    // A start other than the tool's has no summary of the tool's.
    trevalo_ship_def moved = good;
    moved.position.x = -24999;
    EXPECT_EQ(trevalo_summary(&moved, 10, &summary), TREVALO_ERROR_START_STATE);

    for (trevalo_status status = TREVALO_OK; status <= TREVALO_ERROR_TASK_RUNNER; ++status)
        EXPECT_STRNE(trevalo_status_text(status), trevalo_status_text(-1)) << status;
}

TEST(LibraryShipFiles, ReadAsTheToolReadsThemWithItsMessages)
{
    struct Case {
        const char* name;
        std::string text;
        trevalo_status status;
        const char* messageHas; ///< a piece of the message, or the expected maxspeed's text
    };
    const Case cases[] = {
        {"a ship", R"({"format":"trevalo-ship","version":1,"figures":{"maxspeed":1234.5}})", TREVALO_OK, ""},
        {"not JSON", "{maxspeed", TREVALO_ERROR_BAD_FILE, "is not JSON"},
        {"empty", "", TREVALO_ERROR_BAD_FILE, ""},
        {"an array", "[1,2]", TREVALO_ERROR_BAD_FILE, ""},
        {"an infinite figure", R"({"format":"trevalo-ship","version":1,"figures":{"mass":1e999}})",
         TREVALO_ERROR_BAD_FILE, "out of range"},
        {"past the size limit", std::string(ship::MaxFileBytes + 1, ' '), TREVALO_ERROR_BAD_FILE, "10 MB"},
        {"a wrong figure", R"({"format":"trevalo-ship","version":1,"figures":{"maxspeed":"fast"}})",
         TREVALO_ERROR_BAD_FILE, "maxspeed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        trevalo_ship_def def{};
        def.mass = 42;
        char message[256] = "untouched";
        const trevalo_status status =
            trevalo_ship_def_from_string(c.text.data(), c.text.size(), &def, message, sizeof message);
        EXPECT_EQ(status, c.status) << message;
        std::string error;
        const auto contents = ship::parse(c.text, error);
        if (status == TREVALO_OK) {
            ASSERT_TRUE(contents);
            EXPECT_EQ(def.max_speed, contents->ship.figures.maxSpeed);
            EXPECT_EQ(def.mass, contents->ship.figures.mass);
            EXPECT_EQ(def.position.x, motion::StartPosition.x);
        } else {
            EXPECT_EQ(def.mass, 42); // nothing half-written
            if (contents || c.text.size() > ship::MaxFileBytes)
                EXPECT_NE(std::string(message), error); // what the tool's reading says before parsing or after
            else
                EXPECT_EQ(std::string(message), error);
            EXPECT_NE(std::string(message).find(c.messageHas), std::string::npos);
        }
    }
    // A message cut to a small buffer stays terminated.
    char tiny[4] = "xyz";
    trevalo_ship_def def{};
    EXPECT_EQ(trevalo_ship_def_from_string("{", 1, &def, tiny, sizeof tiny), TREVALO_ERROR_BAD_FILE);
    EXPECT_EQ(std::string(tiny).size(), 3u);

    // A file that is not there names itself, as the tool's message does.
    const std::string missing = (std::filesystem::temp_directory_path() / "trevalo-lib-no-such.json").string();
    char message[512] = "";
    EXPECT_EQ(trevalo_ship_def_from_file(missing.c_str(), &def, message, sizeof message), TREVALO_ERROR_BAD_FILE);
    std::string error;
    EXPECT_FALSE(ship::readFile(missing, error));
    EXPECT_EQ(std::string(message), error);
    EXPECT_EQ(std::string(message).rfind(missing, 0), 0u);

    // A refusal before any reading still fills the buffer: a caller prints it after any failure.
    const std::string nullText(trevalo_status_text(TREVALO_ERROR_NULL_POINTER));
    std::strcpy(message, "untouched");
    EXPECT_EQ(trevalo_ship_def_from_string(nullptr, 0, &def, message, sizeof message), TREVALO_ERROR_NULL_POINTER);
    EXPECT_EQ(std::string(message), nullText);
    std::strcpy(message, "untouched");
    EXPECT_EQ(trevalo_ship_def_from_file(missing.c_str(), nullptr, message, sizeof message), TREVALO_ERROR_NULL_POINTER);
    EXPECT_EQ(std::string(message), nullText);
}
TEST(LibraryShipFiles, FiguresReadToTheSameBitsWhateverFloatModeTheCallerLeftOn)
{
    // Decimals that are no double: each mode would round them its own way.
    const std::string text =
        R"({"format":"trevalo-ship","version":1,"figures":{"maxspeed":0.1,"mass":1.201179,"agility":-2.029725}})";
    trevalo_ship_def expected{};
    ASSERT_EQ(trevalo_ship_def_from_string(text.data(), text.size(), &expected, nullptr, 0), TREVALO_OK);
    for (const testsupport::HostMode mode : testsupport::HostModes) {
        SCOPED_TRACE(testsupport::nameOf(mode));
        trevalo_ship_def def{};
        {
            testsupport::ScopedHostMode host(mode);
            ASSERT_EQ(trevalo_ship_def_from_string(text.data(), text.size(), &def, nullptr, 0), TREVALO_OK);
        }
        EXPECT_TRUE(same(def.max_speed, expected.max_speed));
        EXPECT_TRUE(same(def.mass, expected.mass));
        EXPECT_TRUE(same(def.agility, expected.agility));
    }
}

} // namespace

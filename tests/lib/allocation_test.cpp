// SPDX-License-Identifier: MIT
// Memory running out inside the library is a status, never an abort: the program's
// operator new (which the library's calls reach too) fails on request.
#include "trevalo/trevalo.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

// The replacements below pair malloc with free; GCC, seeing a new-expression meet a free
// after inlining, would call them mismatched.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
std::atomic<bool> failAllocations{false};

void* allocate(std::size_t size)
{
    if (failAllocations.load(std::memory_order_relaxed))
        return nullptr;
    return std::malloc(size == 0 ? 1 : size);
}
} // namespace

void* operator new(std::size_t size)
{
    if (void* p = allocate(size))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size)
{
    return operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return allocate(size);
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace {

/// Fails every allocation while it lives.
struct NoMemory {
    NoMemory() { failAllocations = true; }
    ~NoMemory() { failAllocations = false; }
};

TEST(LibraryAllocation, RefusedWithACodeAndNothingWritten)
{
    const trevalo_ship_def def = trevalo_default_ship_def();
    const std::string text = R"({"format":"trevalo-ship","version":1,"figures":{"maxspeed":1234.5}})";
    trevalo_ship* ship = nullptr;
    trevalo_ship_def read = def;
    read.mass = 42;
    trevalo_batch* batch = nullptr;
    const trevalo_ship_def fleet[] = {def, def, def};
    trevalo_status created, parsed, batched;
    {
        const NoMemory none;
        created = trevalo_ship_create(&def, &ship);
        parsed = trevalo_ship_def_from_string(text.data(), text.size(), &read, nullptr, 0);
        batched = trevalo_batch_create(fleet, 3, &batch);
    }
    EXPECT_EQ(created, TREVALO_ERROR_OUT_OF_MEMORY);
    EXPECT_EQ(ship, nullptr);
    EXPECT_EQ(batched, TREVALO_ERROR_OUT_OF_MEMORY);
    EXPECT_EQ(batch, nullptr);
    EXPECT_EQ(parsed, TREVALO_ERROR_OUT_OF_MEMORY);
    EXPECT_EQ(read.mass, 42);
    // And once memory is back, the same calls succeed.
    ASSERT_EQ(trevalo_ship_create(&def, &ship), TREVALO_OK);
    trevalo_ship_destroy(ship);
    EXPECT_EQ(trevalo_ship_def_from_string(text.data(), text.size(), &read, nullptr, 0), TREVALO_OK);
    ASSERT_EQ(trevalo_batch_create(fleet, 3, &batch), TREVALO_OK);
    trevalo_batch_destroy(batch);
}

} // namespace

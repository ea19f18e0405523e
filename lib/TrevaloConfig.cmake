# SPDX-License-Identifier: MIT
# find_package(Trevalo): the targets Trevalo::trevalo (libtrevalo.so) and
# Trevalo::trevalo_static (libtrevalo.a, which needs the C++ runtime: link it from a project
# with CXX among its languages).
include(CMakeFindDependencyMacro)
find_dependency(Threads)
include("${CMAKE_CURRENT_LIST_DIR}/TrevaloTargets.cmake")

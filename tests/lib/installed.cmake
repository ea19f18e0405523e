# SPDX-License-Identifier: MIT
# Installs the library's components into a fresh prefix, then builds the C consumer against
# the installed files alone, as a game would: with find_package (shared and static) and with
# pkg-config (trevalo, and trevalo-static through --static), and runs each build.
# cmake -DBUILD=<build dir> -DWORK=<scratch dir> -DSOURCE=<consumer.c> -DPROJECT=<consumer
#       project> -DLIBDIR=<lib dir under the prefix> -DCC=<C compiler> -DCXX=<C++ compiler>
#       -DGENERATOR=<generator> -DMAKE=<make program> -DPKG_CONFIG=<pkg-config> -P installed.cmake
# With -DPACKAGES=ON instead of -DBUILD, the same builds against what the Debian packages
# libtrevalo1 and libtrevalo-dev installed under /usr (the system's own search paths, nothing
# installed or removed here).
function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} failed (${rc}):\n${out}\n${err}")
  endif()
  set(output "${out}" PARENT_SCOPE)
endfunction()

# The consumer prints its golden hash line once every check in it held.
function(check_consumer what program)
  run("${what}" ${program})
  if(NOT output MATCHES "defaults hash 5f037f0ffc3f46c7")
    message(FATAL_ERROR "${what} printed: ${output}")
  endif()
  message(STATUS "${what}: ${output}")
endfunction()

file(REMOVE_RECURSE ${WORK})
if(PACKAGES)
  set(prefix /usr)
else()
  set(prefix ${WORK}/prefix)
  foreach(component library library_dev)
    run("the install of ${component}" ${CMAKE_COMMAND} --install ${BUILD} --component ${component} --prefix ${prefix})
  endforeach()
endif()
foreach(file include/trevalo/trevalo.h ${LIBDIR}/libtrevalo.so ${LIBDIR}/libtrevalo.so.1 ${LIBDIR}/libtrevalo.a
        ${LIBDIR}/cmake/Trevalo/TrevaloConfig.cmake ${LIBDIR}/cmake/Trevalo/TrevaloConfigVersion.cmake
        ${LIBDIR}/pkgconfig/trevalo.pc ${LIBDIR}/pkgconfig/trevalo-static.pc share/doc/libtrevalo/LICENSE)
  if(NOT EXISTS ${prefix}/${file})
    message(FATAL_ERROR "the install holds no ${file}")
  endif()
endforeach()
# Nothing of the program's came along.
if(NOT PACKAGES)
  file(GLOB_RECURSE installed RELATIVE ${prefix} ${prefix}/*)
  foreach(file IN LISTS installed)
    if(NOT file MATCHES "(^include/trevalo/|^${LIBDIR}/libtrevalo\\.|^${LIBDIR}/cmake/Trevalo/|^${LIBDIR}/pkgconfig/trevalo|^share/doc/libtrevalo/)")
      message(FATAL_ERROR "the library's install holds ${file}")
    endif()
  endforeach()
endif()

# find_package, from a project of its own that sees only the prefix.
run("the consumer project's configure" ${CMAKE_COMMAND} -S ${PROJECT} -B ${WORK}/project -G ${GENERATOR}
    -DCMAKE_MAKE_PROGRAM=${MAKE} -DCMAKE_C_COMPILER=${CC} -DCMAKE_CXX_COMPILER=${CXX}
    -DCMAKE_PREFIX_PATH=${prefix} -DCONSUMER_SOURCE=${SOURCE} -DCMAKE_BUILD_TYPE=Release)
run("the consumer project's build" ${CMAKE_COMMAND} --build ${WORK}/project)
check_consumer("find_package, shared" ${WORK}/project/consumer_trevalo)
check_consumer("find_package, static" ${WORK}/project/consumer_trevalo_static)

# pkg-config, with a plain compiler command.
if(NOT PACKAGES)
  set(ENV{PKG_CONFIG_PATH} ${prefix}/${LIBDIR}/pkgconfig)
  set(ENV{PKG_CONFIG_LIBDIR} ${prefix}/${LIBDIR}/pkgconfig) # this prefix's files alone
  set(rpath -Wl,-rpath,${prefix}/${LIBDIR})
endif()
run("pkg-config trevalo" ${PKG_CONFIG} --cflags --libs trevalo)
separate_arguments(flags UNIX_COMMAND "${output}")
run("the pkg-config build, shared" ${CC} -std=c99 -Wall -Wextra -pedantic -Werror ${SOURCE} ${flags}
    ${rpath} -o ${WORK}/pc_shared)
check_consumer("pkg-config, shared" ${WORK}/pc_shared)
run("pkg-config --static trevalo-static" ${PKG_CONFIG} --static --cflags --libs trevalo-static)
separate_arguments(flags UNIX_COMMAND "${output}")
run("the pkg-config build, static" ${CC} -std=c99 -Wall -Wextra -pedantic -Werror ${SOURCE} ${flags}
    -o ${WORK}/pc_static)
check_consumer("pkg-config, static" ${WORK}/pc_static)
# A static build needs no libtrevalo.so to run (the packages' copy stays: the check removes
# the packages afterwards).
if(NOT PACKAGES)
  file(REMOVE ${prefix}/${LIBDIR}/libtrevalo.so ${prefix}/${LIBDIR}/libtrevalo.so.1)
  check_consumer("pkg-config, static, without the shared library" ${WORK}/pc_static)
  check_consumer("find_package, static, without the shared library" ${WORK}/project/consumer_trevalo_static)
endif()

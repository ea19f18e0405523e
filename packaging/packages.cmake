# The Debian packages, one per install component group (included at the end of the top
# directory, see CMakeLists.txt): trevalo from the program's unnamed component, libtrevalo1
# and libtrevalo-dev from the library's, python3-trevalo from the module's. Upstream version
# from the version record, Debian revision 1, for all of them (one source).
set(_packaging ${PROJECT_SOURCE_DIR}/packaging)
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_PACKAGE_NAME trevalo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(_version ${PROJECT_VERSION}-1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGE_CONTACT "The Trevalo developers <developers@trevalo.example.org>")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://trevalo.example.org/")
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_GENERATOR "")
# No package-wide summary: CPack would put it in front of every package's description.

# trevalo: the program, from the install rules without a component (only with the dialog).
set(_components)
if(TREVALO_GUI)
  list(APPEND _components Unspecified)
  set(CPACK_DEBIAN_UNSPECIFIED_PACKAGE_NAME trevalo)
  set(CPACK_DEBIAN_UNSPECIFIED_PACKAGE_SECTION science)
  set(CPACK_DEBIAN_UNSPECIFIED_DESCRIPTION "see how a ship of given speed, mass and agility orbits
Trevalo shows how a spaceship under a simple inertial model flies onto, and
then circles, an orbit of given radius: type the ship's figures, press Start
and watch the track form over the orbit circle. Its orbit analysis says where
a ship settles, how fast and how far from its circle, with plots against model
time.
.
trevalo-trace prints the model's frames, or those figures, as CSV, for one ship
or for sweeps over every figure, spread over cores or machines.")
endif()

set(_library_text "libtrevalo flies a ship tuned in Trevalo with the tool's own frame
computation, so a game's ship gives the tuned figures bit for bit on every
machine: a plain C interface with ship definitions, single ships and batches
of ships stepped in whole frames, the settled-orbit summary and ship files.")

# libtrevalo1: the shared library. Its symbols file names the version that brought each
# function, its shlibs file the version that brought the newest; its trigger has dpkg run
# ldconfig. CPack would also write a postinst and a postrm calling ldconfig (lintian:
# maintscript-calls-ldconfig; and a removed package with a postrm stays listed until purged)
# unless files of those names are among the control files: names of files that do not exist
# turn them off, and CPack skips them ("missing file" in its log).
set(_no_script ${PROJECT_BINARY_DIR}/packaging/no-maintainer-scripts)
list(APPEND _components library library_debian)
set(CPACK_COMPONENT_LIBRARY_GROUP runtime)
set(CPACK_COMPONENT_LIBRARY_DEBIAN_GROUP runtime)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME libtrevalo1)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SOURCE trevalo)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${_packaging}/libtrevalo1/symbols ${_packaging}/libtrevalo1/shlibs
    ${_packaging}/libtrevalo1/triggers ${_no_script}/postinst ${_no_script}/postrm)
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION "C library flying ships tuned in Trevalo, bit for bit
${_library_text}
.
This package holds the shared library.")

# libtrevalo-dev: what building against it needs, for exactly this libtrevalo1.
list(APPEND _components library_dev library_dev_debian)
set(CPACK_COMPONENT_LIBRARY_DEV_GROUP development)
set(CPACK_COMPONENT_LIBRARY_DEV_DEBIAN_GROUP development)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libtrevalo-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SOURCE trevalo)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "libtrevalo1 (= ${_version})")
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION "C library flying ships tuned in Trevalo - development files
${_library_text}
.
This package holds the header, libtrevalo.so, the static library, the CMake
package (find_package(Trevalo)) and the pkg-config files.")

# python3-trevalo: the module, for the Python it was built for, when it is built.
if(TARGET trevalo_python)
  list(APPEND _components python python_debian)
  set(CPACK_COMPONENT_PYTHON_GROUP python_module)
  set(CPACK_COMPONENT_PYTHON_DEBIAN_GROUP python_module)
  if(NOT Python3_EXECUTABLE)
    set(Python3_EXECUTABLE /usr/bin/python3)
  endif()
  execute_process(COMMAND ${Python3_EXECUTABLE} -c "import sys; print('%d.%d' % sys.version_info[:2])"
                  OUTPUT_VARIABLE _python OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX REPLACE "^([0-9]+)\\.([0-9]+)$" "\\2" _minor "${_python}")
  math(EXPR _next "${_minor} + 1")
  string(REGEX REPLACE "[0-9]+$" "${_next}" _python_next "${_python}")
  set(CPACK_DEBIAN_PYTHON_MODULE_PACKAGE_NAME python3-trevalo)
  set(CPACK_DEBIAN_PYTHON_MODULE_PACKAGE_SECTION python)
  set(CPACK_DEBIAN_PYTHON_MODULE_PACKAGE_SOURCE trevalo)
  set(CPACK_DEBIAN_PYTHON_MODULE_PACKAGE_DEPENDS
      "python3 (>= ${_python}~), python3 (<< ${_python_next}), python3-numpy")
  set(CPACK_DEBIAN_PYTHON_MODULE_DESCRIPTION "Python module flying ships tuned in Trevalo, bit for bit
The module trevalo gives Python the C library libtrevalo: a ship's frames as a
NumPy array, its settled-orbit summary, sweeps and batches of ships, with the
figures of the tool bit for bit.")
endif()
set(CPACK_COMPONENTS_ALL ${_components})
include(CPack)

# SPDX-License-Identifier: MIT
# The frames must be the same bits in every build, so the libraries that compute them are
# built without contraction (a*b+c fused into one rounding) and without fast math. A flag
# that would change that fails the configure instead of silently changing the figures.

# Flags that let the compiler reassociate, fuse, approximate or flush floating-point
# arithmetic, assume there are no NaNs or infinities, or compute with x87 excess precision;
# clang's -ffp-model=fast is -ffast-math by another name. -ffast-math and -mdaz-ftz at link
# time also link crtfastmath.o, which flushes subnormals to zero for the whole process, as
# a denormal mode other than ieee does for the code it builds.
set(_trevalo_inexact_flag
    "-(Ofast|ffast-math|ffp-contract=(fast|fast-honor-pragmas|on)|ffp-model=(fast|aggressive)|funsafe-math-optimizations|fassociative-math|freciprocal-math|ffinite-math-only|fno-honor-nans|fno-honor-infinities|fno-signed-zeros|fapprox-func|fdenormal-fp-math(-f32)?=[a-z,-]*(preserve-sign|positive-zero)[a-z,-]*|mdaz-ftz|mfpmath=(both|[a-z+]*387[a-z+]*))")
# A flag stands alone in a command line, a list or a generator expression.
set(_trevalo_flag_end "($|[ ;>])")
set(_trevalo_flag_start "(^|[ ;:>])")

function(_trevalo_refuse_inexact what text)
  if(text MATCHES "${_trevalo_flag_start}${_trevalo_inexact_flag}${_trevalo_flag_end}")
    string(STRIP "${CMAKE_MATCH_0}" flag)
    message(FATAL_ERROR "${what} holds ${flag}, which would let the compiler change the motion "
                        "figures' bits; Trevalo computes them without contraction or fast math.")
  endif()
endfunction()

# Checks the global flags of every build type. Called before project() as well, so that a
# flag the compiler does not know is refused here rather than by the compiler's first test.
function(trevalo_check_exact_flags)
  set(configs DEBUG RELEASE RELWITHDEBINFO MINSIZEREL)
  if(CMAKE_BUILD_TYPE)
    string(TOUPPER "${CMAKE_BUILD_TYPE}" build_type)
    list(APPEND configs ${build_type})
  endif()
  foreach(kind CXX_FLAGS EXE_LINKER_FLAGS SHARED_LINKER_FLAGS)
    _trevalo_refuse_inexact("CMAKE_${kind}" "${CMAKE_${kind}}")
    foreach(config IN LISTS configs)
      _trevalo_refuse_inexact("CMAKE_${kind}_${config}" "${CMAKE_${kind}_${config}}")
    endforeach()
  endforeach()
endfunction()

# Checks the global flags (again, now with the toolchain's) and the options of `targets`
# and of the libraries they link, and that each target compiles with -ffp-contract=off.
function(trevalo_check_exact_arithmetic)
  trevalo_check_exact_flags()

  set(seen)
  set(pending ${ARGN})
  while(pending)
    list(POP_FRONT pending target)
    if(NOT TARGET ${target} OR target IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${target})
    foreach(property COMPILE_OPTIONS COMPILE_FLAGS LINK_OPTIONS INTERFACE_COMPILE_OPTIONS INTERFACE_LINK_OPTIONS)
      get_target_property(value ${target} ${property})
      if(value)
        _trevalo_refuse_inexact("${property} of ${target}" "${value}")
      endif()
    endforeach()
    foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
      get_target_property(linked ${target} ${property})
      if(linked)
        list(APPEND pending ${linked})
      endif()
    endforeach()
  endwhile()

  foreach(target IN LISTS ARGN)
    get_target_property(options ${target} COMPILE_OPTIONS)
    if(NOT "-ffp-contract=off" IN_LIST options)
      message(FATAL_ERROR "${target} must compile with -ffp-contract=off")
    endif()
  endforeach()
endfunction()

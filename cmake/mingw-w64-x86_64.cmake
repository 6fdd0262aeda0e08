# Cross-compiling for 64-bit Windows with mingw-w64 (Debian's g++-mingw-w64-x86-64-posix).
# The posix threads variant is the one whose C++ runtime has std::thread and friends.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VANTOREL_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VANTOREL_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VANTOREL_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${VANTOREL_MINGW_TRIPLET}-windres)

# Libraries and packages come from the mingw-w64 sysroot and the cross-built dependencies only;
# programs (the host tools the build runs) from the build machine.
set(VANTOREL_DEPS_ROOT "$ENV{VANTOREL_DEPS}")
if(NOT VANTOREL_DEPS_ROOT)
  set(VANTOREL_DEPS_ROOT /opt/vantorel)
endif()
set(CMAKE_FIND_ROOT_PATH /usr/${VANTOREL_MINGW_TRIPLET} ${VANTOREL_DEPS_ROOT}/ode-mingw)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The single-precision physics engine that scripts/setup cross-builds.
set(VANTOREL_ODE_PREFIX ${VANTOREL_DEPS_ROOT}/ode-mingw)

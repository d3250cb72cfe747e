# The browser build (Emscripten): the libraries come from one prefix that
# tools/web/build-deps fills from Debian's source packages, never from
# Emscripten's ports (those would download). Each is declared here as the
# imported target the desktop build gets from find_package, and those
# find_package calls are answered from here.

if(NOT DG_WEB_DEPS OR NOT EXISTS "${DG_WEB_DEPS}/.complete")
  message(FATAL_ERROR "The browser build needs DG_WEB_DEPS, the prefix tools/web/build-deps prints (got \"${DG_WEB_DEPS}\")")
endif()

set(DG_BUILD_TESTS OFF CACHE BOOL "" FORCE)
set(DG_BUILD_BENCH OFF CACHE BOOL "" FORCE)

# A throw must reach its catch: the game reports a broken table or save by
# exception and carries on.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)

set(_web_include "${DG_WEB_DEPS}/include")
function(dg_web_library target)
  cmake_parse_arguments(ARG "" "" "LIBS;INCLUDES;DEFINES;LINKS" ${ARGN})
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  set(includes ${_web_include})
  foreach(dir IN LISTS ARG_INCLUDES)
    list(APPEND includes "${_web_include}/${dir}")
  endforeach()
  set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${includes}")
  set(libs)
  foreach(lib IN LISTS ARG_LIBS)
    if(NOT EXISTS "${DG_WEB_DEPS}/lib/${lib}")
      message(FATAL_ERROR "${DG_WEB_DEPS}/lib/${lib} is missing: run tools/web/build-deps again")
    endif()
    list(APPEND libs "${DG_WEB_DEPS}/lib/${lib}")
  endforeach()
  set_target_properties(${target} PROPERTIES INTERFACE_LINK_LIBRARIES "${libs};${ARG_LINKS}"
                                             INTERFACE_COMPILE_DEFINITIONS "${ARG_DEFINES}")
endfunction()

dg_web_library(nlohmann_json::nlohmann_json)
dg_web_library(fmt::fmt DEFINES FMT_HEADER_ONLY=1)
dg_web_library(spdlog::spdlog DEFINES SPDLOG_HEADER_ONLY LINKS fmt::fmt)
dg_web_library(CLI11::CLI11)
dg_web_library(Threads::Threads)
dg_web_library(SDL2::SDL2 LIBS libSDL2.a INCLUDES SDL2)
dg_web_library(SDL2_image::SDL2_image LIBS libSDL2_image.a libpng16.a libz.a INCLUDES SDL2 LINKS SDL2::SDL2)
dg_web_library(SDL2_mixer::SDL2_mixer LIBS libSDL2_mixer.a INCLUDES SDL2 LINKS SDL2::SDL2)
dg_web_library(SDL2_ttf::SDL2_ttf LIBS libSDL2_ttf.a libfreetype.a INCLUDES SDL2 LINKS SDL2::SDL2)
dg_web_library(SQLite::SQLite3 LIBS libsqlite3.a)
# WebGL 2 is the browser's OpenGL ES 3.0; Emscripten links it itself.
dg_web_library(PkgConfig::GLESV2)
add_link_options(-sUSE_WEBGL2=1 -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -sFULL_ES3=1)

# Bullet is found by CMake's own find module on the desktop: its variables.
set(BULLET_INCLUDE_DIRS "${_web_include}/bullet")
set(BULLET_LIBRARIES "${DG_WEB_DEPS}/lib/libBulletDynamics.a;${DG_WEB_DEPS}/lib/libBulletCollision.a;${DG_WEB_DEPS}/lib/libLinearMath.a")

set(DG_WEB_PROVIDED nlohmann_json spdlog fmt CLI11 Threads SDL2 SDL2_image SDL2_mixer SDL2_ttf SQLite3 Bullet PkgConfig GTest)
macro(find_package name)
  if(NOT "${name}" IN_LIST DG_WEB_PROVIDED)
    _find_package(${ARGV})
  endif()
endmacro()
# The GL target above stands for what pkg-config finds on the desktop.
function(pkg_check_modules)
endfunction()

# EM_ASM's JavaScript names its arguments $0, $1, ...
target_compile_options(dg_warnings INTERFACE -Wno-dollar-in-identifier-extension)

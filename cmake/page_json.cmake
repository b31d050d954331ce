# The vocabularies that cross between the pages and the native side are written once, for the
# pages, as classic scripts that work without a build step: `var NAME = <JSON>` followed by a line
# that is `};`. The build reads the JSON out of such a file here and writes the C++ side of it into
# the build tree, so no list is spelled in both languages.

# glintdeck_page_json(<out> <file> <NAME>): the JSON text of `var NAME =` in <file>, which a
# change reconfigures.
function(glintdeck_page_json out file name)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
  file(READ ${file} text)
  set(opening "\nvar ${name} = ")
  string(FIND "${text}" "${opening}" start)
  if(start EQUAL -1)
    message(FATAL_ERROR "${file}: no line begins with `var ${name} = `")
  endif()
  string(LENGTH "${opening}" skip)
  math(EXPR start "${start} + ${skip}")
  string(SUBSTRING "${text}" ${start} -1 rest)
  string(FIND "${rest}" "\n};" end)
  if(end EQUAL -1)
    message(FATAL_ERROR "${file}: `var ${name} =` ends on no line that is `};`")
  endif()
  math(EXPR end "${end} + 2")
  string(SUBSTRING "${rest}" 0 ${end} json)
  string(JSON kind ERROR_VARIABLE problem TYPE "${json}")
  if(problem OR NOT kind STREQUAL "OBJECT")
    message(FATAL_ERROR "${file}: `var ${name} =` is not a plain JSON object: ${problem}")
  endif()
  set(${out} "${json}" PARENT_SCOPE)
endfunction()

# A value the generated C++ spells as a string literal: the names are plain words, so nothing
# needs escaping and anything else is a mistake in the source.
function(glintdeck_page_json_word file value)
  if(NOT value MATCHES "^[A-Za-z0-9_.:+-]+$")
    message(FATAL_ERROR "${file}: \"${value}\" is not a plain name (letters, digits, _ . : + -)")
  endif()
endfunction()

# glintdeck_page_names(<header> <file> <NAME> <namespace>): for each group of `var NAME =` (an
# object of code name to sent name) a C++ namespace of the same name with one constant per member
# and kAll, every member by name (CMake reads JSON objects in that order).
function(glintdeck_page_names header file name namespace)
  glintdeck_page_json(json ${file} ${name})
  file(RELATIVE_PATH from ${CMAKE_SOURCE_DIR} ${file})
  set(body "")
  string(JSON groups LENGTH "${json}")
  math(EXPR last_group "${groups} - 1")
  foreach(g RANGE ${last_group})
    string(JSON group MEMBER "${json}" ${g})
    string(JSON count LENGTH "${json}" ${group})
    math(EXPR last "${count} - 1")
    set(all "")
    string(APPEND body "namespace ${group} {\n")
    foreach(i RANGE ${last})
      string(JSON key MEMBER "${json}" ${group} ${i})
      string(JSON value GET "${json}" ${group} ${key})
      glintdeck_page_json_word(${file} "${key}")
      glintdeck_page_json_word(${file} "${value}")
      string(APPEND body "inline constexpr const char* ${key} = \"${value}\";\n")
      list(APPEND all ${key})
    endforeach()
    list(JOIN all ", " all)
    string(APPEND body "inline constexpr std::array<const char*, ${count}> kAll{${all}};\n")
    string(APPEND body "} // namespace ${group}\n\n")
  endforeach()
  file(CONFIGURE OUTPUT ${header} @ONLY CONTENT
"#pragma once
// Made by the build from ${from} (cmake/page_json.cmake): change the names there.

#include <array>

namespace ${namespace} {

@body@} // namespace ${namespace}
")
endfunction()

# glintdeck_choosable_keys(<file> <folder>): the rows of `var KEYS =` in <file> (pages/keys.js)
# as a C++ table for each layer that names keys its own way, each row whole, under <folder>:
#   platform/choosable_keys.h  names, keysym names, page codes, evdev codes, whether alone (no
#                              library of any system)
#   x11/choosable_keysyms.h    names and X keysyms (Xlib's keysym macros)
#   kde/choosable_qt_keys.h    names and Qt keys
# A keysym or Qt key that the table misspells does not compile.
function(glintdeck_choosable_keys file folder)
  glintdeck_page_json(json ${file} KEYS)
  file(RELATIVE_PATH from ${CMAKE_SOURCE_DIR} ${file})
  string(JSON count LENGTH "${json}" choosable)
  math(EXPR last "${count} - 1")
  set(plain_rows "")
  set(x11_rows "")
  set(qt_rows "")
  foreach(i RANGE ${last})
    foreach(field name keysym qt dom evdev)
      string(JSON ${field} GET "${json}" choosable ${i} ${field})
      glintdeck_page_json_word(${file} "${${field}}")
    endforeach()
    string(JSON alone ERROR_VARIABLE no_alone GET "${json}" choosable ${i} alone)
    if(no_alone OR NOT alone)
      set(alone false)
    else()
      set(alone true)
    endif()
    string(APPEND plain_rows "    {\"${name}\", \"${keysym}\", \"${dom}\", ${evdev}, ${alone}},\n")
    string(APPEND x11_rows "    {\"${name}\", XK_${keysym}},\n")
    string(APPEND qt_rows "    {\"${name}\", Qt::${qt}},\n")
  endforeach()
  set(made "// Made by the build from ${from} (cmake/page_json.cmake): change the keys there.")
  file(CONFIGURE OUTPUT ${folder}/platform/choosable_keys.h @ONLY CONTENT
"#pragma once
${made}

#include <array>
#include <string_view>

namespace glintdeck {

struct ChoosableKey {
    std::string_view name;
    std::string_view keysym;  // X's name of the keysym, GNOME's in accelerators
    std::string_view domCode;
    int evdevCode;
    bool alone;  // may be a shortcut with no modifier
};

inline constexpr std::array<ChoosableKey, ${count}> kChoosableKeys{{
@plain_rows@}};

} // namespace glintdeck
")
  file(CONFIGURE OUTPUT ${folder}/x11/choosable_keysyms.h @ONLY CONTENT
"#pragma once
${made}

#include <X11/keysym.h>

#include <array>
#include <string_view>

namespace glintdeck {

struct ChoosableKeysym {
    std::string_view name;
    unsigned long keysym;
};

inline constexpr std::array<ChoosableKeysym, ${count}> kChoosableKeysyms{{
@x11_rows@}};

} // namespace glintdeck
")
  file(CONFIGURE OUTPUT ${folder}/kde/choosable_qt_keys.h @ONLY CONTENT
"#pragma once
${made}

#include <Qt>

#include <array>
#include <string_view>

namespace glintdeck {

struct ChoosableQtKey {
    std::string_view name;
    Qt::Key key;
};

inline constexpr std::array<ChoosableQtKey, ${count}> kChoosableQtKeys{{
@qt_rows@}};

} // namespace glintdeck
")
endfunction()

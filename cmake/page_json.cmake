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

# A text the generated C++ spells as a string literal: anything but what a literal would have to
# escape.
function(glintdeck_page_json_text file value)
  if(value MATCHES "[\"\\\n\r\t]" OR value STREQUAL "")
    message(FATAL_ERROR "${file}: \"${value}\" is not a text a C++ literal takes as it stands")
  endif()
endfunction()

# A member that is true, or false when it is false or absent, as C++ spells it.
function(glintdeck_page_json_flag out json)
  string(JSON value ERROR_VARIABLE missing GET "${json}" ${ARGN})
  if(missing OR NOT value)
    set(${out} false PARENT_SCOPE)
  else()
    set(${out} true PARENT_SCOPE)
  endif()
endfunction()

# glintdeck_page_names(<header> <file> <NAME> <namespace>): for each group of `var NAME =` (an
# object of code name to sent name) a C++ namespace of the same name with one constant per member
# and kAll, every member by name (CMake reads JSON objects in that order). The group `texts` holds
# sentences rather than names.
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
      if(group STREQUAL "texts")
        glintdeck_page_json_text(${file} "${value}")
      else()
        glintdeck_page_json_word(${file} "${value}")
      endif()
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
#   platform/choosable_keys.h  names, keysym names, page codes, evdev codes, whether alone; the
#                              Modifier bits, the modifiers' names and whether typing uses them;
#                              the refusal of a key that typing needs (no library of any system)
#   x11/choosable_keysyms.h    names and X keysyms (Xlib's keysym macros), the modifiers' X masks
#   kde/choosable_qt_keys.h    names and Qt keys, the modifiers' Qt modifiers
# A keysym, mask or Qt name that the table misspells does not compile.
function(glintdeck_choosable_keys file folder)
  glintdeck_page_json(json ${file} KEYS)
  file(RELATIVE_PATH from ${CMAKE_SOURCE_DIR} ${file})
  # A modifier's bit is its place in the table.
  string(JSON modifier_count LENGTH "${json}" modifiers)
  math(EXPR last_modifier "${modifier_count} - 1")
  set(modifier_bits "")
  set(modifier_rows "")
  set(x11_modifier_rows "")
  set(qt_modifier_rows "")
  foreach(i RANGE ${last_modifier})
    foreach(field name cpp x11 qt)
      string(JSON m_${field} GET "${json}" modifiers ${i} ${field})
      glintdeck_page_json_word(${file} "${m_${field}}")
    endforeach()
    glintdeck_page_json_flag(typing "${json}" modifiers ${i} typing)
    string(APPEND modifier_bits " ${m_cpp} = 1u << ${i},")
    string(APPEND modifier_rows "    {\"${m_name}\", ${m_cpp}, ${typing}},\n")
    string(APPEND x11_modifier_rows "    {${m_cpp}, ${m_x11}},\n")
    string(APPEND qt_modifier_rows "    {${m_cpp}, Qt::${m_qt}},\n")
  endforeach()
  string(JSON refusal GET "${json}" typingKeyRefusal)
  glintdeck_page_json_text(${file} "${refusal}")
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
    glintdeck_page_json_flag(alone "${json}" choosable ${i} alone)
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

// The bits of Shortcut::modifiers.
enum Modifier : unsigned { ModNone = 0,@modifier_bits@ };

struct ModifierName {
    std::string_view name;
    Modifier bit;
    bool typing;  // typing uses it, so a key with only it still takes typing away
};

// In the order a combination writes them.
inline constexpr std::array<ModifierName, ${modifier_count}> kModifiers{{
@modifier_rows@}};

// Why a combination that would take typing away is refused.
inline constexpr const char* kTypingKeyRefusal = \"${refusal}\";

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

#include \"choosable_keys.h\"

#include <X11/X.h>
#include <X11/keysym.h>

#include <array>
#include <string_view>

namespace glintdeck {

struct X11Modifier {
    Modifier bit;
    unsigned mask;
};

inline constexpr std::array<X11Modifier, ${modifier_count}> kX11Modifiers{{
@x11_modifier_rows@}};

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

#include \"choosable_keys.h\"

#include <Qt>

#include <array>
#include <string_view>

namespace glintdeck {

struct QtModifier {
    Modifier bit;
    Qt::KeyboardModifier modifier;
};

inline constexpr std::array<QtModifier, ${modifier_count}> kQtModifiers{{
@qt_modifier_rows@}};

struct ChoosableQtKey {
    std::string_view name;
    Qt::Key key;
};

inline constexpr std::array<ChoosableQtKey, ${count}> kChoosableQtKeys{{
@qt_rows@}};

} // namespace glintdeck
")
endfunction()

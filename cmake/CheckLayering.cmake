# cmake -DROOT=<folder with module folders> -P CheckLayering.cmake
cmake_minimum_required(VERSION 3.25)
# Fails when a module includes a module that is not below it. Modules of one
# level may include each other only where ALLOWED says so, which keeps the
# graph free of cycles.

set(LEVELS
  "platform"
  "uikit"
  "device"
  "profile,macro,lighting"
  "pages"
  "mouse,keyboard,mousepad,headset"
  "ui,dialogs,online"
  "app,msgtool,ctl")
set(ALLOWED "macro>profile" "lighting>profile" "ui>dialogs" "ui>online" "headset>mousepad")

if(ROOT)
  get_filename_component(ROOT "${ROOT}" ABSOLUTE)
else()
  message(FATAL_ERROR "ROOT is not set")
endif()

set(level 0)
foreach(group ${LEVELS})
  string(REPLACE "," ";" members "${group}")
  foreach(m ${members})
    set(LEVEL_${m} ${level})
  endforeach()
  math(EXPR level "${level} + 1")
endforeach()

set(faults 0)
file(GLOB modules LIST_DIRECTORIES true RELATIVE ${ROOT} ${ROOT}/*)
foreach(module ${modules})
  if(NOT IS_DIRECTORY ${ROOT}/${module})
    continue()
  endif()
  if(NOT DEFINED LEVEL_${module})
    message(SEND_ERROR "${module}: a module without a level")
    math(EXPR faults "${faults} + 1")
    continue()
  endif()
  file(GLOB_RECURSE files ${ROOT}/${module}/*.h ${ROOT}/${module}/*.cpp)
  foreach(f ${files})
    file(STRINGS ${f} includes REGEX "^[ \t]*#[ \t]*include[ \t]+\"[a-z]+/")
    foreach(line ${includes})
      string(REGEX REPLACE "^[^\"]*\"([a-z]+)/.*$" "\\1" target "${line}")
      if(target STREQUAL module OR NOT DEFINED LEVEL_${target})
        continue()
      endif()
      if(LEVEL_${target} LESS LEVEL_${module})
        continue()
      endif()
      if(LEVEL_${target} EQUAL LEVEL_${module} AND "${module}>${target}" IN_LIST ALLOWED)
        continue()
      endif()
      file(RELATIVE_PATH rel ${ROOT} ${f})
      message(SEND_ERROR "${rel}: ${module} includes ${target}, which is not below it")
      math(EXPR faults "${faults} + 1")
    endforeach()
  endforeach()
endforeach()
if(faults GREATER 0)
  message(FATAL_ERROR "${faults} include(s) against the layering")
endif()

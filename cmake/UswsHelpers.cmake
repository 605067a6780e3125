# One helper per target kind. Every target gets the project's warnings and,
# when requested, the sanitizers; nothing is set globally.

set(USWS_SOURCE_ROOT ${CMAKE_SOURCE_DIR}/src)

function(usws_target_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  target_compile_definitions(${target} PRIVATE QT_NO_KEYWORDS)
  if(USWS_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
endfunction()

# usws_logic_library(<name> SOURCES ... LIBS ...)
# Logic of a subsystem: links no Qt Widgets.
function(usws_logic_library name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${USWS_SOURCE_ROOT})
  target_link_libraries(${name} PUBLIC Qt6::Core ${A_LIBS})
  usws_target_defaults(${name})
endfunction()

# usws_ui_library(<name> SOURCES ... LIBS ...)
# Windows of a subsystem: adds Qt Widgets.
function(usws_ui_library name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${USWS_SOURCE_ROOT})
  target_link_libraries(${name} PUBLIC Qt6::Widgets ${A_LIBS})
  usws_target_defaults(${name})
endfunction()

# usws_test(<name> SOURCES ... LIBS ... [LABELS ...] [ENV ...])
# A QtTest executable registered with CTest; offscreen unless ENV says otherwise.
function(usws_test name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE Qt6::Test ${A_LIBS})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE
    USWS_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    USWS_BINARY_DIR="${CMAKE_BINARY_DIR}")
  usws_target_defaults(${name})
  add_test(NAME ${name} COMMAND ${name})
  set(env QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 ${A_ENV})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" TIMEOUT 300)
  if(A_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${A_LABELS}")
  endif()
endfunction()

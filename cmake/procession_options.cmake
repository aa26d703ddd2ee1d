# Compile settings shared by every target of the project, as an interface library so that the
# flags never leak into projects that consume the installed libraries.
add_library(procession_options INTERFACE)
target_compile_options(procession_options INTERFACE
  $<$<CXX_COMPILER_ID:GNU,Clang>:-Wall -Wextra -Wpedantic -Wnon-virtual-dtor -Wno-missing-field-initializers>
  $<$<CXX_COMPILER_ID:GNU>:-Wshadow=local>
  $<$<AND:$<BOOL:${PROCESSION_WERROR}>,$<CXX_COMPILER_ID:GNU,Clang>>:-Werror>)
if(PROCESSION_SANITIZE)
  target_compile_options(procession_options INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(procession_options INTERFACE -fsanitize=address,undefined)
  # Sanitized builds check PROCESSION_ASSERT whatever the build type.
  target_compile_definitions(procession_options INTERFACE PROCESSION_ASSERTS=1)
endif()
if(PROCESSION_TSAN)
  if(PROCESSION_SANITIZE)
    message(FATAL_ERROR "ThreadSanitizer cannot be combined with AddressSanitizer: choose PROCESSION_TSAN or PROCESSION_SANITIZE")
  endif()
  target_compile_options(procession_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer)
  target_link_options(procession_options INTERFACE -fsanitize=thread)
endif()

# Third-party packages, all from Debian. The same lookups run again in the installed package
# configuration, so consumers of the exported targets find the same libraries.
include(${CMAKE_CURRENT_LIST_DIR}/procession_deps.cmake)

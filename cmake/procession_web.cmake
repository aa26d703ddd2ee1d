# The WebAssembly build on Debian's emscripten (the web preset; scripts/web.sh builds what it needs).
# Its standard library lacks a few C++20 pieces that compat/web/ supplies as standard headers. Every
# object of one build, the C libraries of build/web-deps/ among them, shares one memory model: with
# threads (the web preset, PROCESSION_WEB_THREADS on, libraries in build/web-deps/prefix) or without
# (web-nothreads, for a page that is not cross-origin isolated; build/web-deps/prefix-nothreads).
if(NOT EMSCRIPTEN)
  message(FATAL_ERROR "cmake/procession_web.cmake is for the emscripten toolchain (cmake --preset web)")
endif()

option(PROCESSION_WEB_THREADS "Web build with threads (the page must be cross-origin isolated)" ON)
if(PROCESSION_WEB_THREADS)
  set(web_prefix "${PROJECT_SOURCE_DIR}/build/web-deps/prefix")
else()
  set(web_prefix "${PROJECT_SOURCE_DIR}/build/web-deps/prefix-nothreads")
endif()
if(NOT EXISTS "${web_prefix}/lib/pkgconfig/box2d.pc")
  message(FATAL_ERROR "The web build's libraries are missing from ${web_prefix}: run bash scripts/web.sh deps")
endif()

# Searched before the standard library's own headers, which the shims include next.
add_compile_options(-isystem ${PROJECT_SOURCE_DIR}/compat/web)
# clang 14 takes the coroutine support through std::experimental (compat/web/coroutine) and says
# that this goes in LLVM 15; this toolchain is clang 14.
add_compile_options(-Wno-deprecated-experimental-coroutine)
# WebAssembly's 128-bit SIMD, as the libraries' FreeType already needs: the compiler vectorises the
# renderer's loops as it does with SSE2 on the desktop (the same results: nothing is reassociated),
# which halves a large frame's time.
add_compile_options(-msimd128)
add_link_options(-sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB)
if(PROCESSION_WEB_THREADS)
  # The workers are started with the program: one started later needs the page's thread to return
  # to the browser first (the headless runner under node never does), and whatever waits on it
  # meanwhile (a frame, a play taking its decode, a clip's end) would never end. Twenty cover the
  # threads that can be alive at once: the renderer's bands (up to 7 beside the caller), the
  # mixer, the streamed music's decoder and the effects decoded ahead (9, one a clip), with two
  # to spare.
  add_compile_options(-pthread)
  add_link_options(-pthread -sPTHREAD_POOL_SIZE=20)
endif()

# The web build composes no music: it reads the generated assets of the desktop build of the same
# tree (scripts/web.sh builds them first).
set(PROCESSION_WEB_GENERATED_ASSETS "${PROJECT_SOURCE_DIR}/build/default/generated_assets" CACHE PATH
    "Generated assets (music, beat sheets, effects) the web build reads, made by a desktop build")

# procession_node_program(TARGET): TARGET runs under node on the host's files, with the host's
# environment, as the desktop program runs (the tests and the headless runner).
function(procession_node_program target)
  target_link_options(${target} PRIVATE -sNODERAWFS=1 -sEXIT_RUNTIME=1 -sENVIRONMENT=node,worker
                      "SHELL:--pre-js ${PROJECT_SOURCE_DIR}/cmake/web/node_environment.js")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/web/node_environment.js)
endfunction()

# procession_page_program(TARGET): TARGET is the game's page, built into build/web/ beside the page's
# own files (web/): the program, its wasm, and the data file holding the authored and the generated
# assets, which the page's script points the program at.
set(PROCESSION_PAGE_FILES index.html procession.js audio_worklet.js sw.js manifest.webmanifest icon.svg)
function(procession_page_program target)
  set(page_dir ${PROJECT_SOURCE_DIR}/web)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR} OUTPUT_NAME ${target}-game)
  target_link_options(${target} PRIVATE -sENVIRONMENT=web,worker -sEXIT_RUNTIME=0 -lidbfs.js
    "SHELL:-sEXPORTED_FUNCTIONS=_main,_procession_web_pointer,_procession_web_key,_procession_web_audio_fill,_procession_web_state"
    "SHELL:-sEXPORTED_RUNTIME_METHODS=ccall,FS,IDBFS,addRunDependency,removeRunDependency"
    "SHELL:--preload-file ${PROJECT_SOURCE_DIR}/assets@/assets"
    "SHELL:--preload-file ${PROCESSION_WEB_GENERATED_ASSETS}@/generated")
  set(copied)
  foreach(file IN LISTS PROCESSION_PAGE_FILES)
    add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/${file}
      COMMAND ${CMAKE_COMMAND} -E copy ${page_dir}/${file} ${CMAKE_BINARY_DIR}/${file}
      DEPENDS ${page_dir}/${file} VERBATIM)
    list(APPEND copied ${CMAKE_BINARY_DIR}/${file})
  endforeach()
  add_custom_target(${target}_page ALL DEPENDS ${copied})
  add_dependencies(${target} ${target}_page)
endfunction()

# The web build's tests, each run under node (the preset's emulator): the toolchain shims' test,
# the same source the desktop build runs against its standard library, and the headless runner's
# result texts against the desktop build's.
set(PROCESSION_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest's sources (libgtest-dev), built for the web")
add_subdirectory(${PROCESSION_GTEST_SOURCE_DIR} ${CMAKE_CURRENT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

add_executable(procession_web_tests ${CMAKE_CURRENT_SOURCE_DIR}/compat/web/float_chars_test.cpp)
target_include_directories(procession_web_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${PROJECT_SOURCE_DIR})
target_link_libraries(procession_web_tests PRIVATE GTest::gtest GTest::gtest_main procession_options)
procession_node_program(procession_web_tests)
add_test(NAME web.float_chars COMMAND procession_web_tests)

# The browser window's key and pointer rules, under node (the page's script is not needed for them).
add_executable(procession_web_window_tests ${CMAKE_CURRENT_SOURCE_DIR}/platform/web/window_test.cpp)
target_link_libraries(procession_web_window_tests PRIVATE procession::platform_web GTest::gtest GTest::gtest_main
  procession_options)
procession_node_program(procession_web_window_tests)
add_test(NAME web.window COMMAND procession_web_window_tests)
set_tests_properties(web.window PROPERTIES TIMEOUT 300)

set(PROCESSION_WEB_DESKTOP_HEADLESS "${PROJECT_SOURCE_DIR}/build/default/app/procession-headless" CACHE FILEPATH
    "The desktop build's headless runner the web build's results are compared with")
add_test(NAME web.headless_parity
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/web/headless_parity.sh ${PROCESSION_WEB_DESKTOP_HEADLESS}
          $<TARGET_FILE_DIR:procession-headless>/procession-headless.js)
set_tests_properties(web.headless_parity PROPERTIES TIMEOUT 600 ENVIRONMENT "NODE_PATH=/usr/share/nodejs")
set_tests_properties(web.float_chars PROPERTIES TIMEOUT 300)
# The headless runner's pictures against the desktop build's.
add_test(NAME web.headless_pictures
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/web/headless_pictures.sh ${PROCESSION_WEB_DESKTOP_HEADLESS}
          $<TARGET_FILE_DIR:procession-headless>/procession-headless.js)
set_tests_properties(web.headless_pictures PROPERTIES TIMEOUT 600 ENVIRONMENT "NODE_PATH=/usr/share/nodejs")

# The page in headless Chromium: loads to the menu, draws the desktop's picture, plays a run from
# touches and keys, sounds, keeps its files (tests/web/browser/page.test.js).
set(PROCESSION_WEB_NODE_MODULES "${PROJECT_SOURCE_DIR}/build/web-node/node_modules" CACHE PATH
    "playwright-core for the page's tests (scripts/web.sh test installs it)")
add_test(NAME web.browser COMMAND node --no-experimental-fetch --test ${CMAKE_CURRENT_SOURCE_DIR}/web/browser/page.test.js)
set_tests_properties(web.browser PROPERTIES TIMEOUT 600 ENVIRONMENT
  "NODE_PATH=${PROCESSION_WEB_NODE_MODULES};PROCESSION_WEB_SITE=${CMAKE_BINARY_DIR};PROCESSION_DESKTOP_HEADLESS=${PROCESSION_WEB_DESKTOP_HEADLESS}")

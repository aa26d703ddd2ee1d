include(CMakePackageConfigHelpers)
get_property(procession_platform_targets GLOBAL PROPERTY PROCESSION_PLATFORM_TARGETS)
install(TARGETS ${procession_platform_targets} procession_game EXPORT procession-targets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/procession)
install(EXPORT procession-targets NAMESPACE procession:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/procession)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/procession-config.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/procession-config.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/procession)
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/procession-config-version.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/procession-config.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/procession-config-version.cmake
              ${CMAKE_CURRENT_LIST_DIR}/procession_deps.cmake
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/procession)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/assets/ DESTINATION ${CMAKE_INSTALL_DATADIR}/procession/assets)

# Install rules: the shared library (libnlp.so.1, with the libnlp.so link
# for linking), include/nlp.h, make_dictionary, a pkg-config file (nlp.pc)
# and a CMake package, so that a host builds with
#
#   cc host.c $(pkg-config --cflags --libs nlp)
#
# or, in CMake, find_package(nlp) and target_link_libraries(host nlp::nlp).
# Both files find the prefix from where they are installed, so a staged or
# moved installation works as well.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

install(TARGETS nlp EXPORT nlpTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES ${PROJECT_SOURCE_DIR}/include/nlp.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(TARGETS make_dictionary RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

set(nlp_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/nlp)
install(EXPORT nlpTargets NAMESPACE nlp:: FILE nlpTargets.cmake DESTINATION ${nlp_cmake_dir})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/nlpConfig.cmake.in
  ${PROJECT_BINARY_DIR}/nlpConfig.cmake INSTALL_DESTINATION ${nlp_cmake_dir})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/nlpConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/nlpConfig.cmake ${PROJECT_BINARY_DIR}/nlpConfigVersion.cmake
  DESTINATION ${nlp_cmake_dir})

# nlp.pc names its prefix relative to its own folder (${pcfiledir}).
file(RELATIVE_PATH nlp_pc_to_prefix ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" nlp_pc_to_prefix "${nlp_pc_to_prefix}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/nlp.pc.in ${PROJECT_BINARY_DIR}/nlp.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/nlp.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

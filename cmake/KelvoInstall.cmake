# cmake --install: kelvo with its tools in bin/, the content in
# share/kelvo/content/ (found from the executable's folder at run time) and
# the account service's test helpers in share/kelvo/tools/.
include(GNUInstallDirs)
install(TARGETS kelvo kelvo-remember-user kelvo-account-service kelvo-render-service RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/content/Game ${PROJECT_SOURCE_DIR}/content/Packs
        DESTINATION ${CMAKE_INSTALL_DATADIR}/kelvo/content)
install(PROGRAMS ${PROJECT_SOURCE_DIR}/tools/account-service/make-test-ca.sh
        DESTINATION ${CMAKE_INSTALL_DATADIR}/kelvo/tools)
install(FILES ${PROJECT_SOURCE_DIR}/tools/account-service/demo-users.json
        DESTINATION ${CMAKE_INSTALL_DATADIR}/kelvo/tools)

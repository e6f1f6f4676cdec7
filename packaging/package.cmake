# Installation layout and the Debian package (sh scripts/package.sh).
#
# /usr/bin/tarvomex                      the program
# /usr/share/tarvomex/dane/              the data folder a new user's working folder starts from
# /usr/share/tarvomex/translations/      the translation files (English pair, key list)
# /usr/share/applications/, icons/       the menu entry and its icon
# /usr/share/man/man1/, doc/tarvomex/    manual page, copyright, changelog

include(GNUInstallDirs)

set(TARVOMEX_DATA_DIR "${CMAKE_INSTALL_DATADIR}/tarvomex")
# The program finds its installed data beside itself, wherever the tree was
# unpacked: /usr/bin/../share/tarvomex.
file(RELATIVE_PATH TARVOMEX_DATA_FROM_BIN "/${CMAKE_INSTALL_BINDIR}" "/${TARVOMEX_DATA_DIR}")
target_compile_definitions(tarvomex PRIVATE TARVOMEX_INSTALLED_DATA="${TARVOMEX_DATA_FROM_BIN}")

set(TARVOMEX_MAINTAINER "Zespół Tarvomex <tarvomex@example.org>"
    CACHE STRING "The package's maintainer (name <address>)")

# Debian wants its documents compressed without a time stamp; gzip -n does that.
set(packaging_out "${CMAKE_BINARY_DIR}/packaging")
file(MAKE_DIRECTORY "${packaging_out}")
execute_process(COMMAND git -C "${CMAKE_SOURCE_DIR}" log -1 --format=%aD
                OUTPUT_VARIABLE TARVOMEX_CHANGE_DATE OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(NOT TARVOMEX_CHANGE_DATE)
  string(TIMESTAMP TARVOMEX_CHANGE_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
endif()
configure_file("${CMAKE_CURRENT_LIST_DIR}/changelog.in" "${packaging_out}/changelog" @ONLY)
foreach(doc changelog tarvomex.1)
  if(doc STREQUAL "changelog")
    set(doc_source "${packaging_out}/changelog")
  else()
    set(doc_source "${CMAKE_CURRENT_LIST_DIR}/${doc}")
  endif()
  execute_process(COMMAND gzip -9 -n -c "${doc_source}" OUTPUT_FILE "${packaging_out}/${doc}.gz"
                  RESULT_VARIABLE gzip_failed)
  if(gzip_failed)
    message(FATAL_ERROR "gzip could not compress ${doc_source}")
  endif()
endforeach()

install(TARGETS tarvomex RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(DIRECTORY "${CMAKE_SOURCE_DIR}/data/dane" "${CMAKE_SOURCE_DIR}/data/translations"
        DESTINATION "${TARVOMEX_DATA_DIR}")
install(FILES "${CMAKE_CURRENT_LIST_DIR}/tarvomex.desktop" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES "${CMAKE_CURRENT_LIST_DIR}/tarvomex.svg"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps")
install(FILES "${packaging_out}/tarvomex.1.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
install(FILES "${CMAKE_CURRENT_LIST_DIR}/copyright" "${packaging_out}/changelog.gz"
        DESTINATION "${CMAKE_INSTALL_DOCDIR}")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarvomex)
set(CPACK_PACKAGE_VERSION "${TARVOMEX_VERSION}")
set(CPACK_PACKAGE_CONTACT "${TARVOMEX_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "truck weighbridge office program (Polish)")
set(CPACK_PACKAGE_DESCRIPTION_FILE "${CMAKE_CURRENT_LIST_DIR}/description.txt")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The libraries it links come from dpkg-shlibdeps; Qt loads its window system
# from a plug-in, which no link shows.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
# The office suite is needed only for .xls files (converted by soffice); Qt's
# Polish texts for its standard dialogs; the ODBC driver for the remote log;
# fonts with the metrics of the printed documents' fonts.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "libreoffice-calc | libreoffice-calc-nogui, qt6-translations-l10n, libqt6sql6-odbc, fonts-liberation")
# RTSP cameras (Qt Multimedia over GStreamer) and database drivers.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS
    "gstreamer1.0-plugins-good, gstreamer1.0-libav, odbc-postgresql, odbc-mariadb")
include(CPack)

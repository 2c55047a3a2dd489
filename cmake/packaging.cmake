# Packages of what CMakeLists.txt installs: a .tar.gz everywhere, a .deb and
# an .rpm on Linux, FreeBSD's own package on FreeBSD, each with a SHA-256 file
# beside it, reproducible from the source alone (cmake/cpack-project.cmake).
if(CMAKE_SYSTEM_NAME STREQUAL "FreeBSD")
  set(CPACK_GENERATOR TGZ FREEBSD)
else()
  set(CPACK_GENERATOR TGZ DEB RPM)
endif()
set(CPACK_PACKAGE_VENDOR "the uptime-ms developers")
set(CPACK_PACKAGE_CONTACT "uptime-ms developers <maintainers@uptime-ms.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION
  "uptime-ms reads the monotonic clock once and prints the whole seconds since
system start followed by 000, a bare figure with no line end, for scripts and
monitoring agents that call it often.")
if(UPTIME_MS_STATIC)
  string(APPEND CPACK_PACKAGE_DESCRIPTION "
It is a statically linked binary, so that it starts as fast as a process can,
and depends on no other package.")
endif()
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_CHECKSUM SHA256)
set(CPACK_STRIP_FILES ON)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/cpack-project.cmake)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/cpack-fixups.cmake)
# What the CPack scripts need of this build, under names CPack passes on.
set(CPACK_UPTIME_MS_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_UPTIME_MS_MANDIR ${CMAKE_INSTALL_MANDIR})
set(CPACK_UPTIME_MS_DOCDIR ${CMAKE_INSTALL_DOCDIR})
set(CPACK_UPTIME_MS_OBJCOPY ${CMAKE_OBJCOPY})
set(CPACK_UPTIME_MS_STATIC ${UPTIME_MS_STATIC})
find_program(UPTIME_MS_GIT git)
find_program(UPTIME_MS_GZIP gzip REQUIRED)
set(CPACK_UPTIME_MS_GIT ${UPTIME_MS_GIT})
set(CPACK_UPTIME_MS_GZIP ${UPTIME_MS_GZIP})
# SOURCE_DATE_EPOCH where neither the caller nor git gives one: midnight UTC
# of the day this version was released, which the release test holds the
# manual and the changelogs to.
set(CPACK_UPTIME_MS_RELEASE_EPOCH 1797552000)

# The target's architecture in each packaging system's own words.  A
# processor missing here still builds and installs; cpack stops
# (cmake/cpack-project.cmake) rather than name another machine.
set(arch_names
  "x86_64 amd64 x86_64" "amd64 amd64 x86_64" "i686 i386 i686" "i386 i386 i686"
  "aarch64 arm64 aarch64" "arm64 arm64 aarch64" "armv7l armhf armv7hl" "s390x s390x s390x")
set(CPACK_UPTIME_MS_PROCESSOR ${CMAKE_SYSTEM_PROCESSOR})
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE "")
set(CPACK_RPM_PACKAGE_ARCHITECTURE "")
foreach(names IN LISTS arch_names)
  separate_arguments(names UNIX_COMMAND "${names}")
  list(GET names 0 processor)
  if(processor STREQUAL CMAKE_SYSTEM_PROCESSOR)
    list(GET names 1 CPACK_DEBIAN_PACKAGE_ARCHITECTURE)
    list(GET names 2 CPACK_RPM_PACKAGE_ARCHITECTURE)
  endif()
endforeach()
set(CPACK_PACKAGE_FILE_NAME ${PROJECT_NAME}-${PROJECT_VERSION}-${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR})

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# A static binary needs nothing; a dynamic one gets its libraries' packages.
if(NOT UPTIME_MS_STATIC)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()

set(CPACK_RPM_FILE_NAME RPM-DEFAULT)
set(CPACK_RPM_PACKAGE_LICENSE BSD-2-Clause)
set(CPACK_RPM_PACKAGE_GROUP "Applications/System")
set(CPACK_RPM_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_RPM_CHANGELOG_FILE ${PROJECT_SOURCE_DIR}/packaging/rpm/changelog)
set(CPACK_RPM_PACKAGE_AUTOPROV OFF)
if(UPTIME_MS_STATIC)
  set(CPACK_RPM_PACKAGE_AUTOREQ OFF)
endif()
# The directories the package merely uses belong to the filesystem package.
set(CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION
  /usr/share/man /usr/share/man/man1 /usr/share/doc)
# rpmbuild takes its times from SOURCE_DATE_EPOCH only when told to.
set(CPACK_RPM_SPEC_MORE_DEFINE "%define use_source_date_epoch_as_buildtime 1
%define clamp_mtime_to_source_date_epoch 1
%define _buildhost reproducible
%define packager ${CPACK_PACKAGE_CONTACT}")

# FreeBSD's pkg(8) package, as the port in packaging/freebsd/ describes it.
set(CPACK_FREEBSD_PACKAGE_ORIGIN sysutils/uptime-ms)
set(CPACK_FREEBSD_PACKAGE_CATEGORIES sysutils)
set(CPACK_FREEBSD_PACKAGE_LICENSE BSD2CLAUSE)

# CPack's source package would copy whatever lies in the tree, build
# directories too; the source release is the dist target's git archive of
# the last commit instead, and CPack's package_source target is not made.
set(CPACK_SOURCE_OUTPUT_CONFIG_FILE ${PROJECT_BINARY_DIR}/CPackSourceConfig-unused.cmake)
include(CPack)
if(UPTIME_MS_GIT)
  add_custom_target(dist
    COMMAND ${CMAKE_COMMAND} -DGIT=${UPTIME_MS_GIT} -DSOURCE_DIR=${PROJECT_SOURCE_DIR}
      -DNAME=${PROJECT_NAME}-${PROJECT_VERSION} -DOUTPUT_DIR=${PROJECT_BINARY_DIR}
      -P ${PROJECT_SOURCE_DIR}/cmake/dist.cmake
    VERBATIM)
endif()

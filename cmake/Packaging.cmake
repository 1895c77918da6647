# SPDX-FileCopyrightText: 2026 the Corvalith2 authors
# SPDX-License-Identifier: MIT
# Release archives with CPack, from the install rules (cpack --config build/CPackConfig.cmake):
#   Linux:   Corvalith2-VERSION-Linux-x86_64.tar.gz, a prefix tree (bin, lib/vst, lib/lv2,
#            lib/vst3, share/man, share/doc/corvalith2 with README.md and LICENSE) to unpack
#            into /usr/local or ~/.local;
#   Windows: Corvalith2-VERSION-win64.zip, the DLL and the VST3 bundle with README.md and
#            LICENSE.
set(CPACK_PACKAGE_NAME Corvalith2)
set(CPACK_PACKAGE_VENDOR "the Corvalith2 authors")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_SOURCE_GENERATOR "")
if(WIN32)
    set(CPACK_GENERATOR ZIP)
    set(CPACK_SYSTEM_NAME win64)
else()
    set(CPACK_GENERATOR TGZ)
    set(CPACK_SYSTEM_NAME Linux-${CMAKE_SYSTEM_PROCESSOR})
endif()
set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-${CPACK_SYSTEM_NAME})
# Every file of the archive readable by all, whatever the umask of the machine that built it.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)

# SPDX-FileCopyrightText: 2026 the Corvalith2 authors
# SPDX-License-Identifier: MIT
# Where the builds are installed. Each folder may be relative (to the install prefix) or
# absolute. Hosts look for plug-ins in lib/vst, lib/lv2 (and lib/vst3, lib/clap) under their
# prefix whatever the platform's library folder is called, so these are not derived from
# CMAKE_INSTALL_LIBDIR (which is lib/x86_64-linux-gnu under a packager's /usr).
# The documentation folder is named after the package, corvalith2, as Debian's policy wants.
set(CMAKE_INSTALL_DOCDIR share/doc/corvalith2 CACHE PATH "Documentation folder")
include(GNUInstallDirs)
set(CORVALITH2_INSTALL_VSTDIR lib/vst CACHE STRING "Folder of the VST 2 module")
set(CORVALITH2_INSTALL_LV2DIR lib/lv2 CACHE STRING "Folder of the LV2 bundle")
set(CORVALITH2_INSTALL_VST3DIR lib/vst3 CACHE STRING "Folder of the VST 3 bundle")
set(CORVALITH2_INSTALL_CLAPDIR lib/clap CACHE STRING "Folder of the CLAP module")

# A folder's full path under the configured prefix.
function(corvalith2_full_install_dir out dir)
    if(IS_ABSOLUTE "${dir}")
        set(${out} "${dir}" PARENT_SCOPE)
    else()
        set(${out} "${CMAKE_INSTALL_PREFIX}/${dir}" PARENT_SCOPE)
    endif()
endfunction()

# How the installed renderer reaches the VST folder from its own: a relative path when both
# folders are relative to the prefix (so the tree can be moved or installed with --prefix), or
# else the VST folder's absolute path.
if(NOT IS_ABSOLUTE "${CMAKE_INSTALL_BINDIR}" AND NOT IS_ABSOLUTE "${CORVALITH2_INSTALL_VSTDIR}")
    file(RELATIVE_PATH CORVALITH2_VSTDIR_FROM_BINDIR /prefix/${CMAKE_INSTALL_BINDIR}
         /prefix/${CORVALITH2_INSTALL_VSTDIR})
else()
    corvalith2_full_install_dir(CORVALITH2_VSTDIR_FROM_BINDIR "${CORVALITH2_INSTALL_VSTDIR}")
endif()

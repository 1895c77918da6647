# SPDX-FileCopyrightText: 2026 the Corvalith2 authors
# SPDX-License-Identifier: MIT
# What cmake --install puts under its prefix (DESTDIR honoured), by component:
#   vst2     the VST 2.4 module            (CORVALITH2_INSTALL_VSTDIR, lib/vst)
#   lv2      the LV2 bundle                (CORVALITH2_INSTALL_LV2DIR, lib/lv2)
#   clap     the CLAP module               (CORVALITH2_INSTALL_CLAPDIR, lib/clap)
#   render   corvalith2-render, its manual (bin, share/man/man1)
#   doc      README and LICENSE            (share/doc/corvalith2; in the archives, the top)
# The VST 3 build adds its own: vst3 (lib/vst3).
#   cmake --install build --component lv2 --prefix ~/.local
if(WIN32)
    # The Windows archive holds the DLL at its top, beside README and LICENSE.
    set(vst_destination .)
else()
    set(vst_destination ${CORVALITH2_INSTALL_VSTDIR})
endif()
if(TARGET Corvalith2)
    install(TARGETS Corvalith2 LIBRARY DESTINATION ${vst_destination} COMPONENT vst2
            RUNTIME DESTINATION ${vst_destination} COMPONENT vst2)
endif()
if(TARGET Corvalith2_lv2)
    install(TARGETS Corvalith2_lv2 LIBRARY DESTINATION ${CORVALITH2_INSTALL_LV2DIR}/Corvalith2.lv2
            COMPONENT lv2)
    install(FILES ${CORVALITH2_LV2_BUNDLE}/manifest.ttl ${CORVALITH2_LV2_BUNDLE}/Corvalith2.ttl
            DESTINATION ${CORVALITH2_INSTALL_LV2DIR}/Corvalith2.lv2 COMPONENT lv2)
endif()
if(TARGET Corvalith2_clap)
    if(WIN32)
        set(clap_destination .)
    else()
        set(clap_destination ${CORVALITH2_INSTALL_CLAPDIR})
    endif()
    install(TARGETS Corvalith2_clap LIBRARY DESTINATION ${clap_destination} COMPONENT clap
            RUNTIME DESTINATION ${clap_destination} COMPONENT clap)
endif()
if(TARGET corvalith2-render)
    install(TARGETS corvalith2-render RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT render)
endif()
if(WIN32)
    install(FILES README.md LICENSE DESTINATION . COMPONENT doc)
else()
    # A Debian package installs its own copyright file instead (debian/rules leaves this out).
    install(FILES README.md LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT doc)
endif()

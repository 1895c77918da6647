# SPDX-FileCopyrightText: 2026 the Corvalith2 authors
# SPDX-License-Identifier: MIT
# What every plug-in module shares, whichever host interface it speaks: hidden symbols with
# exactly the entry names of its version script global, no undefined symbols at link time, and
# its own C++ runtime, so that nothing of it clashes with the host's.
function(corvalith2_plugin_module target version_script)
    set_target_properties(${target} PROPERTIES
        PREFIX ""
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON)
    if(WIN32)
        return()
    endif()
    if(NOT (CORVALITH2_SANITIZE OR CORVALITH2_FUZZ))
        target_link_options(${target} PRIVATE -Wl,-z,defs -static-libstdc++ -static-libgcc)
        # Gives the private runtime's memory back when the host unloads the module.
        target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/private_runtime.cpp)
    endif()
    # A sanitizer's runtime lives in the program that loads the module, which leaves the
    # module's references to it undefined at link time, and it must see the module's
    # allocations: no -z defs and no private C++ runtime in sanitizer and fuzzing builds.
    target_link_options(${target} PRIVATE
        -Wl,--exclude-libs,ALL
        -Wl,--version-script=${version_script}
        -Wl,--as-needed)
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${version_script})
endfunction()

# Shared settings for every library and program of ours.
function(lumarail_setup_target target)
    target_compile_definitions(${target} PRIVATE
        QT_RESTRICTED_CAST_FROM_ASCII
        QT_NO_CAST_TO_ASCII
        QT_NO_URL_CAST_FROM_STRING
        QT_NO_FOREACH
        QT_DISABLE_DEPRECATED_BEFORE=0x050F00)
    if(LUMARAIL_FORCE_ASSERTS)
        target_compile_definitions(${target} PRIVATE QT_FORCE_ASSERTS)
    endif()
    target_compile_options(${target} PRIVATE -Wall -Wextra)
    if(LUMARAIL_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()

# One static library per layer: lumarail_add_layer(core LINKS Qt5::Core ...)
function(lumarail_add_layer layer)
    cmake_parse_arguments(ARG "" "" "LINKS;PUBLIC_LINKS" ${ARGN})
    # Recursive, so a layer can group its files in sub-folders (ui/dialogs, ui/views, ...).
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS
        ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.ui)
    set(target lumarail_${layer})
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} PUBLIC ${ARG_PUBLIC_LINKS} PRIVATE ${ARG_LINKS})
    lumarail_setup_target(${target})
    # Recorded for the layering test, which reads what each library links.
    file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/layers/${layer}.links
        CONTENT "$<JOIN:$<TARGET_PROPERTY:${target},LINK_LIBRARIES>,\n>\n")
endfunction()

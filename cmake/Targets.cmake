# qz_library(<target> <folders> [deps...]): every .cpp of the folders and their subfolders (a ;-list;
# one folder as a rule) becomes one static library. A program's entry file
# (<folder>/Program/Quorvelle*.cpp) belongs to its exe, not to the library.
function(qz_library target folders)
    set(sources)
    set(headers)
    foreach(folder IN LISTS folders)
        file(GLOB_RECURSE s CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
        file(GLOB_RECURSE h CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.h)
        list(FILTER s EXCLUDE REGEX "/Program/Quorvelle[^/]*\\.cpp$")
        list(APPEND sources ${s})
        list(APPEND headers ${h})
    endforeach()
    if(NOT sources)
        add_library(${target} INTERFACE)
        target_link_libraries(${target} INTERFACE ${ARGN})
        return()
    endif()
    add_library(${target} STATIC ${sources} ${headers})
    target_link_libraries(${target} PUBLIC ${ARGN})
endfunction()

# qz_symbol_map(<target>): writes "<exe>.map" beside the binary (RVA, name) so call stacks
# taken at run time can name the functions of our own code.
function(qz_symbol_map target)
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND sh ${CMAKE_SOURCE_DIR}/cmake/symbol-map.sh ${CMAKE_NM} ${CMAKE_OBJDUMP} $<TARGET_FILE:${target}>
        VERBATIM)
endfunction()

# qz_test(<target> <folders under tests/> [deps...]): one GoogleTest exe over the .cpp files of the
# folders (a ;-list) and their subfolders, one ctest entry.
function(qz_test target folders)
    set(sources)
    foreach(folder IN LISTS folders)
        file(GLOB_RECURSE s CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${folder}/*.cpp)
        list(APPEND sources ${s})
    endforeach()
    qz_test_sources(${target} "${sources}" ${ARGN})
endfunction()

# qz_test_sources(<target> <sources> [deps...]): one GoogleTest exe over the given .cpp files (none: no
# exe), one ctest entry. The exe runs on a window station and desktop of its own (see
# tests/Support/TestMain.cpp): only fixed system-wide names still call for a RESOURCE_LOCK.
function(qz_test_sources target sources)
    if(NOT sources)
        return()
    endif()
    add_executable(${target} ${sources})
    target_link_libraries(${target} PRIVATE TestSupport ${ARGN} gmock gtest)
    qz_symbol_map(${target})
    add_test(NAME ${target} COMMAND ${target})
    set_tests_properties(${target} PROPERTIES TIMEOUT 600 ENVIRONMENT QZ_TEST_DESKTOP=${target})
endfunction()

# qz_typelib(<var> <name> <idl>): compiles the .idl into <build>/<name>.tlb with widl (beside the
# resource compiler, for the tree's bitness) and sets <var> to the file. Imported libraries such as
# "stdole2.tlb" come from Wine's own Windows libraries.
function(qz_typelib var name idl)
    if(CMAKE_SIZEOF_VOID_P EQUAL 8)
        set(arch -m64)
        set(wine_dirs /usr/lib/x86_64-linux-gnu/wine/x86_64-windows /usr/lib/i386-linux-gnu/wine/i386-windows)
    else()
        set(arch -m32)
        set(wine_dirs /usr/lib/i386-linux-gnu/wine/i386-windows /usr/lib/x86_64-linux-gnu/wine/x86_64-windows)
    endif()
    set(stdole2_dir)
    foreach(dir IN LISTS wine_dirs)
        if(NOT stdole2_dir AND EXISTS ${dir}/stdole2.tlb)
            set(stdole2_dir ${dir})
        endif()
    endforeach()
    string(REGEX REPLACE "windres(\\.exe)?$" "widl" widl "${CMAKE_RC_COMPILER}")
    set(tlb ${CMAKE_BINARY_DIR}/${name}.tlb)
    set(libdirs)
    if(stdole2_dir)
        set(libdirs -L ${stdole2_dir})
    endif()
    add_custom_command(OUTPUT ${tlb}
        COMMAND ${widl} ${arch} -t ${libdirs} -o ${tlb} ${idl}
        DEPENDS ${idl} VERBATIM)
    set(${var} ${tlb} PARENT_SCOPE)
endfunction()

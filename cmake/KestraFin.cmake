# Helpers shared by the folders of the project.

# kf_add_module(<target> [LINKS <targets>...]): a static library of every source, header and form
# in the calling folder. New files join the build when they appear (CONFIGURE_DEPENDS).
function(kf_add_module target)
    cmake_parse_arguments(ARG "" "" "LINKS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS
        ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.ui)
    add_library(${target} STATIC ${sources} ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
    target_link_libraries(${target} PUBLIC ${ARG_LINKS})
endfunction()

# kf_add_tests(LINKS <targets>...): one test program per *_test.cpp of the calling folder; the
# folder's other .cpp files form a support library linked into each. Every test gets a time-out
# so that nothing waits forever on a device or a box.
function(kf_add_tests)
    cmake_parse_arguments(ARG "" "TIMEOUT" "LINKS" ${ARGN})
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 120)
    endif()
    get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
    file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
    file(GLOB support CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    list(FILTER support EXCLUDE REGEX "_test\\.cpp$")
    set(support_target kf_test_support_${folder})
    add_library(${support_target} STATIC ${support} ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
    target_link_libraries(${support_target} PUBLIC kf_testmain ${ARG_LINKS})
    foreach(test IN LISTS tests)
        get_filename_component(name ${test} NAME_WE)
        add_executable(${name} ${test})
        target_link_libraries(${name} PRIVATE ${support_target})
        # Listing a sanitized test program can take well over CMake's 5 s default on a loaded
        # machine; a listing that runs out of time fails the run before any test starts.
        gtest_discover_tests(${name}
            DISCOVERY_MODE PRE_TEST
            DISCOVERY_TIMEOUT 300
            TEST_PREFIX "${folder}."
            PROPERTIES TIMEOUT ${ARG_TIMEOUT})
    endforeach()
endfunction()

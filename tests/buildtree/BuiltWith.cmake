# cmake -DNINJA=<ninja> -DBUILD_DIR=<build tree> -DLIBRARY=<file name> -DTARGETS=<t1;t2;...> -P BuiltWith.cmake
# Fails unless building each target alone also links LIBRARY (into the programs' folder): ninja
# lists every command a target needs, whether or not it is up to date.
set(missing)
foreach(target IN LISTS TARGETS)
    execute_process(COMMAND ${NINJA} -C ${BUILD_DIR} -t commands ${target}
                    OUTPUT_VARIABLE commands ERROR_VARIABLE errors RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "ninja knows no target ${target}: ${errors}")
    endif()
    string(REPLACE "." "\\." pattern "${LIBRARY}")
    if(NOT commands MATCHES "-o [^ \n]*bin/${pattern}[ \n]")
        list(APPEND missing ${target})
    endif()
endforeach()
if(missing)
    message(FATAL_ERROR "building these alone leaves ${LIBRARY} unbuilt: ${missing}")
endif()
message(STATUS "every target builds ${LIBRARY}: ${TARGETS}")

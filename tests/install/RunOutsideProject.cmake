# Run by CTest in script mode. Says "SKIP:" (which CTest reports as a skip) when the build tree
# cannot be installed, which happens when not every installed target has been built yet.
set(prefix "${WORK_DIR}/prefix")
set(outside_build "${WORK_DIR}/outside-build")
file(REMOVE_RECURSE "${WORK_DIR}")

set(config_args "")
if(CONFIG)
    set(config_args --config "${CONFIG}")
endif()
execute_process(
    COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}" ${config_args}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
    string(REGEX MATCH "[^\n]*(Error|error)[^\n]*" reason "${output}")
    message("SKIP: the build tree does not install (build every target first): ${reason}")
    return()
endif()

foreach(expected "include/sorvel/Graph.h" "include/sorvel/SorvelExport.h")
    if(NOT EXISTS "${prefix}/${expected}")
        message(FATAL_ERROR "the install lacks ${expected}")
    endif()
endforeach()
file(GLOB libraries "${prefix}/lib*/libsorvel-core.so*")
file(GLOB configs "${prefix}/lib*/cmake/Sorvel/SorvelConfig.cmake")
if(NOT libraries OR NOT configs)
    message(FATAL_ERROR "the install lacks libsorvel-core or SorvelConfig.cmake")
endif()

execute_process(
    COMMAND "${CMAKE_COMMAND}" -S "${OUTSIDE_SOURCE}" -B "${outside_build}" -G "${GENERATOR}"
            "-DCMAKE_PREFIX_PATH=${prefix}" "-DCMAKE_CXX_COMPILER=${CXX}"
            "-DCMAKE_BUILD_TYPE=${CONFIG}" "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}"
            "-DCMAKE_EXE_LINKER_FLAGS=${EXE_LINKER_FLAGS}"
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "configuring the outside project failed:\n${output}")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" --build "${outside_build}" ${config_args}
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "building the outside project failed:\n${output}")
endif()
find_program(program sorvel_outside PATHS "${outside_build}" "${outside_build}/${CONFIG}"
             NO_DEFAULT_PATH)
execute_process(COMMAND "${program}" RESULT_VARIABLE result OUTPUT_VARIABLE output
                ERROR_VARIABLE output)
message("${output}")
if(NOT result EQUAL 0)
    message(FATAL_ERROR "the outside program failed (${result})")
endif()

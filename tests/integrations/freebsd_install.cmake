# cmake -DSOURCE=DIR -DBUILD=DIR -DPAYLOAD=DIR -DTOOLCHAIN=FILE -DSYSROOT=DIR
#   -DGENERATOR=NAME -DMAKE_PROGRAM=FILE -DSTANDIN=FILE -DLIBRARY=FILE
#   -DSYSTEMS=LIST -P freebsd_install.cmake
# SOURCE built afresh in BUILD with TOOLCHAIN against SYSROOT, as FreeBSD's
# port builds it, and installed into /usr/local, staged in PAYLOAD/root, the
# directory the VM is given, with the stand-in, the suite's shell library,
# the build's consumer rows (consumers.txt) and the systems to check
# (PAYLOAD/systems, a line each) beside it.  The toolchain
# file leaves the builder's flags out, as for the flavours.
file(REMOVE_RECURSE "${PAYLOAD}")
file(MAKE_DIRECTORY "${BUILD}")
set(log "${BUILD}.log")
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env --unset=MAKEFLAGS
    ${CMAKE_COMMAND} --fresh -S "${SOURCE}" -B "${BUILD}" -G "${GENERATOR}"
      "-DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}" "-DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN}"
      "-DUPTIME_MS_SYSROOT=${SYSROOT}" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr/local
      -DBUILD_TESTING=OFF -DUPTIME_MS_INSTALL_LICENSE=OFF
  OUTPUT_FILE "${log}" ERROR_FILE "${log}" RESULT_VARIABLE failed)
if(NOT failed)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env --unset=MAKEFLAGS ${CMAKE_COMMAND} --build "${BUILD}" --config Release
    OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE failed)
  file(APPEND "${log}" "${output}")
endif()
if(NOT failed)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env "DESTDIR=${PAYLOAD}/root"
      ${CMAKE_COMMAND} --install "${BUILD}" --config Release
    OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE failed)
  file(APPEND "${log}" "${output}")
endif()
if(failed)
  file(READ "${log}" output)
  message(FATAL_ERROR "${output}\nBuilding and installing for FreeBSD failed (log: ${log})")
endif()
file(COPY "${STANDIN}" "${LIBRARY}" "${BUILD}/integrations/consumers.txt" DESTINATION "${PAYLOAD}")
list(JOIN SYSTEMS "\n" systems)
file(WRITE "${PAYLOAD}/systems" "${systems}\n")

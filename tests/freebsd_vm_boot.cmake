# cmake -DRUN=FILE -DDIR=DIR -DSCRIPT=FILE -DLOG=FILE -DLIMIT=SECONDS
#   -DMACHINE=NAME|... -P freebsd_vm_boot.cmake
# Boots FreeBSD with RUN (the VM's run script), which copies DIR in and runs
# SCRIPT there, and keeps what it wrote in LOG, for each case to read.  It
# fails if the VM did not run SCRIPT to its end, its kernel's machine
# (uname -m) is none of MACHINE, or SCRIPT's status is neither 0 nor
# GoogleTest's 1 for failed cases.  FreeBSD runs its programs as it does
# by default, at random addresses.
#
# The VM's status line on its console tells a script that ran to its end
# from a run that never started, where both may end with status 1.
file(REMOVE "${LOG}" "${LOG}.console")
file(READ "${SCRIPT}" script)
file(WRITE "${LOG}.sh" "echo \"kernel machine: $(uname -m)\"\n${script}")
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env "FREEBSD_VM_CONSOLE=${LOG}.console"
    "${RUN}" -t ${LIMIT} "${DIR}" "${LOG}.sh"
  OUTPUT_FILE "${LOG}.new" ERROR_VARIABLE errors RESULT_VARIABLE status)
file(READ "${LOG}.new" output)
message("${output}${errors}")
set(console "")
if(EXISTS "${LOG}.console")
  file(READ "${LOG}.console" console)
endif()
if(NOT console MATCHES "(^|\n)VM-STATUS ${status}\r?\n")
  message(FATAL_ERROR "${RUN} did not run ${SCRIPT} to its end in FreeBSD: it ended with status ${status}, "
    "and the VM gave no status line (its console: ${LOG}.console)")
endif()
if(NOT output MATCHES "^kernel machine: (${MACHINE})\n")
  string(REGEX MATCH "^kernel machine: [^\n]*" machine "${output}")
  message(FATAL_ERROR "${RUN} booted a kernel of another machine than ${MACHINE}: ${machine}")
endif()
if(NOT status MATCHES "^[01]$")
  message(FATAL_ERROR "${RUN} ended with status ${status}")
endif()
file(RENAME "${LOG}.new" "${LOG}")

# The source release: exactly the files of the last commit, as NAME.tar.gz
# with a SHA-256 file beside it.  git archive takes the files' times from the
# commit, and writes its time into packaging/source-date-epoch, so the bytes,
# and those of the packages built from it, depend on the commit alone; the
# modes are the usual ones, whatever the packer's umask.
#   cmake -DGIT=... -DSOURCE_DIR=... -DNAME=... -DOUTPUT_DIR=... -P dist.cmake
cmake_minimum_required(VERSION 3.25)
# A checkout of this tree, not a tree unpacked inside another checkout.
execute_process(
  COMMAND ${GIT} -c safe.directory=${SOURCE_DIR} -C ${SOURCE_DIR} rev-parse --show-toplevel
  RESULT_VARIABLE failed OUTPUT_VARIABLE top ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
file(REAL_PATH ${SOURCE_DIR} source)
if(failed OR NOT top STREQUAL source)
  message(FATAL_ERROR "dist: ${SOURCE_DIR} is not a git checkout of its own: "
    "the source release is made from a clone")
endif()
set(archive ${OUTPUT_DIR}/${NAME}.tar.gz)
execute_process(
  COMMAND ${GIT} -c safe.directory=${SOURCE_DIR} -C ${SOURCE_DIR} -c tar.umask=0022
    archive --format=tar.gz --prefix=${NAME}/ -o ${archive} HEAD
  COMMAND_ERROR_IS_FATAL ANY)
file(SHA256 ${archive} sum)
file(WRITE ${archive}.sha256 "${sum}  ${NAME}.tar.gz\n")
message(STATUS "Made ${archive}")

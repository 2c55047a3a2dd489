# The source release: exactly the files of the last commit, as NAME.tar.gz
# with a SHA-256 file beside it.  git archive takes the files' times from the
# commit, so the bytes depend on the commit alone.
#   cmake -DGIT=... -DSOURCE_DIR=... -DNAME=... -DOUTPUT_DIR=... -P dist.cmake
cmake_minimum_required(VERSION 3.25)
set(archive ${OUTPUT_DIR}/${NAME}.tar.gz)
execute_process(
  COMMAND ${GIT} -C ${SOURCE_DIR} archive --format=tar.gz --prefix=${NAME}/ -o ${archive} HEAD
  COMMAND_ERROR_IS_FATAL ANY)
file(SHA256 ${archive} sum)
file(WRITE ${archive}.sha256 "${sum}  ${NAME}.tar.gz\n")
message(STATUS "Made ${archive}")

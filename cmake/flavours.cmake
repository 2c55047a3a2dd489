# The flavours the test suite builds and checks the program in, and the
# machines they are built for: every fact of a flavour is stated here once.
# tests/flavours.cmake turns each row into a build and its cases, the
# packages take their architecture from the machine table, and the test
# driver reads the same table from a header made of it.  A new flavour is a
# row here and its toolchain file in cmake/toolchains/; a new processor, a
# machine row too.
include_guard()

# The machines, one row each:
#   elf         the machine an ELF file names, as <elf.h> spells it
#   class       its ELF class, 32 or 64
#   debian      the architecture a .deb for it names
#   rpm         the architecture an .rpm for it names
#   toolchain   the beginnings of the names its ABI's run-time helpers
#               have, which the compiler adds to any object for it (ARM's
#               __aeabi_ division, AArch64's outlined atomics, POWER's
#               .TOC.), comma-separated, or -
#   processors  what CMake calls it (CMAKE_SYSTEM_PROCESSOR): uname -m on
#               Linux, uname -p on FreeBSD, or a toolchain file's word
set(UPTIME_MS_MACHINE_COLUMNS elf class debian rpm toolchain processors)
set(UPTIME_MS_MACHINES
  # elf        class  debian   rpm      toolchain   processors
  "EM_X86_64   64     amd64    x86_64   -           x86_64 amd64"
  "EM_386      32     i386     i686     -           i686 i386"
  "EM_AARCH64  64     arm64    aarch64  __aarch64_  aarch64 arm64"
  "EM_ARM      32     armhf    armv7hl  __aeabi_    armv7l"
  "EM_S390     64     s390x    s390x    -           s390x"
  "EM_RISCV    64     riscv64  riscv64  -           riscv64"
)

# The flavours, one row each:
#   name       the cases' prefix and label
#   built-on   the system that builds it (Linux, FreeBSD), or any
#   toolchain  its toolchain file, cmake/toolchains/NAME.cmake; native for
#              this build's compiler; this-build for this build itself
#   link       static, dynamic, none (nothing to link against: only
#              compiled), or chosen (as this build is)
#   run        how its programs run here: native, under a qemu-user
#              emulator or, in a VM, the qemu system emulator (its name),
#              or no
#   long time  the widths of long and time_t, or host
#   libc       glibc, musl or freebsd, or chosen (as this build's)
#   sysroot    the cache variable naming the other system's files, or -
#   vm         the cache variable naming the FreeBSD VM its programs run
#              in (tests/freebsd_vm.cmake boots it), or -
#   packages   the Debian packages it needs, comma-separated, or -
# Its machine is the processor its toolchain file names.
set(UPTIME_MS_FLAVOUR_COLUMNS name built-on toolchain link run long time libc sysroot vm packages)
set(UPTIME_MS_FLAVOUR_TABLE
  # name         built-on toolchain     link    run                 long time libc    sysroot                         vm                         packages
  # The program as this tree builds, installs and packs it, and the same
  # source statically against the system's C library.
  "shipped       any      this-build    chosen  native              host host chosen  -                               -                          -"
  "glibc         Linux    native        static  native              host host glibc   -                               -                          libc6-dev"
  # The program's home data model, 32-bit long and time_t, and beside it
  # a 64-bit time_t on the same machine.
  "i386          Linux    i386          static  native              32   32   glibc   -                               -                          g++-i686-linux-gnu"
  "i386-time64   Linux    i386-time64   static  native              32   64   glibc   -                               -                          g++-i686-linux-gnu"
  # Other processors: 64-bit ARM, 32-bit ARM with a 32-bit time_t, a
  # big-endian one and RISC-V.
  "aarch64       Linux    aarch64       static  qemu-aarch64        64   64   glibc   -                               -                          g++-aarch64-linux-gnu,qemu-user"
  "armhf         Linux    armhf         static  qemu-arm            32   32   glibc   -                               -                          g++-arm-linux-gnueabihf,qemu-user"
  "s390x         Linux    s390x         static  qemu-s390x          64   64   glibc   -                               -                          g++-s390x-linux-gnu,qemu-user"
  "riscv64       Linux    riscv64       static  qemu-riscv64        64   64   glibc   -                               -                          g++-riscv64-linux-gnu,qemu-user"
  # FreeBSD, against 13.4's headers and libraries, each run on FreeBSD 14
  # on a kernel of its own processor, in a VM.
  "freebsd-amd64 Linux    freebsd-amd64 dynamic qemu-system-x86_64  64   64   freebsd UPTIME_MS_FREEBSD_SYSROOT       UPTIME_MS_FREEBSD_VM       clang,lld,qemu-system-x86,xorriso"
  "freebsd-arm64 Linux    freebsd-arm64 dynamic qemu-system-aarch64 64   64   freebsd UPTIME_MS_FREEBSD_ARM64_SYSROOT UPTIME_MS_FREEBSD_ARM64_VM clang,lld,qemu-system-arm,xorriso"
  "freebsd-i386  Linux    freebsd-i386  dynamic qemu-system-i386    32   32   freebsd UPTIME_MS_FREEBSD_SYSROOT       UPTIME_MS_FREEBSD_I386_VM  clang,lld,qemu-system-x86,xorriso"
  # On FreeBSD itself, the home platform.
  "i386          FreeBSD  freebsd-i386  static  native              32   32   freebsd -                               -                          -"
)

# uptime_ms_table_row(ROW COLUMNS PREFIX): sets PREFIX_COLUMN to each
# cell of ROW; the last column takes the rest of the row, as a list.
function(uptime_ms_table_row row columns prefix)
  string(STRIP "${row}" row)
  string(REGEX REPLACE "[ \t]+" ";" cells "${row}")
  list(LENGTH columns count)
  math(EXPR last "${count} - 1")
  foreach(index RANGE ${last})
    list(GET columns ${index} column)
    if(index EQUAL last)
      list(SUBLIST cells ${index} -1 cell)
    else()
      list(GET cells ${index} cell)
    endif()
    set(${prefix}_${column} "${cell}" PARENT_SCOPE)
  endforeach()
endfunction()

# uptime_ms_machine(PROCESSOR PREFIX): sets PREFIX_COLUMN to each cell of
# the row of the machine CMake calls PROCESSOR;
# PREFIX_elf is empty where the table lacks it.
function(uptime_ms_machine processor prefix)
  foreach(column IN LISTS UPTIME_MS_MACHINE_COLUMNS)
    set(${prefix}_${column} "" PARENT_SCOPE)
  endforeach()
  foreach(row IN LISTS UPTIME_MS_MACHINES)
    uptime_ms_table_row("${row}" "${UPTIME_MS_MACHINE_COLUMNS}" machine)
    if(processor IN_LIST machine_processors)
      foreach(column IN LISTS UPTIME_MS_MACHINE_COLUMNS)
        set(${prefix}_${column} "${machine_${column}}" PARENT_SCOPE)
      endforeach()
    endif()
  endforeach()
endfunction()

# uptime_ms_flavour_named(NAME PREFIX): sets PREFIX_COLUMN to each cell of
# the row of the flavour NAME that this system builds.
function(uptime_ms_flavour_named name prefix)
  foreach(row IN LISTS UPTIME_MS_FLAVOUR_TABLE)
    uptime_ms_table_row("${row}" "${UPTIME_MS_FLAVOUR_COLUMNS}" flavour)
    if(flavour_name STREQUAL name AND "${flavour_built-on}" MATCHES "^(any|${CMAKE_HOST_SYSTEM_NAME})$")
      foreach(column IN LISTS UPTIME_MS_FLAVOUR_COLUMNS)
        set(${prefix}_${column} "${flavour_${column}}" PARENT_SCOPE)
      endforeach()
      return()
    endif()
  endforeach()
  message(FATAL_ERROR "cmake/flavours.cmake has no flavour ${name} built on ${CMAKE_HOST_SYSTEM_NAME}")
endfunction()

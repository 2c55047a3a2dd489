# 64-bit RISC-V (RV64GC, as Debian's riscv64 port), little-endian.
set(UPTIME_MS_TRIPLE riscv64-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR riscv64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)

# Cross-compilation for 32-bit ARM (Debian armhf) with Debian's multiarch
# packages; binaries run under qemu-arm.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_C_COMPILER arm-linux-gnueabihf-gcc)
set(CMAKE_CXX_COMPILER arm-linux-gnueabihf-g++)
set(CMAKE_LIBRARY_ARCHITECTURE arm-linux-gnueabihf)
set(CMAKE_FIND_ROOT_PATH /usr/arm-linux-gnueabihf)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/arm-linux-gnueabihf/pkgconfig:/usr/share/pkgconfig")
# The binaries run against the armhf multiarch runtime (libc6:armhf,
# libstdc++6:armhf), the same glibc build as the libraries they link. With
# `-L /usr/arm-linux-gnueabihf` the cross toolchain's older glibc copy would be
# loaded beside the multiarch libraries, and any thread start crashes.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm)

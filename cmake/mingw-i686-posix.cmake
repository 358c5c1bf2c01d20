# Windows i686 build of the Windows-side tests: mingw-w64's posix-thread compiler, whose C++
# library has std::thread and std::mutex (GoogleTest needs them). The shipped files keep the
# compiler of cmake/mingw-i686.cmake.
include(${CMAKE_CURRENT_LIST_DIR}/mingw-i686.cmake)
set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-posix)

# Cross-build for 32-bit Windows with mingw-w64 (posix threads, so std::thread
# and std::mutex exist). Everything links statically so the DLL and the test
# programs import only Windows system DLLs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)
set(CMAKE_DLLTOOL i686-w64-mingw32-dlltool)
set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The 32-bit Windows ABI promises a function only a 4-byte aligned stack, and
# programs built the MSVC way keep no more, while GCC assumes 16 on entry and
# spills SSE values to aligned slots. Assuming 4 makes every function that
# needs more align its own frame, whoever calls it and on whatever thread.
# The prebuilt runtime linked in (libstdc++, libgcc, winpthread) is built for
# plain i686 and keeps nothing on the stack that needs alignment.
set(RAVOFAX_I686_STACK_FLAG "-mincoming-stack-boundary=2")
set(CMAKE_C_FLAGS_INIT "${RAVOFAX_I686_STACK_FLAG}")
set(CMAKE_CXX_FLAGS_INIT "${RAVOFAX_I686_STACK_FLAG}")
# A tree configured before the flag came gets it too (the _INIT flags only
# seed a new cache).
foreach(lang C CXX)
  if(DEFINED CACHE{CMAKE_${lang}_FLAGS} AND NOT "$CACHE{CMAKE_${lang}_FLAGS}" MATCHES "-mincoming-stack-boundary=")
    set_property(CACHE CMAKE_${lang}_FLAGS PROPERTY VALUE "$CACHE{CMAKE_${lang}_FLAGS} ${RAVOFAX_I686_STACK_FLAG}")
  endif()
endforeach()
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_CROSSCOMPILING_EMULATOR wine)

# The web edition's build settings, given to cmake by scripts/web.sh (-C):
# as small as the compiler makes it, the whole program optimized at link
# time, no run-time type information (nothing asks for it).
set(CMAKE_BUILD_TYPE MinSizeRel CACHE STRING "" FORCE)
set(CMAKE_CXX_FLAGS_MINSIZEREL "-Oz -DNDEBUG" CACHE STRING "" FORCE)
set(CMAKE_CXX_FLAGS "-flto -fno-rtti" CACHE STRING "" FORCE)
set(QUILLON_TESTS OFF CACHE BOOL "" FORCE)
# Every device here takes cells: the console leaves its renderer out.
set(QUILLON_CELLS_ONLY ON CACHE BOOL "" FORCE)

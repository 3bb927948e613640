# Removes every file that the last `cmake --install` of the build put, as
# it recorded them (installed_files.txt: the paths on disk, $DESTDIR
# included), and says which. The folders are left: others may have made
# them, or use them.
#   cmake -DINSTALLED=build/installed_files.txt -P packaging/uninstall.cmake
if(NOT EXISTS "${INSTALLED}")
  message(FATAL_ERROR "uninstall: nothing to remove: ${INSTALLED} is missing, "
    "so cmake --install has not installed from this build")
endif()
file(STRINGS "${INSTALLED}" files)
set(removed 0)
foreach(path IN LISTS files)
  if(IS_SYMLINK "${path}" OR EXISTS "${path}")
    file(REMOVE "${path}")
    if(IS_SYMLINK "${path}" OR EXISTS "${path}")
      message(FATAL_ERROR "uninstall: could not remove ${path}")
    endif()
    message(STATUS "uninstall: removed ${path}")
    math(EXPR removed "${removed} + 1")
  else()
    message(STATUS "uninstall: ${path} was gone already")
  endif()
endforeach()
list(LENGTH files listed)
message(STATUS "uninstall: removed ${removed} of the ${listed} files that cmake --install put")

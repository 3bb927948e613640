# Read by cpack before it packs: every time stored in the package (the files'
# times, the archives' own) is SOURCE_DATE_EPOCH, so that two builds of the
# same source give the same bytes. Set by the caller it is kept; otherwise
# it is the time of the source's last commit or, where git cannot tell (a
# release tarball, no git installed), the date of the changelog's last entry.
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(from "the environment")
else()
  file(REAL_PATH "${CPACK_QUILLON_SOURCE_DIR}" source)
  set(git git -c "safe.directory=${source}" -C "${source}")
  # Only a repository whose top is the source's own: a tarball unpacked
  # inside another repository is not that repository's last commit.
  set(epoch "")
  execute_process(COMMAND ${git} rev-parse --show-toplevel
    OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed ERROR_QUIET)
  if(NOT failed AND top STREQUAL source)
    execute_process(COMMAND ${git} log -1 --format=%ct
      OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  endif()
  if(epoch MATCHES "^[0-9]+$")
    set(from "the last commit")
  else()
    set(epoch "${CPACK_QUILLON_RELEASE_EPOCH}")
    set(from "the changelog")
  endif()
  set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
endif()
message(STATUS "SOURCE_DATE_EPOCH $ENV{SOURCE_DATE_EPOCH}, from ${from}")

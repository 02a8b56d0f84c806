# The package's version: the project's version, and for a build from a
# known commit "+git<yyyymmdd>.<hhmmss>.<hash>" after it, from the commit's
# own date and time (UTC), so that every commit gets its own version and a
# later commit a higher one, also for two commits on one day. The time of the
# build plays no part: two builds of one commit have one version.
#
# The commit is taken from git when the source directory is the top of a
# git checkout, else from cmake/commit.txt, which `git archive` fills in
# (export-subst in .gitattributes), so a tarball made that way keeps its
# commit. A tree with neither (copied files) is the project's version alone.
# TACKWALL_VERSION_SUFFIX, when set, is used in place of "+git...".
#
# tackwall_package_version(<source dir> <project version> <version var>
#                          <epoch var>)
# sets <version var> to the version and <epoch var> to the commit's time in
# seconds since 1970 (empty without a commit).
#
# As a script, `cmake -DSOURCE=<dir> -DVERSION=<project version>
# [-DSUFFIX=<suffix>] -P cmake/version.cmake` prints "<version> <epoch>".

# The commit's time and hash: "<seconds> <hash>", or empty.
function(_tackwall_commit source out)
  set(${out} "" PARENT_SCOPE)
  find_program(TACKWALL_GIT git)
  mark_as_advanced(TACKWALL_GIT)
  if(TACKWALL_GIT)
    execute_process(COMMAND "${TACKWALL_GIT}" -C "${source}" rev-parse --show-toplevel
                    RESULT_VARIABLE rc OUTPUT_VARIABLE top ERROR_VARIABLE err OUTPUT_STRIP_TRAILING_WHITESPACE)
    file(REAL_PATH "${source}" real_source)
    if(rc EQUAL 0 AND top)
      file(REAL_PATH "${top}" real_top)
    endif()
    # Only this tree's own checkout counts: a tarball unpacked inside some
    # other repository is not that repository's commit.
    if(rc EQUAL 0 AND real_top STREQUAL real_source)
      execute_process(COMMAND "${TACKWALL_GIT}" -C "${source}" log -1 "--format=%ct %h"
                      RESULT_VARIABLE rc OUTPUT_VARIABLE commit ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
      if(rc EQUAL 0 AND commit MATCHES "^[0-9]+ [0-9a-f]+$")
        set(${out} "${commit}" PARENT_SCOPE)
        return()
      endif()
    elseif(err MATCHES "dubious ownership")
      message(STATUS "git will not read ${source} (owned by another user): the version has no commit")
    endif()
  endif()
  if(EXISTS "${source}/cmake/commit.txt")
    file(STRINGS "${source}/cmake/commit.txt" stamp LIMIT_COUNT 1)
    # Unfilled ("$Format:...$") outside an archive.
    if(stamp MATCHES "^[0-9]+ [0-9a-f]+$")
      set(${out} "${stamp}" PARENT_SCOPE)
    endif()
  endif()
endfunction()

function(tackwall_package_version source project_version version_var epoch_var)
  _tackwall_commit("${source}" commit)
  set(epoch "")
  set(suffix "")
  if(commit)
    string(REPLACE " " ";" parts "${commit}")
    list(GET parts 0 epoch)
    list(GET parts 1 hash)
    # string(TIMESTAMP) formats SOURCE_DATE_EPOCH when it is set.
    set(saved "$ENV{SOURCE_DATE_EPOCH}")
    set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
    string(TIMESTAMP stamp "%Y%m%d.%H%M%S" UTC)
    set(ENV{SOURCE_DATE_EPOCH} "${saved}")
    set(suffix "+git${stamp}.${hash}")
  endif()
  if(DEFINED TACKWALL_VERSION_SUFFIX AND NOT TACKWALL_VERSION_SUFFIX STREQUAL "")
    set(suffix "${TACKWALL_VERSION_SUFFIX}")
  endif()
  set(${version_var} "${project_version}${suffix}" PARENT_SCOPE)
  set(${epoch_var} "${epoch}" PARENT_SCOPE)
endfunction()

# The files whose change means a new commit, so that a build after a commit
# configures again and takes the new version.
function(tackwall_commit_watch source)
  if(NOT TACKWALL_GIT)
    return()
  endif()
  set(names HEAD logs/HEAD packed-refs)
  execute_process(COMMAND "${TACKWALL_GIT}" -C "${source}" symbolic-ref -q HEAD RESULT_VARIABLE rc OUTPUT_VARIABLE ref
                  ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(rc EQUAL 0)
    list(APPEND names "${ref}")
  endif()
  foreach(name IN LISTS names)
    execute_process(COMMAND "${TACKWALL_GIT}" -C "${source}" rev-parse --path-format=absolute --git-path ${name}
                    RESULT_VARIABLE rc OUTPUT_VARIABLE path ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(rc EQUAL 0 AND EXISTS "${path}")
      set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${path}")
    endif()
  endforeach()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  if(DEFINED SUFFIX)
    set(TACKWALL_VERSION_SUFFIX "${SUFFIX}")
  endif()
  tackwall_package_version("${SOURCE}" "${VERSION}" version epoch)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E echo "${version} ${epoch}")
endif()

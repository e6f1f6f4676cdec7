# The program's version: the project's version and, when built from a clone,
# the number of commits and the commit it was built from, e.g.
# 0.1+git412.gb716da2 (".dirty" after it when tracked files differ from that
# commit). The form sorts as Debian versions do, so a later build of the same
# project version is a newer package.
#
# Included by the build to name the package; also run as a script at every
# build (cmake -DBASE_VERSION=.. -DSOURCE_DIR=.. -DOUTPUT=.. -P version.cmake),
# which rewrites the header OUTPUT only when the version changed, so a new
# commit recompiles the program's entry and nothing else.

function(tarvomex_version base source_dir out_var)
  set(version "${base}")
  find_program(TARVOMEX_GIT git)
  if(TARVOMEX_GIT AND EXISTS "${source_dir}/.git")
    execute_process(COMMAND "${TARVOMEX_GIT}" -C "${source_dir}" rev-list --count HEAD
                    OUTPUT_VARIABLE count RESULT_VARIABLE count_failed
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    execute_process(COMMAND "${TARVOMEX_GIT}" -C "${source_dir}" rev-parse --short=7 HEAD
                    OUTPUT_VARIABLE commit RESULT_VARIABLE commit_failed
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    # --no-optional-locks: a build must not hold the index while the
    # developer commits.
    execute_process(COMMAND "${TARVOMEX_GIT}" --no-optional-locks -C "${source_dir}"
                            status --porcelain --untracked-files=no
                    OUTPUT_VARIABLE changes RESULT_VARIABLE status_failed ERROR_QUIET)
    if(NOT count_failed AND NOT commit_failed)
      set(version "${base}+git${count}.g${commit}")
      if(NOT status_failed AND NOT changes STREQUAL "")
        string(APPEND version ".dirty")
      endif()
    endif()
  endif()
  set(${out_var} "${version}" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  tarvomex_version("${BASE_VERSION}" "${SOURCE_DIR}" version)
  set(content "#pragma once\n#define TARVOMEX_VERSION \"${version}\"\n")
  set(old "")
  if(EXISTS "${OUTPUT}")
    file(READ "${OUTPUT}" old)
  endif()
  if(NOT old STREQUAL content)
    file(WRITE "${OUTPUT}" "${content}")
  endif()
endif()

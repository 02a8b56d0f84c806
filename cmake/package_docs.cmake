# The package's documents made from the source's own files, run at build
# time by the target tackwall_docs:
#   changelog.gz   NEWS.md in the Debian changelog's format, one entry per
#                  version; the newest carries the package's version and the
#                  commit's time
#   copyright      LICENSE in the machine-readable Debian copyright format
#   tackwall.1.gz  the manual page
# Compressed with gzip -9n: smallest, and without a time stamp or file name,
# so two builds of one commit give the same bytes.
#
# cmake -DNEWS=<NEWS.md> -DLICENSE=<LICENSE> -DMANPAGE=<tackwall.1>
#       -DFACTS=<package-facts.cmake> -DOUT=<dir> -DGZIP=<gzip>
#       -P cmake/package_docs.cmake
# FACTS sets TACKWALL_PROJECT_VERSION, TACKWALL_PACKAGE_VERSION,
# TACKWALL_COMMIT_EPOCH (empty without a commit) and TACKWALL_MAINTAINER.
# MANPAGE and GZIP may be left out; then changelog and copyright are written
# uncompressed only.

include("${FACTS}")

# Lines of a file as a list, empty lines kept; ; [ and ] stand for
# themselves only after _tackwall_unescape.
function(_tackwall_lines file out)
  file(READ "${file}" text)
  string(ASCII 1 semi)
  string(ASCII 2 open)
  string(ASCII 3 close)
  string(REPLACE ";" "${semi}" text "${text}")
  string(REPLACE "[" "${open}" text "${text}")
  string(REPLACE "]" "${close}" text "${text}")
  string(REGEX REPLACE "\n$" "" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()

function(_tackwall_unescape var)
  string(ASCII 1 semi)
  string(ASCII 2 open)
  string(ASCII 3 close)
  string(REPLACE "${semi}" ";" text "${${var}}")
  string(REPLACE "${open}" "[" text "${text}")
  string(REPLACE "${close}" "]" text "${text}")
  set(${var} "${text}" PARENT_SCOPE)
endfunction()

# Seconds since 1970 of midnight UTC on a date yyyy-mm-dd (days from the
# civil calendar, proleptic Gregorian).
function(_tackwall_date_epoch date out)
  string(REGEX MATCH "^([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$" ok "${date}")
  math(EXPR y "${CMAKE_MATCH_1}")
  math(EXPR m "1${CMAKE_MATCH_2} - 100")
  math(EXPR d "1${CMAKE_MATCH_3} - 100")
  if(m LESS_EQUAL 2)
    math(EXPR y "${y} - 1")
  endif()
  math(EXPR era "${y} / 400")
  math(EXPR yoe "${y} - ${era} * 400")
  if(m GREATER 2)
    math(EXPR mp "${m} - 3")
  else()
    math(EXPR mp "${m} + 9")
  endif()
  math(EXPR doy "(153 * ${mp} + 2) / 5 + ${d} - 1")
  math(EXPR doe "${yoe} * 365 + ${yoe} / 4 - ${yoe} / 100 + ${doy}")
  math(EXPR days "${era} * 146097 + ${doe} - 719468")
  math(EXPR seconds "${days} * 86400")
  set(${out} "${seconds}" PARENT_SCOPE)
endfunction()

# The changelog's date of a time: "Thu, 24 Dec 2026 22:51:19 +0000".
function(_tackwall_rfc2822 epoch out)
  set(saved "$ENV{SOURCE_DATE_EPOCH}")
  set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
  string(TIMESTAMP stamp "%a, %d %b %Y %H:%M:%S +0000" UTC)
  set(ENV{SOURCE_DATE_EPOCH} "${saved}")
  set(${out} "${stamp}" PARENT_SCOPE)
endfunction()

function(_tackwall_news_error number text)
  message(FATAL_ERROR "${NEWS}:${number}: ${text}")
endfunction()

# NEWS.md: a preamble, then for each version "## <version> (<yyyy-mm-dd>)"
# and "- " items with continuation lines indented by two blanks. The first
# version must be the project's, and the dates must fall from each version
# to the one before it.
function(_tackwall_changelog out_file)
  _tackwall_lines("${NEWS}" lines)
  set(text "")
  set(entry "")
  set(number 0)
  set(previous_epoch "")
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    _tackwall_unescape(line)
    if(line MATCHES "^## ")
      if(entry)
        string(APPEND text "${entry}\n -- ${TACKWALL_MAINTAINER}  ${date}\n\n")
      endif()
      if(NOT line MATCHES "^## ([0-9][0-9A-Za-z.+~]*) \\(([0-9-]+)\\)$")
        _tackwall_news_error(${number} "a version's heading is \"## <version> (<yyyy-mm-dd>)\"")
      endif()
      set(version "${CMAKE_MATCH_1}")
      set(day "${CMAKE_MATCH_2}")
      if(NOT day MATCHES "^[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]$")
        _tackwall_news_error(${number} "the date is yyyy-mm-dd")
      endif()
      _tackwall_date_epoch("${day}" epoch)
      if(previous_epoch STREQUAL "")
        if(NOT version STREQUAL TACKWALL_PROJECT_VERSION)
          _tackwall_news_error(${number} "the newest version is ${version}, the project's is ${TACKWALL_PROJECT_VERSION}")
        endif()
        set(version "${TACKWALL_PACKAGE_VERSION}")
        if(NOT TACKWALL_COMMIT_EPOCH STREQUAL "")
          set(epoch "${TACKWALL_COMMIT_EPOCH}")
        endif()
      elseif(NOT epoch LESS previous_epoch)
        _tackwall_news_error(${number} "${version} is dated no earlier than the version above it")
      endif()
      set(previous_epoch "${epoch}")
      _tackwall_rfc2822("${epoch}" date)
      set(entry "tackwall (${version}) unstable; urgency=medium\n\n")
    elseif(previous_epoch STREQUAL "" OR line STREQUAL "")
      # The preamble, and the blank lines between items.
    elseif(line MATCHES "^- (.*)$")
      string(APPEND entry "  * ${CMAKE_MATCH_1}\n")
    elseif(line MATCHES "^  ")
      string(APPEND entry "  ${line}\n")
    else()
      _tackwall_news_error(${number} "a version holds \"- \" items and their lines indented by two blanks")
    endif()
    string(LENGTH "${line}" width)
    if(width GREATER 78)
      _tackwall_news_error(${number} "longer than 78 columns")
    endif()
  endforeach()
  if(NOT entry)
    message(FATAL_ERROR "${NEWS}: no version")
  endif()
  string(APPEND text "${entry}\n -- ${TACKWALL_MAINTAINER}  ${date}\n")
  file(WRITE "${out_file}" "${text}")
endfunction()

# LICENSE: its title line, the "Copyright (c) ..." lines, then the licence's
# paragraphs, which are the MIT licence's (Expat, as Debian names it).
function(_tackwall_copyright out_file)
  _tackwall_lines("${LICENSE}" lines)
  set(holders "")
  set(body "")
  foreach(line IN LISTS lines)
    _tackwall_unescape(line)
    if(line MATCHES "^Copyright (\\([cC]\\) )?(.*)$")
      if(holders)
        string(APPEND holders "\n           ")
      endif()
      string(APPEND holders "${CMAKE_MATCH_2}")
    elseif(holders)
      if(line STREQUAL "")
        string(APPEND body " .\n")
      else()
        string(APPEND body " ${line}\n")
      endif()
    endif()
  endforeach()
  string(REGEX REPLACE "^ \\.\n" "" body "${body}")
  if(NOT holders OR NOT body)
    message(FATAL_ERROR "${LICENSE}: no \"Copyright (c) ...\" line and licence text after it")
  endif()
  # The JAM message base's document asks every program that uses the format
  # to carry its notice in its documentation.
  file(WRITE "${out_file}"
       "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
       "Upstream-Name: tackwall\n"
       "Comment: The network wall reads and writes JAM message bases, a format\n"
       " whose document carries this notice:\n"
       " .\n"
       " JAM(mbp) - Copyright 1993 Joaquim Homrighausen, Andrew Milner,\n"
       "                           Mats Birch, Mats Wallin.\n"
       "                           ALL RIGHTS RESERVED.\n\n"
       "Files: *\n"
       "Copyright: ${holders}\n"
       "License: Expat\n"
       "${body}")
endfunction()

function(_tackwall_gzip in out)
  execute_process(COMMAND "${GZIP}" -9nc INPUT_FILE "${in}" OUTPUT_FILE "${out}.new" RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${GZIP} -9nc < ${in} failed")
  endif()
  file(RENAME "${out}.new" "${out}")
endfunction()

file(MAKE_DIRECTORY "${OUT}")
_tackwall_changelog("${OUT}/changelog")
_tackwall_copyright("${OUT}/copyright")
if(GZIP)
  _tackwall_gzip("${OUT}/changelog" "${OUT}/changelog.gz")
  _tackwall_gzip("${MANPAGE}" "${OUT}/tackwall.1.gz")
endif()

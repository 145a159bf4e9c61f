# Run by CPack on the staged files of the Debian package, before it is made:
# what a Debian package carries beyond a plain install. The manual page is
# compressed as Debian's are (gzip -9n: no name or time stamp in the file),
# and the package's own documents go to /usr/share/doc/varnhold: its
# copyright file and its changelog.
function(compress file)
  execute_process(COMMAND gzip -9n "${file}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip ${file} failed")
  endif()
endfunction()

# The program: stripped already (CPACK_STRIP_FILES); the .comment section
# goes too (the names of the compilers that built it), as Debian's tools
# strip it. Then the build-id is made from the stripped program itself: the
# linker made it from everything it wrote, debugging information included,
# so a build with that information (RelWithDebInfo) and one without
# (Release) would package the same code under two names. The digest is
# taken over the program with a zero build-id in place.
function(objcopy)
  execute_process(COMMAND "${CPACK_VARNHOLD_OBJCOPY}" ${ARGN}
                  RESULT_VARIABLE failed ERROR_VARIABLE errors)
  if(failed)
    message(FATAL_ERROR "objcopy ${ARGN} failed: ${errors}")
  endif()
endfunction()
# Writes `hex` (two digits a byte) as bytes to `file`.
function(write_bytes file hex)
  string(REGEX REPLACE "(..)" "\\\\x\\1" escaped "${hex}")
  execute_process(COMMAND printf "${escaped}" OUTPUT_FILE "${file}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "printf could not write ${file}")
  endif()
endfunction()

set(program "${CPACK_TEMPORARY_DIRECTORY}/usr/bin/${CPACK_PACKAGE_NAME}")
set(scratch "${CPACK_TEMPORARY_DIRECTORY}.build-id")
file(MAKE_DIRECTORY "${scratch}")
objcopy(--remove-section=.comment "${program}")
execute_process(COMMAND "${CPACK_VARNHOLD_OBJCOPY}"
                        --dump-section .note.gnu.build-id=${scratch}/note "${program}"
                RESULT_VARIABLE no_build_id OUTPUT_QUIET ERROR_QUIET)
if(NOT no_build_id)
  # The note: its 16-byte head (sizes, type, "GNU"), then the identifier.
  file(READ "${scratch}/note" note HEX)
  string(LENGTH "${note}" note_digits)
  math(EXPR id_digits "${note_digits} - 32")
  string(SUBSTRING "${note}" 0 32 head)
  string(REPEAT "0" ${id_digits} zeros)
  write_bytes("${scratch}/zero_note" "${head}${zeros}")
  objcopy(--update-section .note.gnu.build-id=${scratch}/zero_note "${program}"
          "${scratch}/zeroed")
  file(SHA1 "${scratch}/zeroed" digest)
  string(SUBSTRING "${digest}" 0 ${id_digits} id)
  write_bytes("${scratch}/new_note" "${head}${id}")
  objcopy(--update-section .note.gnu.build-id=${scratch}/new_note "${program}")
endif()
file(REMOVE_RECURSE "${scratch}")

file(GLOB_RECURSE pages "${CPACK_TEMPORARY_DIRECTORY}/*/share/man/man1/*.1")
foreach(page ${pages})
  compress("${page}")
endforeach()

# The time of the release: SOURCE_DATE_EPOCH when it is set, as in any
# reproducible build.
string(TIMESTAMP now "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(doc "${CPACK_TEMPORARY_DIRECTORY}/usr/share/doc/${CPACK_PACKAGE_NAME}")

# The copyright file in Debian's machine-readable form, from the LICENSE
# file at the top of the source tree: its copyright line, and its
# permission notice as the licence's text (MIT's, which Debian calls
# Expat), each line indented one blank and an empty line written " .".
file(STRINGS "${CPACK_VARNHOLD_LICENSE_FILE}" licence_lines)
set(holders "")
set(licence_text "")
set(in_text OFF)
foreach(line IN LISTS licence_lines)
  if(line MATCHES "^Copyright \\(c\\) (.+)$")
    set(holders "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^Permission is hereby granted")
    set(in_text ON)
  endif()
  if(in_text)
    if(line STREQUAL "")
      string(APPEND licence_text " .\n")
    else()
      string(APPEND licence_text " ${line}\n")
    endif()
  endif()
endforeach()
if(holders STREQUAL "" OR licence_text STREQUAL "")
  message(FATAL_ERROR "${CPACK_VARNHOLD_LICENSE_FILE} has no copyright line or notice")
endif()
file(WRITE "${doc}/copyright"
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: ${CPACK_PACKAGE_NAME}
Upstream-Contact: ${CPACK_PACKAGE_CONTACT}

Files: *
Copyright: ${holders}
License: Expat

License: Expat
${licence_text}")
file(WRITE "${doc}/changelog"
"${CPACK_PACKAGE_NAME} (${CPACK_PACKAGE_VERSION}) unstable; urgency=medium

  * Release ${CPACK_PACKAGE_VERSION}.

 -- ${CPACK_PACKAGE_CONTACT}  ${now}
")
compress("${doc}/changelog")

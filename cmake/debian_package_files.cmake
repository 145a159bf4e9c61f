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

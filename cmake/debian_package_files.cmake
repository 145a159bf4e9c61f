# Run by CPack on the staged files of the Debian package, before it is made:
# what a Debian package carries beyond a plain install. The manual page is
# compressed as Debian's are (gzip -9n: no name or time stamp in the file),
# and the package's own documents go to /usr/share/doc/varnhold: its
# copyright notice and its changelog.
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
string(TIMESTAMP year "%Y" UTC)
set(doc "${CPACK_TEMPORARY_DIRECTORY}/usr/share/doc/${CPACK_PACKAGE_NAME}")
file(WRITE "${doc}/copyright"
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: ${CPACK_PACKAGE_NAME}

Files: *
Copyright: ${year} ${CPACK_PACKAGE_VENDOR}
License: all-rights-reserved
 All rights reserved.
")
file(WRITE "${doc}/changelog"
"${CPACK_PACKAGE_NAME} (${CPACK_PACKAGE_VERSION}) unstable; urgency=medium

  * Release ${CPACK_PACKAGE_VERSION}.

 -- ${CPACK_PACKAGE_CONTACT}  ${now}
")
compress("${doc}/changelog")

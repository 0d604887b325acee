# Run as a script at build time: the manual page from its template, with the version and the
# input-source names the program accepts, as the build's own tool printed them.
#   -DTEMPLATE=<.1.in> -DNAMES=<file with the names in roff> -DOUTPUT=<.1>
#   -DPROJECT_VERSION=<version>
file(READ ${NAMES} KEYTURN_INPUT_SOURCE_NAMES)
string(STRIP "${KEYTURN_INPUT_SOURCE_NAMES}" KEYTURN_INPUT_SOURCE_NAMES)
if(KEYTURN_INPUT_SOURCE_NAMES STREQUAL "")
  message(FATAL_ERROR "no input-source names in ${NAMES}")
endif()
configure_file(${TEMPLATE} ${OUTPUT} @ONLY)

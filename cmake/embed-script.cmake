# Writes HEADER: the script SCRIPT as a C++ string, page_script, and its
# SHA-256 in hex, page_script_sha256_hex, for a page's content policy to
# allow that script alone (report/page.cpp).
file(READ ${SCRIPT} script)
string(TOLOWER "${script}" lower)
string(FIND "${lower}" "</script" closing)
if(NOT closing EQUAL -1)
  message(FATAL_ERROR "${SCRIPT} holds </script, which would end the inlined script early")
endif()
string(FIND "${script}" ")page_js\"" delimiter)
if(NOT delimiter EQUAL -1)
  message(FATAL_ERROR "${SCRIPT} holds the raw string's delimiter )page_js\"")
endif()
string(SHA256 hash "${script}")
file(WRITE ${HEADER}.new "// Made by cmake/embed-script.cmake from ${SCRIPT}.\n#pragma once\n"
  "constexpr const char page_script[] = R\"page_js(${script})page_js\";\n"
  "constexpr const char page_script_sha256_hex[] = \"${hash}\";\n")
file(RENAME ${HEADER}.new ${HEADER})

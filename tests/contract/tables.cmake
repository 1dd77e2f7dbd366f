cmake_policy(VERSION 3.16)
# The contract holds by construction (platform/window_system.h): a table
# with every member filled compiles, and the same table with any one member
# left out does not, nor one with a word, a fact or an operation filled with
# nullptr (every member is one of those three types, which the tables without
# a member show: a plain pointer left out would compile). Each compiler named compiles
# each table on its own, so a failure owes nothing but that one line.
#   cmake -DCOMPILERS="g++;clang++" -DSOURCE_DIR=... -DWORK_DIR=... -P tables.cmake
set(members name build has_box has_screen has_window_manager start_platform open_window read_ticks read_processor_times dispatch_event begin_drawing fill_box end_drawing
  end_presented_drawing close_window show_message read_conditions read_presentation write_error end_platform)

# The table's source with `left_out` missing and `nulled` set to nullptr.
function(table_source left_out nulled out)
  set(text "#include \"tests/contract/operations.h\"\n\nconstexpr WindowSystem table = {\n")
  foreach(member IN LISTS members)
    if(member STREQUAL left_out)
      continue()
    elseif(member STREQUAL nulled)
      string(APPEND text "    .${member} = nullptr,\n")
    elseif(member MATCHES "^(name|build)$")
      string(APPEND text "    .${member} = \"contract\",\n")
    elseif(member MATCHES "^has_")
      string(APPEND text "    .${member} = true,\n")
    else()
      string(APPEND text "    .${member} = contract::${member},\n")
    endif()
  endforeach()
  string(APPEND text "};\n")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Whether `compiler` accepts the table; its messages in `said`.
function(compiles compiler name left_out nulled result said)
  table_source("${left_out}" "${nulled}" text)
  set(file ${WORK_DIR}/${name}.cpp)
  file(WRITE ${file} "${text}")
  execute_process(COMMAND ${compiler} -std=c++20 -fsyntax-only -I${SOURCE_DIR} ${file}
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output TIMEOUT 60)
  if(status EQUAL 0)
    set(${result} TRUE PARENT_SCOPE)
  else()
    set(${result} FALSE PARENT_SCOPE)
  endif()
  set(${said} "${output}" PARENT_SCOPE)
endfunction()

file(MAKE_DIRECTORY ${WORK_DIR})
set(wrong "")
list(LENGTH members count)
foreach(compiler IN LISTS COMPILERS)
  get_filename_component(tag ${compiler} NAME)
  compiles(${compiler} ${tag}-whole "" "" whole said)
  if(NOT whole)
    message(FATAL_ERROR "${compiler} refuses the whole table, so no refusal below would prove anything:\n${said}")
  endif()
  foreach(member IN LISTS members)
    compiles(${compiler} ${tag}-without-${member} ${member} "" accepted said)
    if(accepted)
      list(APPEND wrong "${compiler} compiles a table without .${member}")
    endif()
  endforeach()
  foreach(member name has_box fill_box)
    compiles(${compiler} ${tag}-null-${member} "" ${member} accepted said)
    if(accepted)
      list(APPEND wrong "${compiler} compiles a table with .${member} = nullptr")
    endif()
  endforeach()
  message(STATUS "${compiler}: the whole table compiles; none without one of its ${count} members does, nor one with a null word, fact or operation")
endforeach()
if(wrong)
  list(JOIN wrong "\n" lines)
  message(FATAL_ERROR "${lines}")
endif()

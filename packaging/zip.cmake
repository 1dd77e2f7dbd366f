# Zips the Windows program and its read-me the same way every time, so that
# two builds of one commit give the same bytes wherever they are made: zip
# records each file's time (in local time) and mode, so the files are
# copied with fixed modes and given the time of the last commit (or
# SOURCE_DATE_EPOCH's), and zip runs in UTC.
#   cmake -DZIP=zip -DOUT=x.zip -DSTAGE=dir -DSOURCE=srcdir -DPROGRAM=a.exe -DREADME=b.txt -P zip.cmake
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  set(epoch $ENV{SOURCE_DATE_EPOCH})
else()
  execute_process(COMMAND git -C ${SOURCE} log -1 --format=%ct
    OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status ERROR_QUIET TIMEOUT 60)
  if(NOT status EQUAL 0)
    set(epoch "")
    message(STATUS "${SOURCE} is no git checkout: the zip's entries keep the times of this build")
  endif()
endif()

file(REMOVE_RECURSE ${STAGE})
file(COPY ${PROGRAM} DESTINATION ${STAGE} FILE_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
file(COPY ${README} DESTINATION ${STAGE} FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
get_filename_component(program ${PROGRAM} NAME)
get_filename_component(readme ${README} NAME)
set(entries ${STAGE}/${program} ${STAGE}/${readme})
if(epoch)
  execute_process(COMMAND touch -d @${epoch} ${entries} RESULT_VARIABLE status TIMEOUT 60)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "touch -d @${epoch} failed: ${status}")
  endif()
endif()

file(REMOVE ${OUT})
set(ENV{TZ} UTC0)
execute_process(COMMAND ${ZIP} -q -X -j ${OUT} ${entries} RESULT_VARIABLE status TIMEOUT 120)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "zip failed: ${status}")
endif()

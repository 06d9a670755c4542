# Fails when EXECUTABLE imports any DLL outside the allow-list of system DLLs.
# Run as: cmake -DOBJDUMP=... -DEXECUTABLE=... -P CheckImports.cmake
set(ALLOWED KERNEL32.dll USER32.dll COMCTL32.dll SHELL32.dll OLE32.dll GDI32.dll msvcrt.dll
            ADVAPI32.dll COMDLG32.dll UxTheme.dll)
execute_process(COMMAND ${OBJDUMP} -p ${EXECUTABLE} OUTPUT_VARIABLE dump RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cannot read the imports of ${EXECUTABLE}")
endif()
string(REGEX MATCHALL "DLL Name: [^\r\n]+" lines "${dump}")
foreach(line IN LISTS lines)
  string(REPLACE "DLL Name: " "" dll "${line}")
  string(TOUPPER "${dll}" upper)
  set(known FALSE)
  foreach(allowed IN LISTS ALLOWED)
    string(TOUPPER "${allowed}" allowed_upper)
    if(upper STREQUAL allowed_upper)
      set(known TRUE)
    endif()
  endforeach()
  if(NOT known)
    message(FATAL_ERROR "${EXECUTABLE} imports ${dll}, which is not a system DLL")
  endif()
  
endforeach()

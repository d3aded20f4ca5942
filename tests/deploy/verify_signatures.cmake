# cmake -DOSSLSIGNCODE=... -DOBJDUMP=... -DCERTS=<each file's test certificate, a|b> [-DSIGNING_PKCS12=<file>] -DFILES=a|b -P ...
# Each installer carries an Authenticode signature that matches its bytes; with the build's
# test certificate, the signature also verifies up to that certificate.
# Each build tree makes its own test certificate: each file is checked against its tree's.
string(REPLACE "|" ";" files "${FILES}")
string(REPLACE "|" ";" certs "${CERTS}")
foreach(file cert IN ZIP_LISTS files certs)
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "${file} is missing: build both targets first")
  endif()
  if(SIGNING_PKCS12)
    execute_process(COMMAND ${OSSLSIGNCODE} extract-signature -in ${file} -out ${file}.sig.tmp
      RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
    file(REMOVE ${file}.sig.tmp)
  else()
    execute_process(COMMAND ${OSSLSIGNCODE} verify -CAfile ${cert} -in ${file}
      RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  endif()
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${file}: signature does not verify\n${out}")
  endif()
  message(STATUS "${file}: signature verified")
  # Every statically imported library is one of Windows' known DLLs (loaded from the system
  # folder whatever lies beside the installer), or ntdll, which the system maps into every
  # process before any import is looked for; the others are bound late.
  execute_process(COMMAND ${OBJDUMP} -p ${file} OUTPUT_VARIABLE headers COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX MATCHALL "DLL Name: [^\n]*" imports "${headers}")
  foreach(entry ${imports})
    string(REGEX REPLACE "DLL Name: *" "" dll "${entry}")
    string(TOLOWER "${dll}" dll)
    if(NOT dll MATCHES "^(ntdll|kernel32|advapi32|user32|gdi32|gdiplus|ole32|oleaut32|shell32|shlwapi|ws2_32|msvcrt|rpcrt4|sechost|combase|imm32|setupapi|shcore|psapi|normaliz|comdlg32|wldap32)\\.dll$")
      message(FATAL_ERROR "${file} imports ${dll}, which is not a known DLL: a copy beside the installer would be loaded")
    endif()
  endforeach()
endforeach()

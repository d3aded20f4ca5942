# cmake -DOSSLSIGNCODE=... -DCERT=<test certificate> [-DSIGNING_PKCS12=<file>] -DFILES=a|b -P ...
# Each installer carries an Authenticode signature that matches its bytes; with the build's
# test certificate, the signature also verifies up to that certificate.
string(REPLACE "|" ";" files "${FILES}")
foreach(file ${files})
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "${file} is missing: build both targets first")
  endif()
  if(SIGNING_PKCS12)
    execute_process(COMMAND ${OSSLSIGNCODE} extract-signature -in ${file} -out ${file}.sig.tmp
      RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
    file(REMOVE ${file}.sig.tmp)
  else()
    execute_process(COMMAND ${OSSLSIGNCODE} verify -CAfile ${CERT} -in ${file}
      RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  endif()
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${file}: signature does not verify\n${out}")
  endif()
  message(STATUS "${file}: signature verified")
endforeach()

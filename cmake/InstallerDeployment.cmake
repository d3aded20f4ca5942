# What makes an installer fit to deploy: the libraries it imports, its manifest, its signature.
#
#   Delay-loaded imports: libraries that are not among Windows' known DLLs would be searched
#   first in the folder the installer starts from (a Downloads folder). They are bound late,
#   on first use, after the entry routine has limited the search to the system folder.
#   delayimp::<name> replaces the import library <name> wherever the engine links it.
#
#   INSTALLER_MANIFEST: the application manifest every per-machine installer carries
#   (administrator rights, no compatibility section, per-monitor DPI awareness);
#   INSTALLER_USER_MANIFEST the per-user one (the rights of whoever starts it).
#
#   sign_installer(<target>): signs the linked exe with osslsigncode and verifies it. The
#   certificate is a test certificate made in the build tree, or the PKCS#12 file named by
#   INSTALLER_SIGNING_PKCS12; its password is read from the environment variable named by
#   INSTALLER_SIGNING_PASSWORD_ENV and reaches osslsigncode on its standard input only.

set(INSTALLER_SIGNING_PKCS12 "" CACHE FILEPATH
  "PKCS#12 file that signs the shipped installers (empty: a test certificate made at build time)")
set(INSTALLER_SIGNING_PASSWORD_ENV "INSTALLER_SIGNING_PASSWORD" CACHE STRING
  "Name of the environment variable that holds the PKCS#12 file's password")
find_program(OSSLSIGNCODE_EXECUTABLE osslsigncode REQUIRED)
find_program(OPENSSL_EXECUTABLE openssl REQUIRED)

# _delay_import_library(<name> <dll>): delayimp::<name>, a delay-import library made from the
# toolchain's import library lib<name>.a, exporting the same functions.
function(_delay_import_library name dll)
  execute_process(COMMAND ${CMAKE_C_COMPILER} -print-file-name=lib${name}.a
    OUTPUT_VARIABLE import_lib OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  set(dir ${CMAKE_BINARY_DIR}/delayimp)
  file(MAKE_DIRECTORY ${dir})
  set(out ${dir}/lib${name}_delay.a)
  if(NOT EXISTS ${out})
    execute_process(COMMAND ${CMAKE_NM} --defined-only ${import_lib}
      OUTPUT_VARIABLE symbols COMMAND_ERROR_IS_FATAL ANY)
    # Import libraries name each function __imp_<name> (__imp__<name>@<n> on i686).
    string(REGEX MATCHALL "[^\n]* I __imp_[^\n]*" lines "${symbols}")
    set(def "LIBRARY ${dll}\nEXPORTS\n")
    set(seen)
    foreach(line ${lines})
      string(REGEX REPLACE ".* I __imp_" "" symbol "${line}")
      if(INSTALLER_TARGET STREQUAL "win32")
        string(REGEX REPLACE "^_" "" symbol "${symbol}")
      endif()
      if(NOT symbol IN_LIST seen)
        list(APPEND seen ${symbol})
        string(APPEND def "${symbol}\n")
      endif()
    endforeach()
    file(WRITE ${dir}/${name}.def "${def}")
    set(kill_at)
    if(INSTALLER_TARGET STREQUAL "win32")
      set(kill_at --kill-at)
    endif()
    execute_process(COMMAND ${CMAKE_DLLTOOL} ${kill_at} --input-def ${dir}/${name}.def
        --dllname ${dll} --output-delaylib ${out}
      COMMAND_ERROR_IS_FATAL ANY)
  endif()
  add_library(delayimp::${name} STATIC IMPORTED GLOBAL)
  set_target_properties(delayimp::${name} PROPERTIES IMPORTED_LOCATION ${out}
    INTERFACE_LINK_LIBRARIES delayimp)
endfunction()

_delay_import_library(version version.dll)
_delay_import_library(crypt32 crypt32.dll)
_delay_import_library(wintrust wintrust.dll)
_delay_import_library(bcrypt bcrypt.dll)
# The window toolkit's common controls (tooltips) and accessibility libraries are not known
# DLLs either, and a silent run never needs them. Nor does it need GDI+, which is bound late
# so that a silent run does not load it.
_delay_import_library(comctl32 comctl32.dll)
_delay_import_library(oleacc oleacc.dll)
_delay_import_library(gdiplus gdiplus.dll)
# The toolchain's libgdiplus.a also holds the cached objects its C++ headers use (generic
# font families and string formats): they come from it, the functions from the late binding.
set_property(TARGET delayimp::gdiplus APPEND PROPERTY INTERFACE_LINK_LIBRARIES gdiplus)

# libcurl imports crypt32 and bcrypt (Schannel, random numbers): bind them late too.
get_target_property(curl_links CURL::libcurl INTERFACE_LINK_LIBRARIES)
string(REPLACE "<LINK_ONLY:crypt32>" "<LINK_ONLY:delayimp::crypt32>" curl_links "${curl_links}")
string(REPLACE "<LINK_ONLY:bcrypt>" "<LINK_ONLY:delayimp::bcrypt>" curl_links "${curl_links}")
set_target_properties(CURL::libcurl PROPERTIES INTERFACE_LINK_LIBRARIES "${curl_links}")

# The manifest goes into each installer's one resource script (add_installer): a second
# resource object would make the linker merge the two resource trees, and it orders named
# types ("_7Z" before "LUA") so that Windows' sorted lookup no longer finds them.
set(INSTALLER_MANIFEST ${CMAKE_SOURCE_DIR}/resources/manifest/installer.manifest)
set(INSTALLER_USER_MANIFEST ${CMAKE_SOURCE_DIR}/resources/manifest/installer-user.manifest)

# The test certificate: a self-signed code-signing certificate made once per build tree.
set(INSTALLER_TEST_CERT ${CMAKE_BINARY_DIR}/signing/test-cert.pem)
set(INSTALLER_TEST_KEY ${CMAKE_BINARY_DIR}/signing/test-key.pem)
add_custom_command(OUTPUT ${INSTALLER_TEST_CERT} ${INSTALLER_TEST_KEY}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/signing
  COMMAND ${OPENSSL_EXECUTABLE} genpkey -quiet -algorithm RSA -pkeyopt rsa_keygen_bits:3072
          -out ${INSTALLER_TEST_KEY}
  COMMAND ${OPENSSL_EXECUTABLE} req -x509 -new -key ${INSTALLER_TEST_KEY} -sha256 -days 30
          -subj "/CN=Setup engine test signing" -addext "extendedKeyUsage=codeSigning"
          -out ${INSTALLER_TEST_CERT}
  COMMENT "Making the test code-signing certificate" VERBATIM)
add_custom_target(installer_test_cert DEPENDS ${INSTALLER_TEST_CERT} ${INSTALLER_TEST_KEY})

function(sign_installer target)
  if(INSTALLER_SIGNING_PKCS12)
    set(how --pkcs12 ${INSTALLER_SIGNING_PKCS12} --password-env ${INSTALLER_SIGNING_PASSWORD_ENV})
  else()
    set(how --cert ${INSTALLER_TEST_CERT} --key ${INSTALLER_TEST_KEY})
    add_dependencies(${target} installer_test_cert)
  endif()
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_SOURCE_DIR}/tools/sign/sign-exe ${OSSLSIGNCODE_EXECUTABLE} $<TARGET_FILE:${target}>
            --time ${INSTALLER_SOURCE_DATE_EPOCH} ${how}
    COMMENT "Signing $<TARGET_FILE_NAME:${target}>" VERBATIM)
endfunction()

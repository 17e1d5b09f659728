# Makes the sandbox's certificate authority and the server certificate it signs (cmake -P).
#   -DOUT_DIR=<dir>  -DSAN=<subjectAltName value>  -DOPENSSL=<openssl program>
# The authority's private key lives only for the length of this script: nothing but this build
# step can sign a certificate that the sandbox profile trusts.
foreach(_var OUT_DIR SAN OPENSSL)
    if(NOT DEFINED ${_var})
        message(FATAL_ERROR "MakeTls.cmake needs -D${_var}=…")
    endif()
endforeach()

file(MAKE_DIRECTORY "${OUT_DIR}")
string(RANDOM LENGTH 15 ALPHABET 0123456789abcdef _serial)
set(_ca_key "${OUT_DIR}/ca-key.pem.tmp")
set(_csr "${OUT_DIR}/server.csr.tmp")
set(_ext "${OUT_DIR}/server-ext.cnf.tmp")
file(WRITE "${_ext}" "basicConstraints=critical,CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=serverAuth\nsubjectAltName=${SAN}\n")

function(_run)
    execute_process(COMMAND "${OPENSSL}" ${ARGN} RESULT_VARIABLE _rc OUTPUT_QUIET ERROR_VARIABLE _err)
    if(NOT _rc EQUAL 0)
        file(REMOVE "${_ca_key}" "${_csr}")
        message(FATAL_ERROR "openssl ${ARGV0} failed: ${_err}")
    endif()
endfunction()

_run(req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 825
     -subj "/CN=Tarnwick Sandbox CA" -keyout "${_ca_key}" -out "${OUT_DIR}/ca.pem"
     -addext "basicConstraints=critical,CA:TRUE,pathlen:0" -addext "keyUsage=critical,keyCertSign,cRLSign")
_run(req -new -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes
     -subj "/CN=Tarnwick Sandbox" -keyout "${OUT_DIR}/server-key.pem" -out "${_csr}")
_run(x509 -req -in "${_csr}" -CA "${OUT_DIR}/ca.pem" -CAkey "${_ca_key}" -set_serial 0x1${_serial}
     -days 825 -extfile "${_ext}" -out "${OUT_DIR}/server.pem")
file(REMOVE "${_ca_key}" "${_csr}" "${_ext}")

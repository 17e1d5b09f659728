# The sandbox's certificate authority for a cross build: the sandbox runs on the build machine,
# built by its own preset, and a sandbox client must trust the CA that build made.
set(TARNWICK_SANDBOX_TLS_DIR "" CACHE PATH "The tls folder of the build machine's sandbox build (build/dev/sandbox/tls)")
if(TARNWICK_PROFILE_NAME STREQUAL "sandbox")
    if(NOT EXISTS "${TARNWICK_SANDBOX_TLS_DIR}/ca.pem")
        message(FATAL_ERROR "A cross-built sandbox client trusts the build machine's sandbox: build the dev "
                            "preset first and pass -DTARNWICK_SANDBOX_TLS_DIR=<its build folder>/sandbox/tls")
    endif()
    # Nothing to make: the files exist. The target stands for the sandbox's own, which makes them.
    add_custom_target(tarnwick_sandbox_tls)
endif()

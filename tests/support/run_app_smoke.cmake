# Starts the app, waits until it has logged both set-up lines, then stops it.
execute_process(COMMAND timeout -s TERM 8 ${APP}
  OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
set(all "${out}${err}")
if(NOT all MATCHES "\\[FIREBASE\\] initializeApp failed: Unsupported operation: DefaultFirebaseOptions are not configured for this platform yet\\.")
  message(FATAL_ERROR "missing the push-messaging line; output was:\n${all}")
endif()
if(NOT all MATCHES "\\[GOOGLE_SIGN_IN\\] initialize success")
  message(FATAL_ERROR "missing the Google sign-in line; output was:\n${all}")
endif()
# timeout's 124 means the app was still running, as it should be.
if(NOT rc EQUAL 124)
  message(FATAL_ERROR "the app exited early with ${rc}; output was:\n${all}")
endif()

# The bearer token must never travel in the clear: plain http is only
# accepted for a back end on this machine.
function(quorvel_check_base_url url)
  if(NOT url MATCHES "^(https?)://(\\[[0-9a-fA-F:.]+\\]|[^/:?#]+)(:[0-9]+)?$")
    message(FATAL_ERROR "API_BASE_URL '${url}' must be scheme://host[:port] with no path or trailing slash.")
  endif()
  set(scheme "${CMAKE_MATCH_1}")
  string(TOLOWER "${CMAKE_MATCH_2}" host)
  if(scheme STREQUAL "https")
    return()
  endif()
  if(host STREQUAL "localhost" OR host STREQUAL "[::1]" OR host MATCHES "^127\\.[0-9]+\\.[0-9]+\\.[0-9]+$")
    return()
  endif()
  message(FATAL_ERROR "API_BASE_URL '${url}' uses plain http to a host that is not this machine. "
                      "Use https, or http only for a loopback address (127.0.0.1, localhost, [::1]).")
endfunction()

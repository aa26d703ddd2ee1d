# The attribution app token identifies the app to the install-attribution service: 12 lower-case
# letters and digits. `out` is set to an empty string for a good token, else to what is wrong; the
# message never repeats the token, which is a secret.
function(procession_attribution_token_problem token out)
  string(LENGTH "${token}" length)
  if(NOT length EQUAL 12)
    set(${out} "must be 12 characters long, not ${length}" PARENT_SCOPE)
  elseif(NOT token MATCHES "^[a-z0-9]+$")
    set(${out} "may hold only lower-case letters and digits" PARENT_SCOPE)
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()

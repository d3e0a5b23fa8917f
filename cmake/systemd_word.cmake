# One word of a systemd unit's command line (ExecStart=...) for a path:
# systemd splits a command at spaces and expands % and $ in it, so those
# are doubled, and a path with a space, a tab, a quote or a backslash is
# written in double quotes with its quotes and backslashes escaped.
function(systemd_word out value)
  string(REPLACE "%" "%%" word "${value}")
  string(REPLACE "$" "$$" word "${word}")
  if(word MATCHES "[ \t\"'\\\\]")
    string(REPLACE "\\" "\\\\" word "${word}")
    string(REPLACE "\"" "\\\"" word "${word}")
    set(word "\"${word}\"")
  endif()
  set(${out} "${word}" PARENT_SCOPE)
endfunction()

# Warnings are errors in the project's own code; third-party headers are
# included as system headers so their warnings stay out.
function(qp_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow
                         -Wnon-virtual-dtor -Wold-style-cast -Wcast-align
                         -Woverloaded-virtual -Wconversion -Wno-sign-conversion -Werror)
endfunction()

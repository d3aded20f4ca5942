# Warnings for the project's own targets (dependencies keep their own flags).
function(installer_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror -Wshadow -Wformat=2)
endfunction()

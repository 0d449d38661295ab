# Writes what is made from the command's own help texts: the man page
# (gzipped, as Debian keeps them) and the bash and zsh completions.
#   cmake -DRAVOFAX=<the built ravofax> -DOUT=<folder> -P write_docs.cmake
foreach(item "man;man/man1/ravofax.1" "completion;bash;bash-completion/completions/ravofax"
             "completion;zsh;zsh/vendor-completions/_ravofax")
  list(POP_BACK item file)
  get_filename_component(dir ${OUT}/${file} DIRECTORY)
  file(MAKE_DIRECTORY ${dir})
  execute_process(COMMAND ${RAVOFAX} --quiet help ${item} OUTPUT_FILE ${OUT}/${file}.part RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "ravofax help ${item} failed (${rc})")
  endif()
  file(RENAME ${OUT}/${file}.part ${OUT}/${file})
endforeach()
execute_process(COMMAND gzip -9nf ${OUT}/man/man1/ravofax.1 RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "gzip of the man page failed")
endif()

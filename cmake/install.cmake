# What cmake --install puts beside the programs (whose own rules come with
# tarno_program): a man page for each, compressed as Debian wants it, and the
# documentation with the copyright and changelog files. The target tarno_installable
# builds exactly what an install needs, so make install does not build the tests.

get_property(TARNO_PROGRAMS GLOBAL PROPERTY TARNO_PROGRAMS)

find_program(TARNO_GZIP gzip REQUIRED)
# gzip -9n: the best compression and no name or time stamp, so that a build is the
# same each time. Written beside the output first, so that a failure leaves none.
file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/man ${PROJECT_BINARY_DIR}/doc)
function(tarno_gzip source output)
  add_custom_command(
    OUTPUT ${output}
    COMMAND sh -c "\"$0\" -9n < \"$1\" > \"$2.tmp\" && mv \"$2.tmp\" \"$2\""
            ${TARNO_GZIP} ${source} ${output}
    DEPENDS ${source}
    COMMENT "Compressing ${source}"
    VERBATIM)
endfunction()

set(tarno_man_outputs)
foreach(program ${TARNO_PROGRAMS})
  set(page ${PROJECT_SOURCE_DIR}/docs/man/${program}.1)
  if(NOT EXISTS ${page})
    message(WARNING "the program ${program} has no man page ${page}")
    continue()
  endif()
  set(output ${PROJECT_BINARY_DIR}/man/${program}.1.gz)
  tarno_gzip(${page} ${output})
  list(APPEND tarno_man_outputs ${output})
endforeach()
set(tarno_changelog ${PROJECT_BINARY_DIR}/doc/changelog.gz)
tarno_gzip(${PROJECT_SOURCE_DIR}/docs/changelog ${tarno_changelog})
add_custom_target(tarno_docs ALL DEPENDS ${tarno_man_outputs} ${tarno_changelog})

install(FILES ${tarno_man_outputs} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES
          README.md
          docs/admin.md
          docs/architecture.md
          docs/engine_index.md
          docs/engine_journal.md
          docs/headless.md
          docs/manual_source.md
          docs/resources.md
          docs/terminal.md
          docs/copyright
          ${tarno_changelog}
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

add_custom_target(tarno_installable DEPENDS ${TARNO_PROGRAMS} tarno_resources tarno_docs)

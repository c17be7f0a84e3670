# Files made for installation.

# `output`, the file `input` compressed as Debian wants it (gzip -9n: no name or time inside, so that the
# bytes depend on the content alone), made by the build.
function(varnolt_gzip input output)
  string(REGEX REPLACE "\\.gz$" "" uncompressed ${output})
  add_custom_command(OUTPUT ${output}
                     COMMAND ${CMAKE_COMMAND} -E copy ${input} ${uncompressed}
                     COMMAND gzip -9nf ${uncompressed}
                     DEPENDS ${input} VERBATIM)
  get_filename_component(name ${output} NAME)
  add_custom_target(gzip_${name} ALL DEPENDS ${output})
endfunction()

# A man page of section 1 from the current source folder, installed compressed (Linux only).
function(varnolt_install_man_page page)
  if(NOT UNIX)
    return()
  endif()
  get_filename_component(name ${page} NAME)
  varnolt_gzip(${CMAKE_CURRENT_SOURCE_DIR}/${page} ${CMAKE_BINARY_DIR}/man/${name}.gz)
  install(FILES ${CMAKE_BINARY_DIR}/man/${name}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()

# A destination that depends on the prefix given when installing (cmake --install --prefix, CPack's
# /usr): `system_folder` when it is `system_prefix`, `other_folder` otherwise (both relative to the
# prefix). Sets `variable` to the destination to pass to install(... DESTINATION), which the install
# script resolves; the rules that use it must come after this call and be of `component`.
function(varnolt_destination_by_prefix variable component system_prefix system_folder other_folder)
  string(MAKE_C_IDENTIFIER "varnolt_destination_${variable}" name)
  install(CODE "
    if(CMAKE_INSTALL_PREFIX STREQUAL \"${system_prefix}\")
      set(${name} \"${system_folder}\")
    else()
      set(${name} \"${other_folder}\")
    endif()" COMPONENT ${component})
  set(${variable} "\${${name}}" PARENT_SCOPE)
endfunction()

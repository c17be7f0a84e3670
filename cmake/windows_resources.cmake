# The resources every Windows program of the project carries: the icon, the version record and a manifest
# that runs it as the invoking user and declares it long-path aware (Windows 10 then lets names of more
# than 260 characters through where the system allows them). WINDOW adds what a desktop window needs: the
# common controls of version 6 and per-monitor DPI awareness. NO_MANIFEST leaves the manifest to a
# resource script of the program's own (a program has one manifest).
#   varnolt_windows_resources(TARGET DESCRIPTION "text" [WINDOW] [NO_MANIFEST])
function(varnolt_windows_resources target)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "WINDOW;NO_MANIFEST" "DESCRIPTION" "")
  set(VARNOLT_PROGRAM_NAME ${target})
  set(VARNOLT_FILE_DESCRIPTION "${ARG_DESCRIPTION}")
  set(VARNOLT_ICON_FILE ${PROJECT_SOURCE_DIR}/ui/resources/varnolt.ico)
  set(VARNOLT_MANIFEST_WINDOW_SETTINGS "")
  set(VARNOLT_MANIFEST_DEPENDENCIES "")
  if(ARG_WINDOW)
    set(VARNOLT_MANIFEST_WINDOW_SETTINGS "
      <dpiAware xmlns=\"http://schemas.microsoft.com/SMI/2005/WindowsSettings\">true/pm</dpiAware>
      <dpiAwareness xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">PerMonitorV2, PerMonitor</dpiAwareness>")
    set(VARNOLT_MANIFEST_DEPENDENCIES "
  <dependency>
    <dependentAssembly>
      <assemblyIdentity type=\"win32\" name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"
                        processorArchitecture=\"*\" publicKeyToken=\"6595b64144ccf1df\" language=\"*\"/>
    </dependentAssembly>
  </dependency>")
  endif()
  # An assembly's version has four numbers: the project's and a 0.
  set(VARNOLT_MANIFEST_VERSION "${PROJECT_VERSION}.0")
  set(folder ${CMAKE_BINARY_DIR}/windows-resources)
  set(VARNOLT_MANIFEST_FILE ${folder}/${target}.manifest)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/windows/program.manifest.in ${VARNOLT_MANIFEST_FILE} @ONLY)
  if(ARG_NO_MANIFEST)
    set(VARNOLT_MANIFEST_RESOURCE "")
  else()
    # Resource type 24 (RT_MANIFEST), number 1: the manifest Windows reads when the program starts.
    set(VARNOLT_MANIFEST_RESOURCE "1 24 \"${VARNOLT_MANIFEST_FILE}\"")
  endif()
  configure_file(${PROJECT_SOURCE_DIR}/cmake/windows/program.rc.in ${folder}/${target}.rc @ONLY)
  target_sources(${target} PRIVATE ${folder}/${target}.rc)
  # windres does not see that the script's result depends on the icon and the manifest.
  set_property(SOURCE ${folder}/${target}.rc TARGET_DIRECTORY ${target} APPEND PROPERTY OBJECT_DEPENDS
               ${VARNOLT_ICON_FILE} ${VARNOLT_MANIFEST_FILE})
endfunction()

# The Windows installer, an MSI made on Debian by wixl and msibuild (msitools, packaging/windows/msi.sh)
# from packaging/windows/varnolt.wxs.in:
#   cmake --build build-win --target msi      ->  build-win/varnolt-<version>-x64.msi
# It holds varnolt-convert.exe and its Windows manual (packaging/windows/varnolt-convert.txt, whose
# OPTIONS the option table makes: see cli/CMakeLists.txt), the licence (LICENSE.txt: the MIT licence
# and what the program files bundle), and, when the build makes the desktop program, varnolt.exe, its
# manual (packaging/windows/varnolt.txt) and the Start-menu entries "Varnolt Converter", "Varnolt
# Converter manual" and "varnolt-convert manual". It puts the installation folder on the system PATH and
# takes it off again when uninstalled. wixl shows no dialogs (it has no WiX user interface), so the
# licence is a file of the installation. tools/windows-build-and-test.sh installs it under Wine, runs
# what it installed and uninstalls it.
find_program(VARNOLT_WIXL wixl)
find_program(VARNOLT_MSIBUILD msibuild)
if(NOT VARNOLT_WIXL OR NOT VARNOLT_MSIBUILD)
  message(STATUS "wixl or msibuild is missing (Debian: wixl, msitools): no MSI")
  return()
endif()

set(VARNOLT_MSI_FOLDER ${CMAKE_BINARY_DIR}/msi)
# The product version of the installer: the project's three fields, the only ones Windows Installer
# compares.
set(VARNOLT_MSI_VERSION "${PROJECT_VERSION}")
set(VARNOLT_MSI ${CMAKE_BINARY_DIR}/varnolt-${PROJECT_VERSION}-x64.msi)
set(payload varnolt-convert.txt varnolt.ico LICENSE.txt)
set(programs varnolt-convert)
# The help link of the entry in "Installed apps": the installed manual of the desktop program, or of the
# tool in a build without the window.
set(help_file "doc\\varnolt-convert.txt")

set(VARNOLT_MSI_WINDOW_COMPONENT "")
set(VARNOLT_MSI_WINDOW_MANUAL "")
set(VARNOLT_MSI_MENU "")
set(VARNOLT_MSI_WINDOW_REFS "")
if(TARGET varnolt)
  set(help_file "doc\\varnolt.txt")
  list(APPEND programs varnolt)
  list(APPEND payload varnolt.txt)
  set(VARNOLT_MSI_WINDOW_COMPONENT "
          <Component Id=\"Window\" Guid=\"9a3b9235-b06c-41ae-815e-825c620b2942\" Win64=\"yes\">
            <File Id=\"VarnoltExe\" Name=\"varnolt.exe\" Source=\"varnolt.exe\" KeyPath=\"yes\"/>
          </Component>")
  set(VARNOLT_MSI_WINDOW_MANUAL "
            <Component Id=\"WindowManual\" Guid=\"a0e42a4e-32e9-46c9-a37e-00467c43fe3d\" Win64=\"yes\">
              <File Id=\"VarnoltManual\" Name=\"varnolt.txt\" Source=\"varnolt.txt\" KeyPath=\"yes\"/>
            </Component>")
  # A shortcut that is not advertised, and so needs a registry value of its own as the key of its
  # component; uninstalling removes both.
  set(VARNOLT_MSI_MENU "
      <Directory Id=\"ProgramMenuFolder\">
        <Component Id=\"MenuEntry\" Guid=\"d6396626-35c3-4c62-8543-1c7d4f7a20db\" Win64=\"yes\">
          <Shortcut Id=\"WindowShortcut\" Name=\"Varnolt Converter\" Target=\"[INSTALLDIR]varnolt.exe\"
                    WorkingDirectory=\"INSTALLDIR\" Description=\"Convert a TOMS grid file into a point table\"/>
          <Shortcut Id=\"WindowManualShortcut\" Name=\"Varnolt Converter manual\"
                    Target=\"[INSTALLDIR]doc\\varnolt.txt\"
                    Description=\"The manual of the desktop program Varnolt Converter\"/>
          <Shortcut Id=\"ToolManualShortcut\" Name=\"varnolt-convert manual\"
                    Target=\"[INSTALLDIR]doc\\varnolt-convert.txt\"
                    Description=\"The manual of the command-line tool varnolt-convert\"/>
          <RegistryValue Root=\"HKLM\" Key=\"Software\\Varnolt Converter\" Name=\"StartMenuEntry\" Type=\"integer\"
                         Value=\"1\" KeyPath=\"yes\"/>
        </Component>
      </Directory>")
  set(VARNOLT_MSI_WINDOW_REFS "
      <ComponentRef Id=\"Window\"/>
      <ComponentRef Id=\"WindowManual\"/>
      <ComponentRef Id=\"MenuEntry\"/>")
endif()

configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/varnolt.wxs.in ${VARNOLT_MSI_FOLDER}/varnolt.wxs @ONLY)

# Every file the description names, in its folder: wixl takes names relative to it. The manuals and the
# licence as text with Windows line ends.
set(text_script ${PROJECT_SOURCE_DIR}/packaging/windows/windows-text.sh)
foreach(manual varnolt-convert.txt varnolt.txt)
  add_custom_command(OUTPUT ${VARNOLT_MSI_FOLDER}/${manual}
                     COMMAND ${text_script} ${VARNOLT_MSI_FOLDER}/${manual} ${PROJECT_SOURCE_DIR}/packaging/windows/${manual}
                     DEPENDS ${PROJECT_SOURCE_DIR}/packaging/windows/${manual} ${text_script} VERBATIM)
endforeach()
# The licence and the notes on what the program files bundle, one text.
add_custom_command(OUTPUT ${VARNOLT_MSI_FOLDER}/LICENSE.txt
                   COMMAND ${text_script} ${VARNOLT_MSI_FOLDER}/LICENSE.txt ${PROJECT_SOURCE_DIR}/LICENSE
                           ${PROJECT_SOURCE_DIR}/packaging/bundled-licences.txt
                   DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/packaging/bundled-licences.txt
                           ${text_script} VERBATIM)
add_custom_command(OUTPUT ${VARNOLT_MSI_FOLDER}/varnolt.ico
                   COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/ui/resources/varnolt.ico
                           ${VARNOLT_MSI_FOLDER}/varnolt.ico
                   DEPENDS ${PROJECT_SOURCE_DIR}/ui/resources/varnolt.ico VERBATIM)
set(copies)
set(inputs)
foreach(program IN LISTS programs)
  list(APPEND copies COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:${program}> ${VARNOLT_MSI_FOLDER}/)
  list(APPEND inputs ${program})
endforeach()
list(TRANSFORM payload PREPEND ${VARNOLT_MSI_FOLDER}/)
add_custom_command(OUTPUT ${VARNOLT_MSI}
                   ${copies}
                   COMMAND ${PROJECT_SOURCE_DIR}/packaging/windows/msi.sh varnolt.wxs ${VARNOLT_MSI} ${help_file}
                   WORKING_DIRECTORY ${VARNOLT_MSI_FOLDER}
                   DEPENDS ${inputs} ${payload} ${VARNOLT_MSI_FOLDER}/varnolt.wxs
                           ${PROJECT_SOURCE_DIR}/packaging/windows/msi.sh VERBATIM)
add_custom_target(msi DEPENDS ${VARNOLT_MSI})

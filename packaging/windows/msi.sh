#!/usr/bin/env bash
# The MSI from its description (packaging/windows/varnolt.wxs.in as CMake completes it), made by wixl with
# what wixl 0.101 cannot write added by msibuild (both of msitools):
#   - the installation folder on the system PATH: a row of the Environment table that appends it when
#     the component of varnolt-convert.exe is installed and takes it out again when it is removed, and
#     the two standard actions that apply the table;
#   - the help link of the installed program's entry in "Installed apps" (ARPHELPLINK): the installed
#     manual HELP_FILE, a path inside the installation folder, set once the folder is known.
#   packaging/windows/msi.sh DESCRIPTION.wxs OUT.msi HELP_FILE
# Run in the folder of the description, which holds every file it names.
set -euo pipefail
description="$1"
out="$2"
help_file="$3"
wixl -a x64 -o "$out.part" "$description"
tables="$(mktemp -d "${TMPDIR:-/tmp}/varnolt-msi.XXXXXX")"
trap 'rm -rf "$tables"' EXIT
# The name "=-*PATH": set at installation, removed at removal, of the system (not the user); the value
# "[~];..." appends to what the variable holds.
printf '%s\n' $'Environment\tName\tValue\tComponent_' $'s72\tl255\tL255\ts72' $'Environment\tEnvironment' \
    $'ToolFolderOnPath\t=-*PATH\t[~];[INSTALLDIR]\tTool' >"$tables/Environment.idt"
msibuild "$out.part" -i "$tables/Environment.idt" \
    -q "INSERT INTO InstallExecuteSequence (Action, Sequence) VALUES ('RemoveEnvironmentStrings', 3300)" \
    -q "INSERT INTO InstallExecuteSequence (Action, Sequence) VALUES ('WriteEnvironmentStrings', 5200)" \
    -q "INSERT INTO CustomAction (Action, Type, Source, Target) VALUES ('SetHelpLink', 51, 'ARPHELPLINK', '[INSTALLDIR]$help_file')" \
    -q "INSERT INTO InstallExecuteSequence (Action, Sequence) VALUES ('SetHelpLink', 1001)"
mv "$out.part" "$out"

# Writes the bundle's desktop entry for a bundle at BUNDLE into OUTPUT; run
# at build time for the build tree and at install time for the installed
# bundle, so that Exec and Icon name where the bundle really is.
#   cmake -DBUNDLE=<dir> -DTEMPLATE=<in> -DOUTPUT=<file> -P desktopentry.cmake

# Exec is quoted, since bundle paths hold blanks ("Tolva Backup"); inside the
# quotes " ` $ and \ take a backslash, and the entry's string escaping then
# doubles every backslash.
set(exec "${BUNDLE}/AppRun")
string(REPLACE "\\" "\\\\" exec "${exec}")
string(REPLACE "\"" "\\\"" exec "${exec}")
string(REPLACE "`" "\\`" exec "${exec}")
string(REPLACE "$" "\\$" exec "${exec}")
string(REPLACE "\\" "\\\\" exec "${exec}")
set(TOLVA_DESKTOP_EXEC "\"${exec}\"")
set(icon "${BUNDLE}/tolvabackup.png")
string(REPLACE "\\" "\\\\" TOLVA_DESKTOP_ICON "${icon}")
configure_file("${TEMPLATE}" "${OUTPUT}" @ONLY)

# The build's workarounds for the libraries' own build flags (the program's run-time ones are in
# platform/Quirks.h), each with why and when it can go.

# The pkg-config file of gmodule-2.0 (GLib 2.74 on Debian 12), which gio's, GTK's and
# WebKitGTK's require, gives -Wl,--export-dynamic to every program that links them: it puts every function of the
# program in its dynamic symbol table, and the loader then searches that table for the
# libraries' symbols at every start. Nothing here looks up symbols of the program by name (no
# builder files, no plug-ins). Can go if those files stop giving the flag to programs that do
# not ask for gmodule-export-2.0.
function(telvane_drop_export_dynamic)
  foreach(pkg ${ARGN})
    get_target_property(options PkgConfig::${pkg} INTERFACE_LINK_OPTIONS)
    if(options)
      list(REMOVE_ITEM options "-Wl,--export-dynamic")
      set_target_properties(PkgConfig::${pkg} PROPERTIES INTERFACE_LINK_OPTIONS "${options}")
    endif()
  endforeach()
endfunction()

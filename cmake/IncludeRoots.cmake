# tessaline_include_root(<target> <INTERFACE|PUBLIC> <path>...)
#
# Gives <target> an include root of its own in the build tree that holds only
# the listed project paths (folders or single headers), linked from the source
# tree. A library's code and its users then see exactly the headers of the
# libraries it links, so an include against the dependency direction
# (util <- table/width <- table <- app, util <- quote <- app, the records
# shared by quote and table) fails to build instead of passing unnoticed.
# Call it once per target.
function(tessaline_include_root target scope)
  set(root "${CMAKE_BINARY_DIR}/include-roots/${target}")
  # Made afresh at every configure: a root that once linked a whole folder
  # must not lead the links of single headers into the source tree.
  file(REMOVE_RECURSE "${root}")
  foreach(path IN LISTS ARGN)
    get_filename_component(parent "${root}/${path}" DIRECTORY)
    file(MAKE_DIRECTORY "${parent}")
    file(CREATE_LINK "${PROJECT_SOURCE_DIR}/${path}" "${root}/${path}" SYMBOLIC)
  endforeach()
  target_include_directories(${target} ${scope} "${root}")
endfunction()

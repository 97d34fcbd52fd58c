# Builds the one-file playground page: the HTML shell with its style, its script, the worker's
# script, the WebAssembly module's script (the wasm already inlined in it) and the bundled examples
# written into it, so that the page needs nothing beside itself.
#
#   cmake -DSOURCE_DIR=web -DEXAMPLES_DIR=examples -DENGINE=relalg_engine.js \
#         -DSCRIPT=playground.bundle.js -DOUTPUT=relalg.html -P assemble.cmake
#
# Scripts and examples go into <script> elements, whose text the browser takes as it is, with
# two exceptions that would end or confuse the element early; a text holding one stops the build.
cmake_minimum_required(VERSION 3.20)  # new policies: "@NAME@" in a quoted argument stays as it is

function(check_embeddable name text)
  string(TOLOWER "${text}" lower)
  foreach(marker "</script" "<!--")
    string(FIND "${lower}" "${marker}" at)
    if(NOT at EQUAL -1)
      message(FATAL_ERROR "${name} holds \"${marker}\" and cannot be written inside <script>")
    endif()
  endforeach()
endfunction()

function(read_embeddable path out)
  file(READ "${path}" text)
  check_embeddable("${path}" "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

file(READ "${SOURCE_DIR}/playground.html" page)
read_embeddable("${SOURCE_DIR}/playground.css" style)
read_embeddable("${SCRIPT}" script)
read_embeddable("${SOURCE_DIR}/worker.js" worker)
read_embeddable("${ENGINE}" engine)

file(GLOB example_paths "${EXAMPLES_DIR}/*.txt")
list(SORT example_paths)
set(examples "")
foreach(path IN LISTS example_paths)
  get_filename_component(name "${path}" NAME_WE)
  read_embeddable("${path}" text)
  string(APPEND examples
    "<script type=\"text/plain\" class=\"example\" data-name=\"${name}\">${text}</script>\n")
endforeach()

foreach(slot STYLE EXAMPLES ENGINE WORKER SCRIPT)
  string(FIND "${page}" "@${slot}@" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "playground.html lacks the slot @${slot}@")
  endif()
endforeach()
string(REPLACE "/*@STYLE@*/" "${style}" page "${page}")
string(REPLACE "<!--@EXAMPLES@-->" "${examples}" page "${page}")
string(REPLACE "//@ENGINE@" "${engine}" page "${page}")
string(REPLACE "//@WORKER@" "${worker}" page "${page}")
string(REPLACE "//@SCRIPT@" "${script}" page "${page}")
file(WRITE "${OUTPUT}" "${page}")

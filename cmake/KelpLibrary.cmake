# kelp_library(<target> <folder> SOURCES ... [PUBLIC ...] [PRIVATE ...])
#
# A static library for one folder below src/. Its headers are included as "<folder>/name.h",
# and the target exports an include root that holds its own folder and nothing else: a layer
# can include only what it links, so a lower layer cannot reach a higher one at all.
function(kelp_library target folder)
    cmake_parse_arguments(PARSE_ARGV 2 ARG "" "" "SOURCES;PUBLIC;PRIVATE")
    add_library(${target} STATIC ${ARG_SOURCES})
    kelp_export_folder(${target} ${folder})
    target_link_libraries(${target} PUBLIC ${ARG_PUBLIC} PRIVATE ${ARG_PRIVATE})
endfunction()

# Gives target an include root of its own in which "<folder>" is the source folder of that name.
function(kelp_export_folder target folder)
    set(root ${PROJECT_BINARY_DIR}/include/${target})
    get_filename_component(parent ${root}/${folder} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${folder} ${root}/${folder} SYMBOLIC)
    target_include_directories(${target} PUBLIC ${root})
endfunction()

# The compression, image and font libraries the engine links, as targets qv::zlib, qv::deflate,
# qv::png, qv::jpeg, qv::freetype and qv::fontconfig.
#
# A program whose property QV_STATIC_DEPENDENCIES is on links all of them from their static
# archives instead: a shared library is mapped, relocated and bound at every start, whether the
# run needs it or not, while linked-in code costs only the pages a run touches. mmlc starts once
# per compile, so this is most of a small movie's time. Where an archive is missing the shared
# libraries serve every program.

set(qv_static_names fontconfig expat freetype png16 brotlidec brotlicommon jpeg deflate z)
set(qv_static_archives)
foreach(name IN LISTS qv_static_names)
    find_library(QV_STATIC_${name} NAMES lib${name}.a)
    if(NOT QV_STATIC_${name})
        message(STATUS "No static lib${name}: every program links the shared libraries")
        set(qv_static_archives)
        break()
    endif()
    list(APPEND qv_static_archives ${QV_STATIC_${name}})
endforeach()

# One target for every archive, in the order the linker needs (users before what they use), so
# that it comes once on the link line, after all the engine's libraries.
if(qv_static_archives)
    add_library(qv_static_archives INTERFACE)
    target_link_libraries(qv_static_archives INTERFACE ${qv_static_archives} m)
    set(qv_static_choice "$<BOOL:$<TARGET_PROPERTY:QV_STATIC_DEPENDENCIES>>")
endif()

function(qv_dependency name shared)
    add_library(qv_${name} INTERFACE)
    add_library(qv::${name} ALIAS qv_${name})
    if(qv_static_archives)
        # The headers always come from the shared target; only the link differs.
        target_include_directories(qv_${name} SYSTEM INTERFACE
            $<TARGET_PROPERTY:${shared},INTERFACE_INCLUDE_DIRECTORIES>)
        target_link_libraries(qv_${name} INTERFACE
            "$<IF:${qv_static_choice},qv_static_archives,${shared}>")
    else()
        target_link_libraries(qv_${name} INTERFACE ${shared})
    endif()
endfunction()

qv_dependency(zlib ZLIB::ZLIB)
qv_dependency(deflate PkgConfig::LIBDEFLATE)
qv_dependency(png PNG::PNG)
qv_dependency(jpeg JPEG::JPEG)
qv_dependency(freetype Freetype::Freetype)
qv_dependency(fontconfig Fontconfig::Fontconfig)

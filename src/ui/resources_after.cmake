# Runs after quorvel_ui exists: embeds the Poppins weights and the listed
# outline icons straight from node_modules (nothing of it is committed).
set(_assets_root "${PROJECT_SOURCE_DIR}/node_modules")
set(_font_dir "${_assets_root}/@fontsource/poppins/files")
set(_icon_dir "${_assets_root}/@tabler/icons/icons/outline")

set(_fonts "")
foreach(w IN LISTS QUORVEL_POPPINS_WEIGHTS)
  set(f "${_font_dir}/poppins-latin-${w}-normal.woff")
  if(EXISTS "${f}")
    list(APPEND _fonts "${f}")
  endif()
endforeach()
set(_icons "")
foreach(n IN LISTS QUORVEL_ICON_NAMES)
  set(f "${_icon_dir}/${n}.svg")
  if(EXISTS "${f}")
    list(APPEND _icons "${f}")
  else()
    message(WARNING "Icon ${n} not found in ${_icon_dir} (run scripts/setup)")
  endif()
endforeach()

if(_fonts)
  qt_add_resources(quorvel_ui "quorvel_fonts" PREFIX "/fonts" BASE "${_font_dir}" FILES ${_fonts})
else()
  message(WARNING "Poppins not found under ${_font_dir}: run scripts/setup; the platform font is used")
endif()
if(_icons)
  qt_add_resources(quorvel_ui "quorvel_icons" PREFIX "/icons" BASE "${_icon_dir}" FILES ${_icons})
endif()

# The application's own mark, drawn for this project and kept in the tree.
set(_image_dir "${CMAKE_CURRENT_LIST_DIR}/assets/images")
qt_add_resources(quorvel_ui "quorvel_images" PREFIX "/assets/images" BASE "${_image_dir}"
  FILES "${_image_dir}/app_icon.svg" "${_image_dir}/combo_arrow.svg")

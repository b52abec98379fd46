# Writes the list of feature module functions: every src/<folder>/<folder>_module.cpp
# defines `void <folderInCamelCase>Module(FeatureModule&)`. Called from one place
# (app/feature_modules.cpp), the list is what pulls each module out of the
# static library; static registrar objects would be dropped by the linker.

function(quorvel_camel_case out text)
  string(REPLACE "_" ";" parts "${text}")
  set(result "")
  foreach(part IN LISTS parts)
    if(result STREQUAL "")
      set(result "${part}")
    else()
      string(SUBSTRING "${part}" 0 1 head)
      string(SUBSTRING "${part}" 1 -1 tail)
      string(TOUPPER "${head}" head)
      string(APPEND result "${head}${tail}")
    endif()
  endforeach()
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

# folders: the feature folders that have a module file, in the order to call them.
function(quorvel_write_feature_module_list output folders)
  set(declarations "")
  set(entries "")
  foreach(folder IN LISTS folders)
    quorvel_camel_case(name "${folder}")
    string(APPEND declarations "void ${name}Module(FeatureModule&);\n")
    string(APPEND entries "        &${name}Module,\n")
  endforeach()
  set(text "// Written by cmake/FeatureModules.cmake from the src/<folder>/<folder>_module.cpp files.\n")
  string(APPEND text "#include \"app/feature_modules.h\"\n\n${declarations}\n")
  string(APPEND text "const std::vector<FeatureModules::Function>& FeatureModules::functions()\n{\n")
  string(APPEND text "    static const std::vector<Function> list = {\n${entries}    };\n    return list;\n}\n")
  # Rewritten only when the list changes, so a configure run rebuilds nothing.
  file(CONFIGURE OUTPUT "${output}" CONTENT "${text}" @ONLY)
endfunction()

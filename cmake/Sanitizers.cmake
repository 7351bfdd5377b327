# TESSALINE_SANITIZE=address,undefined builds everything (tests included) with
# those sanitizers, every finding fatal.
set(TESSALINE_SANITIZE "" CACHE STRING "Comma-separated -fsanitize= list, empty for none")
if(TESSALINE_SANITIZE)
  add_compile_options(-fsanitize=${TESSALINE_SANITIZE} -fno-sanitize-recover=all
                      -fno-omit-frame-pointer -g)
  add_link_options(-fsanitize=${TESSALINE_SANITIZE} -fno-sanitize-recover=all)
endif()

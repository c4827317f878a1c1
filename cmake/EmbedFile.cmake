# Writes a file's bytes as a C++ array, for data built into a program:
#   cmake -DINPUT=font.ttf -DOUTPUT=font.cpp -DNAMESPACE=wevo::text -DNAME=kUiFont \
#         -P cmake/EmbedFile.cmake
# defines NAMESPACE::NAME (the bytes, 16-byte aligned) and NAMESPACE::NAMESize, which the
# caller's own header declares.
file(READ ${INPUT} hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REPEAT "0x..," 12 row)  # twelve bytes a line
string(REGEX REPLACE "(${row})" "\\1\n    " bytes "${bytes}")
get_filename_component(input_name ${INPUT} NAME)
file(WRITE ${OUTPUT}.tmp
"// ${input_name}, built into the program (made by cmake/EmbedFile.cmake at build time).
#include <cstddef>
#include <cstdint>

namespace ${NAMESPACE} {

extern const std::uint8_t ${NAME}[];
extern const std::size_t ${NAME}Size;

alignas(16) const std::uint8_t ${NAME}[] = {
    ${bytes}};
const std::size_t ${NAME}Size = sizeof ${NAME};

}  // namespace ${NAMESPACE}
")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)

#include "bind/bind_files.h"

namespace Bind_Files {

// Not written yet: the output files come with the generator.
Types::File_Name_Id Create_Generated_File(std::string_view, char) { return Types::No_File; }
void Write_Generated_Line(std::string_view) {}
void Close_Generated_File() {}
void Delete_Generated_File() {}
void Open_Listing_File(std::string_view) {}
void Close_Listing_File() {}

}  // namespace Bind_Files

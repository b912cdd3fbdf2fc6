// Device registration in the generated program: the host side's
// declarations of the device runtime's registration routines, and the
// registration of the device code image, its kernels and the device
// partition's elaboration routine.
#include <string>

#include "bind/bind_opt.h"
#include "bind/bindgen_internal.h"
#include "core/namet.h"
#include "libinfo/ali.h"

namespace Bindgen::Internal {

namespace {

// Has to equal the name under which the device partition exports its init routine: with the prefix
// "foo", both sides use "__device_fooinit".
std::string Device_Init_Link_Name() { return "__device_" + Bind_Opt::CUDA_Device_Prefix + "init"; }

// Kernel 0 gives "Kernel_0_Proc" and "Kernel_0_String". The declarations and the registration
// statements both build their names here, so they agree as long as both use the table index.
std::string Kernel(int32_t k, std::string_view what) {
  return "Kernel_" + std::to_string(k) + "_" + std::string(what);
}

// Writes the assignment of the C string and then the call that uses it. The arguments are
// positional and follow the declaration of CUDA_Register_Function: the string stands for both name
// parameters, and the loop and the line after it supply the five null addresses, the last one
// closing the call.
void Generate_Kernel_Registration_Call(const std::string& link_name, const std::string& string_name,
                                       const std::string& routine) {
  Line("      " + string_name + " :=");
  Line("        Interfaces.C.Strings.New_Char_Array (\"" + Quoted_Literal_Text(link_name) + "\");");
  Line("      CUDA_Register_Function (");
  Line("        Fat_Binary_Handle, ");
  Line("        " + routine + "'Address,");
  Line("        " + string_name + ",");
  Line("        " + string_name + ",");
  Line("        -1,");
  for (int i = 0; i < 4; ++i) Line("        System.Null_Address,");
  Line("        System.Null_Address);");
  Line("");
}

}  // namespace

// Called for every spec, but writes nothing outside host mode. What it declares is used by
// Generate_Device_Registration_Statements and by the Device_Initialization body in the package
// body.
void Generate_Device_Registration() {
  if (!Bind_Opt::CUDA_Host_Mode) return;
  std::string unit = Namet::Name_Text(ALI::Unit[1].Full_Unit_Name);
  if (unit.size() >= 2) unit.resize(unit.size() - 2);
  static constexpr const char* Fixed[] = {
      "",
      "   ",
      "   procedure CUDA_Register_Function",
      "      (Fat_Binary_Handle : System.Address;",
      "       Func : System.Address;",
      "       Kernel_Name : Interfaces.C.Strings.chars_ptr;",
      "       Kernel_Name_2 : Interfaces.C.Strings.chars_ptr;",
      "       Minus_One : Integer;",
      "       Nullptr1 : System.Address;",
      "       Nullptr2 : System.Address;",
      "       Nullptr3 : System.Address;",
      "       Nullptr4 : System.Address;",
      "       Nullptr5 : System.Address);",
      "   pragma Import",
      "     (Convention => C,",
      "      Entity => CUDA_Register_Function,",
      "      External_Name => \"__cudaRegisterFunction\");",
      "",
      "   function CUDA_Register_Fat_Binary",
      "     (Fat_Binary : System.Address)",
      "      return System.Address;",
      "    pragma Import",
      "      (Convention => C,",
      "       Entity => CUDA_Register_Fat_Binary,",
      "       External_Name => \"__cudaRegisterFatBinary\");",
      "",
      "   procedure CUDA_Register_Fat_Binary_End",
      "     (Fat_Binary : System.Address);",
      "   pragma Import",
      "     (Convention => C,",
      "      Entity => CUDA_Register_Fat_Binary_End,",
      "      External_Name => \"__cudaRegisterFatBinaryEnd\");",
      "",
      "   type Fatbin_Wrapper is record",
      "      Magic   : Interfaces.C.int;",
      "      Version : Interfaces.C.int;",
      "      Data    : System.Address;",
      "      Filename_Or_Fatbins : System.Address;",
      "   end record;",
      "",
      "   Fat_Binary : System.Address;",
      "   pragma Import",
      "      (Convention    => C,",
      "       Entity        => Fat_Binary,",
  };
  for (const char* text : Fixed) Line(text);
  // For a main unit "main%b" the symbol is "_binary_main_fatbin_start", the form that ld and
  // objcopy give to the start of an embedded file "main.fatbin".
  Line("       External_Name => \"_binary_" + Quoted_Literal_Text(unit) + "_fatbin_start\");");
  Line("");
  Line("   Wrapper : Fatbin_Wrapper :=");
  // The values follow the order of the components of Fatbin_Wrapper, so the third, Data, points to
  // the embedded image.
  Line("     (16#466243b1#,");
  Line("      1,");
  Line("      Fat_Binary'Address,");
  Line("      System.Null_Address);");
  Line("");
  Line("   Fat_Binary_Handle : System.Address;");
  Line("");
  // Kernels are numbered from 0, and Last_Index is itself a valid index, hence the "<=".
  for (int32_t k = 0; k <= ALI::Cuda_Kernels.Last_Index(); ++k) {
    Line("   procedure " + Kernel(k, "Proc") + ";");
    Line("   pragma Import");
    Line("      (Convention    => C,");
    Line("       Entity        => " + Kernel(k, "Proc") + ",");
    Line("       External_Name => \"" +
         Quoted_Literal_Text(Namet::Name_Text(ALI::Cuda_Kernels[k])) + "\");");
    Line("");
    Line("   " + Kernel(k, "String") + " : Interfaces.C.Strings.Chars_Ptr;");
    Line("");
  }
  Line("   procedure Device_Initialization;");
  Line("   pragma Export (C, Device_Initialization, Link_Name => \"" +
       Quoted_Literal_Text(Device_Init_Link_Name()) + "\");");
  Line("   Adainit_Name_C_String : Interfaces.C.Strings.Chars_Ptr;");
  Line("");
  Line("");
}

// The order is fixed by the data: the first call yields the handle that every registration takes,
// and the end call closes the sequence before anything is launched. There is no test of
// CUDA_Host_Mode here, although the names used are declared in that mode alone, so the caller must
// make sure of it.
void Generate_Device_Registration_Statements() {
  Line("      Fat_Binary_Handle :=");
  Line("        CUDA_Register_Fat_Binary (Wrapper'Address);");
  for (int32_t k = 0; k <= ALI::Cuda_Kernels.Last_Index(); ++k)
    Generate_Kernel_Registration_Call(Namet::Name_Text(ALI::Cuda_Kernels[k]), Kernel(k, "String"),
                                      Kernel(k, "Proc"));
  // The device's elaboration routine is registered like a kernel, so that the host can launch it
  // by the same means.
  Generate_Kernel_Registration_Call(Device_Init_Link_Name(), "Adainit_Name_C_String",
                                    "Device_Initialization");
  Line("      CUDA_Register_Fat_Binary_End (Fat_Binary_Handle);");
  // Comes last because the routine has to be registered before it can be launched on the device.
  Line("      pragma CUDA_Execute (Device_Initialization, 1, 1);");
}

}  // namespace Bindgen::Internal

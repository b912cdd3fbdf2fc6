with Ada.Exceptions;

package Shelf.Errors is

   Parse_Error   : exception;
   Storage_Error : exception;
   Config_Error  : exception;

   procedure Report (Occurrence : Ada.Exceptions.Exception_Occurrence);
   pragma Import (C, Report, "shelf_report_error");

end Shelf.Errors;

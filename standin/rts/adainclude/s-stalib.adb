package body System.Standard_Library is
begin
   null;
end System.Standard_Library;

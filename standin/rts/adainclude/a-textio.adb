--  Text output of the stand-in run time: the operations are imported, so the
--  body only elaborates.
package body Ada.Text_IO is
begin
   null;
end Ada.Text_IO;

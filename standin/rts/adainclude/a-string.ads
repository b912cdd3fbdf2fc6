--  The parent of the string-handling units (stand-in run time).
package Ada.Strings is
   pragma Pure;

   Space : constant Character := ' ';

   type Alignment is (Left, Right, Center);
   type Truncation is (Left, Right, Error);
   type Membership is (Inside, Outside);
   type Direction is (Forward, Backward);
   type Trim_End is (Left, Right, Both);

   Length_Error, Pattern_Error, Index_Error, Translation_Error : exception;

end Ada.Strings;

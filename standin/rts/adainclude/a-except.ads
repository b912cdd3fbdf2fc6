--  Exception identities and occurrences (stand-in run time).
package Ada.Exceptions is

   type Exception_Id is private;
   Null_Id : constant Exception_Id;
   type Exception_Occurrence is limited private;

   function Exception_Name (Id : Exception_Id) return String;
   function Exception_Name (X : Exception_Occurrence) return String;
   function Exception_Message (X : Exception_Occurrence) return String;
   function Exception_Information (X : Exception_Occurrence) return String;
   function Exception_Identity (X : Exception_Occurrence) return Exception_Id;
   procedure Raise_Exception (E : Exception_Id; Message : String := "");
   procedure Reraise_Occurrence (X : Exception_Occurrence);

private

   type Exception_Id is new Integer;
   Null_Id : constant Exception_Id := 0;
   type Exception_Occurrence is null record;

end Ada.Exceptions;

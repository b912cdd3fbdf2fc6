with Greet;
procedure Hello is
begin
   Greet.Say_Hello;
end Hello;

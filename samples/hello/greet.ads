package Greet is
   procedure Say_Hello;
end Greet;

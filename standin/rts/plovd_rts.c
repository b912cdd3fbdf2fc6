/* The tasking library of the stand-in run time.  The stand-in compiler's
   subset has no tasks; the library exists so that a partition whose closure
   needs it links. */
int __vorn_tasking_present = 1;

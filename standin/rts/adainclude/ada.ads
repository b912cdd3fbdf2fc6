--  The root of the predefined library units (stand-in run time).
package Ada is
   pragma Pure;
end Ada;

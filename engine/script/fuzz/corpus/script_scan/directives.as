#include "lib.as"
x = 1; #include "a.as"
#line 7 "b.as"
y >>>= 2; z !== w;
#include
x = 5, 6;
if (x) { function g() {} }

function describe(k) {
    switch (k) { case 1: return "one"; case 3: return "three"; default: return "other"; }
}
function fact(k) { if (k <= 1) return 1; return k * fact(k - 1); }
var fib = function (k) { return k < 2 ? k : fib(k - 1) + fib(k - 2); };
trace(describe(3) + fact(6) + fib(10));

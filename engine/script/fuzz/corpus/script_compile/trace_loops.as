var sum = 0;
for (var i = 1; i <= 10; i++) { sum += i; }
var n = 0;
while (true) { n++; if (n < 3) continue; if (n >= 5) break; }
var d = 0;
do { d += 2; } while (d < 7);
trace(sum + n + d);

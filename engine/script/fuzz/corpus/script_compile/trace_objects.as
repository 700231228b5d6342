var o = new Object(); o.a = 1; o.b = "x";
var keys = 0; for (var key in o) { keys++; }
var arr = new Array(3, 4, 5); arr.push(6);
trace(arr.length + ":" + arr[1] + ":" + arr.join("-") + typeof(arr));
var text = "Chart"; trace(text.toUpperCase() + text.length + text.charAt(1));

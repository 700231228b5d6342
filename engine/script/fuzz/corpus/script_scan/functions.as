function f(a) {
  // note
  return a + 0x1F + 007 + 1.5e3;
}
/* block
 comment */
trace("a\x41\u00e9" + 'it\'s');

trace(1 + 2 * 3); trace("ab" + "cd" + 5); trace(7 % 3); trace(10 / 4); trace(-(2 - 5));
trace(5 > 3); trace("b" < "a"); trace(3 == 3 && !(2 != 2)); trace(1 | 6); trace((12 >> 2) + (1 << 4));

switch (x) { default: continue; }
break;
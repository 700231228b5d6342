s = "open
/* never closed
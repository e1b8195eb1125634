/* Doubles its argument; being static, each including source gets its own copy. */
static int twice(int x) { return 2 * x; }

// A free function that calls nothing and returns the constant 1.
int unlisted() {
  return 1;
}
